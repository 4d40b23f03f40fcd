#pragma once
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

// A captioned group of radio buttons whose value is the position of the
// checked item (ItemIndex, 0-based; -1 while none is checked). Items fill
// the columns from top to bottom, one column after another.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  void SetColumns(int columns);
  // The first call makes the buttons; later calls with as many items only
  // rename them, so the checked position stays.
  void SetItems(const QStringList& items);
  int Count() const { return static_cast<int>(FButtons.size()); }
  QRadioButton* Button(int index) const { return FButtons[static_cast<std::size_t>(index)]; }

  int ItemIndex() const;
  // An index outside the items checks none.
  void SetItemIndex(int index);

signals:
  // The user checked another item.
  void Click();

private:
  void Arrange();
  void TabToChecked();

  int FColumns = 1;
  QGridLayout* FGrid;
  QButtonGroup* FGroup;
  std::vector<QRadioButton*> FButtons;
};
