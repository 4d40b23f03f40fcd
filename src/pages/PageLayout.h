#pragma once
#include <QString>
#include <initializer_list>

#include "editors/MaskedEdit.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TkvDEdit;
class TRadioGroup;

// Building blocks the pages and dialogs are laid out with.
namespace page_layout {

// A box of a kind, named, as wide as `chars` characters (0: no width of its own).
TMaskedEdit* MaskedBox(const char* name, TEditTypeControlEnum kind, int chars, int fraction = 0);
TMaskedEdit* DigitBox(const char* name, int chars);
// A box of whole roubles or whole per cent: digits, and a typed point or
// comma refused together with the digits typed after it.
TMaskedEdit* WholeNumberBox(const char* name, int chars);
// What a whole-rouble box says of itself, beside it and in its tool tip.
QString WholeRoublesNote(bool english);
QString WholePercentNote(bool english);
// The short note beside a whole-rouble box.
QLabel* NoteLabel(const char* name);
// An amount box: whole digits and decimals (0: any).
TMaskedEdit* AmountBox(const char* name, int whole, int fraction);
TkvDEdit* DateBox(const char* name);
// A read-only box that only shows.
QLineEdit* ShowBox(const char* name);
// A "..." button as high as the box beside it.
QPushButton* EllipsisButton(const char* name, QWidget* beside);
// A label for a box: the box gets the label's text as its accessible name.
QLabel* BuddyLabel(const char* name, QWidget* buddy);
// A long label in two lines at most, of a fixed size the layout cannot squeeze.
void WrapInTwoLines(QLabel* label);
// Sets a label's text and its buddy's accessible name.
void SetLabel(QLabel* label, const QString& text);
TRadioGroup* Radios(const char* name, int columns, int items);
// One of a page's bands.
QFrame* Band(const char* name);
// A box with its "..." button right beside it.
QHBoxLayout* WithButton(QWidget* box, QWidget* button);
// Tab order through the widgets as listed; a radio group takes its buttons in turn.
void TabChain(std::initializer_list<QWidget*> widgets);

}  // namespace page_layout
