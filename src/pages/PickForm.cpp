#include "pages/PickForm.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "pages/PageFields.h"
#include "ui/Dialogs.h"

TPickForm::TPickForm(QWidget* parent)
    : QDialog(parent), FLayout(new QVBoxLayout(this)), FButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
  setWindowTitle(QString());
  FButtons->setObjectName(QStringLiteral("Buttons"));
  FButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
  FButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
  FButtons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<QString> TPickForm::Run(TPickForm& form) {
  if (dialogs::RunModal(form) != QDialog::Accepted) return std::nullopt;
  return form.SelectedLine();
}

void TPickForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  page_fields::CentreOnScreen(this);
}

void TPickForm::ChooseOnDoubleClick(QAbstractItemView* list) {
  connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    SelectLine(index.row());
    if (SelectedLine()) accept();
  });
}

int TPickForm::WidthFor(const QWidget* list, const QStringList& lines) {
  const QFontMetrics fm = list->fontMetrics();
  int widest = 0;
  // Lines longer than any screen need not be measured to the end.
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line.left(400)));
  // Room for the frame, the item margins and a scroll bar.
  int width = widest + fm.averageCharWidth() * 2 + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
  if (const QScreen* screen = list->screen()) width = std::min(width, screen->availableGeometry().width() * 4 / 5);
  return width;
}

TListBoxPickForm::TListBoxPickForm(QWidget* parent, const QString& listName, int codeChars)
    : TPickForm(parent), FList(new QListWidget) {
  FList->setObjectName(listName);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setUniformItemSizes(true);
  ChooseOnDoubleClick(FList);

  // The header strip: two raised panels without captions.
  auto* strip = new QHBoxLayout;
  strip->setSpacing(0);
  auto panel = [](const char* name) {
    auto* p = new QFrame;
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setFixedHeight(p->fontMetrics().height() + 4);
    return p;
  };
  QFrame* codes = panel("Panel1");
  QFrame* names = panel("Panel2");
  codes->setFixedWidth(FList->fontMetrics().horizontalAdvance(QLatin1Char('0')) * codeChars + 8);
  strip->addWidget(codes);
  strip->addWidget(names, 1);

  auto* listPart = new QVBoxLayout;
  listPart->setSpacing(0);
  listPart->addLayout(strip);
  listPart->addWidget(FList, 1);
  FLayout->addLayout(listPart, 1);
  FLayout->addWidget(FButtons);
}

void TListBoxPickForm::SetLines(const QStringList& lines) {
  FList->clear();
  FList->addItems(lines);
  FList->setCurrentRow(-1);
  FList->clearSelection();
}

std::optional<QString> TListBoxPickForm::SelectedLine() const {
  const QList<QListWidgetItem*> selected = FList->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return selected.first()->text();
}

void TListBoxPickForm::SelectLine(int position) {
  if (position < 0 || position >= FList->count()) {
    FList->clearSelection();
    return;
  }
  FList->setCurrentRow(position, QItemSelectionModel::ClearAndSelect);
}

int TListBoxPickForm::LineCount() const { return FList->count(); }
