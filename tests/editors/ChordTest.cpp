// Keys pressed with modifiers: whatever QLineEdit itself would type meets
// the same rules as the plain key, and what it would not type stays out.

#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "editors/EditorTestSupport.h"
#include "editors/MaskedDocEdit.h"
#include "editors/MaskedEdit.h"
#include "editors/RusEdit.h"
#include "editors/kvDEdit.h"

namespace {

using editors_test::Play;

// The types flag is tested too: each case first sends the chord to a plain QLineEdit, so a wrong
// flag fails there.
struct Chord {
  const char* name;
  Qt::KeyboardModifiers mods;
  bool types;  // a plain QLineEdit inserts the key's text
};

// Only the last two rows, Ctrl and Ctrl+Shift, type nothing; adding Alt, Meta, the keypad flag or
// the group switch to Ctrl makes a key type again. Each row meets every key below, so 15 chords
// and 11 keys give 165 cases.
const Chord kChords[] = {
  {"Plain", Qt::NoModifier, true},
  {"Shift", Qt::ShiftModifier, true},
  {"Alt", Qt::AltModifier, true},
  {"AltShift", Qt::AltModifier | Qt::ShiftModifier, true},
  {"Meta", Qt::MetaModifier, true},
  {"MetaShift", Qt::MetaModifier | Qt::ShiftModifier, true},
  {"AltMeta", Qt::AltModifier | Qt::MetaModifier, true},
  {"CtrlAlt", Qt::ControlModifier | Qt::AltModifier, true},
  {"CtrlMeta", Qt::ControlModifier | Qt::MetaModifier, true},
  {"AllFour", Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier, true},
  {"Keypad", Qt::KeypadModifier, true},
  {"CtrlKeypad", Qt::ControlModifier | Qt::KeypadModifier, true},
  {"CtrlGroupSwitch", Qt::ControlModifier | Qt::GroupSwitchModifier, true},
  {"Ctrl", Qt::ControlModifier, false},
  {"CtrlShift", Qt::ControlModifier | Qt::ShiftModifier, false},
};

enum Box { Address, Date, Currency, Digital, Series99, SeriesBB };

// The caller owns the box, which has no parent. Currency sets no kind because TMaskedEdit starts
// as edtCurrency. Digital sets no length, so a key is dropped there for its character and not
// because the field is full.
std::unique_ptr<TFilteredEdit> Make(Box box) {
  switch (box) {
    case Address: return std::make_unique<TRusEdit>();
    case Date: return std::make_unique<TkvDEdit>();
    case Currency: {
      auto e = std::make_unique<TMaskedEdit>();
      e->SetWholeLength(12);
      e->SetFractionalLength(2);
      return e;
    }
    case Digital: {
      auto e = std::make_unique<TMaskedEdit>();
      e->SetEditType(edtDigital);
      return e;
    }
    case Series99:
    case SeriesBB: {
      auto e = std::make_unique<TMaskedDocEdit>();
      e->SetEditType(box == Series99 ? edt99 : edtBB);
      return e;
    }
  }
  return nullptr;
}

struct KeyCase {
  const char* name;
  Box box;
  const char* setup;
  Qt::Key key;
  const char* keyText;
  const char* typed;  // the text when the key types; otherwise the text stays
};

// GoogleTest finds these through the namespace of the argument's type, so they must stay in the
// same namespace as the structs.
void PrintTo(const Chord& c, std::ostream* os) { *os << c.name; }
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Rows that drop a key expect the text the setup left, so they read the same for every chord; the
// rows that change the text tell a typing chord from a silent one. In Series99, 5 after "12" gives
// "12 5" with Alt but leaves "12" with Ctrl.
const KeyCase kKeys[] = {
  {"AddressDropsLatinLetter", Address, "ул", Qt::Key_Q, "q", "ул"},
  {"AddressTakesDigit", Address, "ул", Qt::Key_5, "5", "ул5"},
  {"AddressTakesCyrillic", Address, "ул", Qt::Key_unknown, "ж", "улж"},
  {"DateDropsLetter", Date, "<HOME>", Qt::Key_Q, "q", "  .  .    "},
  {"DateDropsPoint", Date, "<HOME>", Qt::Key_Period, ".", "  .  .    "},
  {"DateTakesDigitOverMask", Date, "<HOME>", Qt::Key_5, "5", "5 .  .    "},
  {"CurrencyCommaEntersPoint", Currency, "12", Qt::Key_Comma, ",", "12."},
  {"CurrencyDropsLetter", Currency, "12", Qt::Key_Q, "q", "12"},
  {"DigitalDropsBlank", Digital, "12", Qt::Key_Space, " ", "12"},
  {"Series99PutsBlankBeforeDigit", Series99, "12", Qt::Key_5, "5", "12 5"},
  {"SeriesBBRaisesLetter", SeriesBB, "А", Qt::Key_unknown, "б", "АБ"},
};

class ChordCases : public ::testing::TestWithParam<std::tuple<Chord, KeyCase>> {};

TEST_P(ChordCases, KeyMeetsTheRuleOfThePlainKey) {
  const auto& [chord, c] = GetParam();
  const QString keyText = QString::fromUtf8(c.keyText);

  // The plain box is the yardstick: where Qt disagrees with the table, the assertion ends the case
  // before the editor is judged.
  QLineEdit probe;
  probe.setText("x");
  QTest::sendKeyEvent(QTest::Click, &probe, c.key, keyText, chord.mods);
  ASSERT_EQ(probe.text() != "x", chord.types) << "QLineEdit itself";

  auto box = Make(c.box);
  box->show();
  box->setFocus();
  Play(box.get(), QString::fromUtf8(c.setup));
  // Read back from the box because the setup is a script: for Date it is "<HOME>", while the text
  // is the bare mask.
  const QString before = box->text();
  QTest::sendKeyEvent(QTest::Click, box.get(), c.key, keyText, chord.mods);
  EXPECT_EQ(box->text(), chord.types ? QString::fromUtf8(c.typed) : before);
}

INSTANTIATE_TEST_SUITE_P(Editors, ChordCases,
                         ::testing::Combine(::testing::ValuesIn(kChords), ::testing::ValuesIn(kKeys)),
                         [](const auto& info) {
                           // Gives names such as Ctrl_DateDropsPoint. GoogleTest wants them unique
                           // and made of letters, digits and underscores, so row names must keep
                           // to that.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The edit's own shortcuts stay shortcuts even when their key carries text.
TEST(Chords, ShortcutsWithTextAreNotTyped) {
  TMaskedEdit e;
  // This kind would accept the letters if they were typed, so a key wrongly treated as text would
  // show.
  e.SetEditType(edtNone);
  e.show();
  e.setFocus();
  Play(&e, "ab");
  QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_A, "a", Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(e.text(), "ab");
  EXPECT_EQ(e.selectedText(), "ab");
  QApplication::clipboard()->setText("cd");
  // The paste replaces the selection left by the first shortcut, hence "cd" and not "abcd"; a
  // typed letter would leave "v".
  QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_V, "v", Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(e.text(), "cd");
}

}  // namespace
