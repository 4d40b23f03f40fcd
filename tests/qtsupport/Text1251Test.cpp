/*
 * Checks the conversion between Qt strings and Windows-1251 bytes, and the separate mapping that
 * carries file names through a QString. Each test runs a table of cases and then adds checks that
 * don't fit the table. Text may be refused by the conversion, whereas a file name has to give its
 * own bytes back.
 */
#include <gtest/gtest.h>

#include "qtsupport/Text1251.h"

namespace {

TEST(Text1251, ConvertsWhatWindows1251HoldsAndRefusesTheRest) {
  // An empty optional means refusal and is not the same as an empty byte string, which is what an
  // empty text gives.
  struct {
    QString Text;
    std::optional<std::string> Bytes;
  } cases[] = {
      {QStringLiteral("Ёлка №5"), std::string("\xA8\xEB\xEA\xE0 \xB9" "5")},
      {QString(), std::string()},
      {QStringLiteral("日本"), std::nullopt},
      {QString::fromUcs4(U"\U0001F600"), std::nullopt},           // a pair
      {QString(QChar(0xD83D)), std::nullopt},                    // half a pair
      {QStringLiteral("a") + QChar(0xDE00), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    EXPECT_EQ(text1251::To1251(c.Text), c.Bytes);
  }
  EXPECT_EQ(text1251::From1251("\xA8\xEB\xEA\xE0"), QStringLiteral("Ёлка"));
  // The byte 1251 leaves undefined comes and goes as U+0098.
  EXPECT_EQ(text1251::From1251("\x98"), QString(QChar(0x98)));
  EXPECT_EQ(text1251::To1251(QString(QChar(0x98))), std::string("\x98"));
}

// File names are bytes, whatever their encoding: every byte string comes back.
TEST(Text1251, FileNamesKeepEveryByte) {
  // Shown has one backslash escape for each byte that is not part of valid UTF-8, so the two bytes
  // of the overlong zero give two escapes.
  struct {
    const char* Name;
    std::string Bytes;
    const char* Shown;  // UTF-8
  } cases[] = {
      {"empty", "", ""},
      {"ASCII", "/tmp/decl.nrd", "/tmp/decl.nrd"},
      {"UTF-8", "/tmp/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2.nrd", "/tmp/Иванов.nrd"},
      {"Windows-1251", "\xC8\xE2\xE0\xED\xEE\xE2.nrd", "\\xC8\\xE2\\xE0\\xED\\xEE\\xE2.nrd"},
      {"UTF-8 and a stray byte", "\xD0\x98\xFF\xD0\x98", "И\\xFFИ"},
      {"a character cut short", "a\xE2\x82", "a\\xE2\\x82"},
      {"an overlong zero", "\xC0\x80", "\\xC0\\x80"},
      {"a surrogate written as UTF-8", "\xED\xB2\x80", "\\xED\\xB2\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a pair whose low half looks like an escape", "\xF0\x90\x82\x80", "\xF0\x90\x82\x80"},
      {"an emoji, then a stray byte", "\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = text1251::FromFileName(c.Bytes);
    EXPECT_EQ(text1251::FileName(name), c.Bytes);
    EXPECT_EQ(text1251::ShownFileName(c.Bytes), QString::fromUtf8(c.Shown));
    EXPECT_EQ(text1251::Readable(name), QString::fromUtf8(c.Shown));
    const char* argv[] = {"prog", c.Bytes.c_str()};
    EXPECT_EQ(text1251::Arguments(2, argv), (QStringList{QStringLiteral("prog"), name}));
  }
  // Every byte on its own.
  std::string all;
  // The counter is an int so that it can reach 256 and end the loop. Zero is left out because no
  // file name can hold it.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(text1251::FileName(text1251::FromFileName(all)), all);
  // A name typed as text is its UTF-8, as Qt names files.
  EXPECT_EQ(text1251::FileName(QStringLiteral("Иванов.nrd")), QStringLiteral("Иванов.nrd").toStdString());
}

}  // namespace
