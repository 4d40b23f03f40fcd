/*
 * Checks conversion between Qt strings and Windows-1251 bytes in both directions, where one
 * character outside the code page makes the whole text yield no value.
 */
#include <gtest/gtest.h>

#include "common/Text1251.h"

namespace {

TEST(Text1251, ConvertsWhatWindows1251HoldsAndRefusesTheRest) {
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
    // An empty text must give an engaged optional holding an empty string, which differs from the
    // nullopt for text that can't be converted.
    EXPECT_EQ(text1251::To1251(c.Text), c.Bytes);
  }
  EXPECT_EQ(text1251::From1251("\xA8\xEB\xEA\xE0"), QStringLiteral("Ёлка"));
  // The byte 1251 leaves undefined comes and goes as U+0098.
  EXPECT_EQ(text1251::From1251("\x98"), QString(QChar(0x98)));
  EXPECT_EQ(text1251::To1251(QString(QChar(0x98))), std::string("\x98"));
}

}  // namespace
