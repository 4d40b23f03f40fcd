// The main window from the keyboard: mnemonics, F10, the commands' keys, the
// Tab order through the tool bar, the page column and the page, and the tool
// bar's width in both languages.
#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include "AppTestSupport.h"
#include "controls/FlashButton.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"

namespace apptest {
namespace {

class Keyboard : public AppTest {
protected:
  TMainForm& Shown() {
    TMainForm& w = Make();
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
};

// A key press as a keyboard of the language sends it: Qt's helper knows only ASCII.
void PressLetter(QWidget* to, QChar letter, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const auto key = Qt::Key(letter.toUpper().unicode());
  QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(letter));
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(letter));
  QApplication::sendEvent(to, &press);
  QApplication::sendEvent(to, &release);
}

QChar Mnemonic(const QString& text) {
  const int at = text.indexOf(QLatin1Char('&'));
  return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

TEST_F(Keyboard, EveryMenuAndItemHasALetterOfItsOwnInBothLanguages) {
  TScript script;
  TMainForm& w = Make();
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Russian");
    if (w.LangEnglish != english) w.FlashButton4->click();
    QSet<QChar> bar;
    for (QMenu* menu : {w.N1, w.N2, w.N3}) {
      const QChar letter = Mnemonic(menu->title());
      EXPECT_TRUE(letter.isLetter()) << menu->title().toStdString();
      EXPECT_FALSE(bar.contains(letter)) << menu->title().toStdString();
      bar.insert(letter);
      // The menu's letter is in the language of its caption.
      EXPECT_EQ(letter.script() == QChar::Script_Cyrillic, !english) << menu->title().toStdString();
      QSet<QChar> items;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QChar itemLetter = Mnemonic(a->text());
        EXPECT_TRUE(itemLetter.isLetter()) << a->text().toStdString();
        EXPECT_FALSE(items.contains(itemLetter)) << a->text().toStdString();
        items.insert(itemLetter);
      }
    }
  }
}

// Alt and the menu's letter opens it, the item's letter chooses: Open's dialog comes.
TEST_F(Keyboard, AltAndALetterOpenAMenuAndALetterChoosesTheItem) {
  const struct {
    bool English;
    QChar Menu, Item;
  } cases[] = {{false, QChar(0x0444) /* ф */, QChar(0x043E) /* о */}, {true, 'f', 'o'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.English ? "English" : "Russian");
    TScript script;
    TMainForm& w = Shown();
    if (c.English) w.FlashButton4->click();
    PressLetter(QApplication::focusWidget(), c.Menu, Qt::AltModifier);
    ASSERT_TRUE(w.N1->isVisible());
    PressLetter(w.N1, c.Item);
    EXPECT_FALSE(w.N1->isVisible());
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].Kind, TKind::File);
    EXPECT_FALSE(script.Seen()[0].Save);
  }
}

TEST_F(Keyboard, F10OpensTheMenuBarAndEscapeLeavesIt) {
  TScript script;
  TMainForm& w = Shown();
  QWidget* box = QApplication::focusWidget();
  ASSERT_NE(box, nullptr);
  QTest::keyClick(box, Qt::Key_F10);
  ASSERT_TRUE(w.N1->isVisible());
  // The arrows walk the bar.
  QTest::keyClick(w.N1, Qt::Key_Right);
  EXPECT_FALSE(w.N1->isVisible());
  EXPECT_TRUE(w.N2->isVisible());
  QTest::keyClick(w.N2, Qt::Key_Escape);
  EXPECT_FALSE(w.N2->isVisible());
  QTest::keyClick(w.menuBar(), Qt::Key_Escape);
  EXPECT_TRUE(script.Seen().empty());
}

// Each command's key works from a box of the page (where a line edit could
// take the key for itself: on X11 it keeps Ctrl+E and Ctrl+K, which only a run
// on that platform shows) and is the one its menu item shows.
TEST_F(Keyboard, TheCommandsKeysWorkFromABoxAndShowInTheMenus) {
  const struct {
    const char* Item;
    QKeySequence Key;
    TKind Shown;  // an empty declaration needs the check first, for all four
  } cases[] = {
      {"MCheck", QKeySequence(Qt::Key_F9), TKind::Check},
      {"MView", QKeySequence(Qt::Key_F5), TKind::Check},
      {"MPrint", QKeySequence(Qt::CTRL | Qt::Key_P), TKind::Check},
      {"MExport", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), TKind::Check},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    TScript script;
    TMainForm& w = Shown();
    auto* item = w.findChild<QAction*>(QString::fromLatin1(c.Item));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), c.Key);
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr) << "the page's first box has the focus";
    QTest::keyClick(box, Qt::Key(c.Key[0].key()), c.Key[0].keyboardModifiers());
    ASSERT_FALSE(script.Seen().empty());
    EXPECT_EQ(script.Seen()[0].Kind, c.Shown);
  }
  {
    SCOPED_TRACE("MLang");
    TScript script;
    TMainForm& w = Shown();
    EXPECT_EQ(w.MLang->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(w.LangEnglish);
    EXPECT_EQ(w.FlashButton4->text(), QStringLiteral("Language"));
    w.MLang->trigger();
    EXPECT_FALSE(w.LangEnglish);
    EXPECT_TRUE(script.Seen().empty());
  }
}

TEST_F(Keyboard, TheToolBarStaysStillWhenTheLanguageChanges) {
  TScript script;
  TMainForm& w = Shown();
  const QList<TFlashButton*> bar = {w.FBCre,        w.FBOpe,        w.FBSav,        w.FlashButton7,
                                    w.FlashButton8, w.FlashButton9, w.FlashButton5, w.FlashButton4};
  auto geometry = [&] {
    QList<QRect> out;
    for (TFlashButton* b : bar) out << b->geometry();
    return out;
  };
  const QList<QRect> russian = geometry();
  w.FlashButton4->click();
  QApplication::processEvents();
  const QList<QRect> english = geometry();
  EXPECT_EQ(english, russian);
  int widest = 0;
  for (TFlashButton* b : bar) {
    EXPECT_EQ(b->width(), russian[0].width()) << b->objectName().toStdString();
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    widest = std::max(widest, b->sizeHint().width());
  }
  w.FlashButton4->click();
  QApplication::processEvents();
  EXPECT_EQ(geometry(), russian);
  for (TFlashButton* b : bar) widest = std::max(widest, b->sizeHint().width());
  // The wider of the two languages, and about 70 as the design has it.
  EXPECT_EQ(russian[0].width(), std::max(70, widest));
}

QStringList TabWalk(QWidget* from, int steps) {
  from->setFocus(Qt::TabFocusReason);
  QStringList walk;
  for (int i = 0; i < steps; ++i) {
    QWidget* now = QApplication::focusWidget();
    walk << (now ? now->objectName() : QStringLiteral("(none)"));
    if (now) QTest::keyClick(now, Qt::Key_Tab);
  }
  return walk;
}

TEST_F(Keyboard, TabGoesThroughTheToolBarThePageColumnAndThePage) {
  TScript script;
  TMainForm& w = Shown();
  // The window opens with the focus in the page's first box.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("EdNumInsp"));
  EXPECT_EQ(TabWalk(w.FBCre, 13),
            (QStringList{"FBCre", "FBOpe", "FBSav", "FlashButton7", "FlashButton8", "FlashButton9", "FlashButton5",
                         "FlashButton4", "FlashButton1", "FlashButton2", "FlashButton3", "EdNumInsp", "ButNumInsp"}));
  // From the page's last box Tab comes round to the tool bar.
  EXPECT_EQ(TabWalk(w.Page->findChild<QWidget*>(QStringLiteral("Edit2")), 2), (QStringList{"Edit2", "FBCre"}));

  // Space on a page button shows its page and leaves the focus on the button.
  w.FlashButton3->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.FlashButton3, Qt::Key_Space);
  ASSERT_NE(dynamic_cast<TFrDoxod*>(w.Page), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), w.FlashButton3);
  EXPECT_EQ(TabWalk(w.FlashButton3, 3), (QStringList{"FlashButton3", "ListBox30", "FBAdd30"}));
  // A page key from a box puts the focus in the new page's first box.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier);
  ASSERT_NE(dynamic_cast<TFrAdrs*>(w.Page), nullptr);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("EdZagrAdrs"));
  // Enter on a tool-bar button runs its command.
  w.FlashButton9->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.FlashButton9, Qt::Key_Return);
  ASSERT_EQ(script.Seen().size(), 1u);
  EXPECT_EQ(script.Seen()[0].Kind, TKind::Check);
}

}  // namespace
}  // namespace apptest
