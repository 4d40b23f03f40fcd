#pragma once
#include <QDialog>
#include <QStringList>
#include <optional>

class QAbstractItemView;
class QDialogButtonBox;
class QListWidget;
class QVBoxLayout;

// What the four pick lists share: an untitled window at the centre of the
// screen, a list of lines with nothing selected at first, OK (the default
// button) and Cancel (Escape). The caller takes the selected line after OK.
class TPickForm : public QDialog {
  Q_OBJECT
public:
  explicit TPickForm(QWidget* parent);

  // The selected line, or nothing.
  virtual std::optional<QString> SelectedLine() const = 0;
  // Selects the line at a position, as a click does (-1: none).
  virtual void SelectLine(int position) = 0;
  virtual int LineCount() const = 0;

  // The line chosen in a pick dialog run modally: only after OK and with a line selected.
  static std::optional<QString> Run(TPickForm& form);

protected:
  void showEvent(QShowEvent* event) override;
  // A double click on a line chooses it, as Enter does.
  void ChooseOnDoubleClick(QAbstractItemView* list);
  // Width that shows the longest of the lines in `list`, within the screen.
  static int WidthFor(const QWidget* list, const QStringList& lines);
  // The role of an item that keeps a line too long to be shown whole.
  static constexpr int kWholeLineRole = Qt::UserRole + 1;

  QVBoxLayout* FLayout;
  QDialogButtonBox* FButtons;
};

// A pick list in a list box, under a header strip of two blank panels: a
// narrow one over the codes and a wide one over the names.
class TListBoxPickForm : public TPickForm {
  Q_OBJECT
public:
  std::optional<QString> SelectedLine() const override;
  void SelectLine(int position) override;
  int LineCount() const override;
  QListWidget* ListBox() const { return FList; }

protected:
  // codeChars: how wide the code column is, in characters.
  TListBoxPickForm(QWidget* parent, const QString& listName, int codeChars);
  void SetLines(const QStringList& lines);

private:
  QListWidget* FList;
};
