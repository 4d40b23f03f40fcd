#pragma once
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <ostream>
#include <string>

#include "editors/FilteredEdit.h"

namespace editors_test {

// Plays a little script of user actions on an edit box. Ordinary characters
// are typed as key presses carrying their text (QTest::keyClicks cannot type
// Cyrillic); <NAME> and <NAME:argument> stand for the other actions:
//   <BS> <DEL> <HOME> <END> <LEFT> <RIGHT> <ENTER>  keys
//   <SELALL>        select the whole text
//   <SEL:s,n>       select n characters from position s (the caret ends after them)
//   <CUT>           the edit's own cut
//   <PASTE:text>    put text on the clipboard and paste it
//   <CTRLV:text>    the same through the Ctrl+V shortcut
//   <IME:text>      text committed by an input method
//   <IMEFIX:text>   an input method's correction: text replaces the
//                   character before the caret
//   <IMESEL:text>   text committed with the caret placed after it, by a
//                   selection attribute as touch keyboards send it
//   <SET:text>      setText from code
//   <UNDO>          the edit's own undo
inline void Play(QLineEdit* edit, const QString& script) {
  for (qsizetype i = 0; i < script.size();) {
    if (script[i] == QLatin1Char('<')) {
      const qsizetype end = script.indexOf(QLatin1Char('>'), i);
      const QString token = script.mid(i + 1, end - i - 1);
      i = end + 1;
      const qsizetype colon = token.indexOf(QLatin1Char(':'));
      const QString name = colon < 0 ? token : token.left(colon);
      const QString arg = colon < 0 ? QString() : token.mid(colon + 1);
      if (name == "BS") QTest::keyClick(edit, Qt::Key_Backspace);
      else if (name == "DEL") QTest::keyClick(edit, Qt::Key_Delete);
      else if (name == "HOME") QTest::keyClick(edit, Qt::Key_Home);
      else if (name == "END") QTest::keyClick(edit, Qt::Key_End);
      else if (name == "LEFT") QTest::keyClick(edit, Qt::Key_Left);
      else if (name == "RIGHT") QTest::keyClick(edit, Qt::Key_Right);
      else if (name == "ENTER") QTest::keyClick(edit, Qt::Key_Return);
      else if (name == "SELALL") edit->selectAll();
      else if (name == "SEL") {
        const QStringList sn = arg.split(QLatin1Char(','));
        edit->setSelection(sn.value(0).toInt(), sn.value(1).toInt());
      } else if (name == "CUT") edit->cut();
      else if (name == "PASTE") { QApplication::clipboard()->setText(arg); edit->paste(); }
      else if (name == "CTRLV") {
        QApplication::clipboard()->setText(arg);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
      } else if (name == "IME" || name == "IMEFIX" || name == "IMESEL") {
        QList<QInputMethodEvent::Attribute> attributes;
        if (name == "IMESEL")
          attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Selection,
                                                     edit->cursorPosition() + int(arg.size()), 0, QVariant());
        QInputMethodEvent commit(QString(), attributes);
        if (name == "IMEFIX") commit.setCommitString(arg, -1, 1);
        else commit.setCommitString(arg);
        QApplication::sendEvent(edit, &commit);
      }
      else if (name == "SET") edit->setText(arg);
      else if (name == "UNDO") edit->undo();
      else ADD_FAILURE() << "unknown action <" << token.toStdString() << ">";
      continue;
    }
    // Surrogate pairs travel in one key event, as a keyboard would send them.
    const qsizetype n = script[i].isHighSurrogate() && i + 1 < script.size() ? 2 : 1;
    const QString ch = script.mid(i, n);
    i += n;
    const auto key = n == 1 ? Qt::Key(ch[0].toUpper().unicode()) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, edit, key, ch, Qt::NoModifier);
  }
}

// Shows an editor (offscreen) with the focus, and counts its change events.
template <typename Edit>
struct Shown {
  std::unique_ptr<Edit> edit = std::make_unique<Edit>();
  int events = 0;
  Shown() {
    QObject::connect(edit.get(), &TFilteredEdit::Change, [this] { ++events; });
    edit->show();
    edit->activateWindow();
    edit->setFocus();
  }
  Edit* operator->() const { return edit.get(); }
  Edit* get() const { return edit.get(); }
};

}  // namespace editors_test

// Readable failures for QString comparisons.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
