/*
 * Runs a modal choice of one line from a list. The base class supplies the buttons, the centring
 * and the double click, while a derived class builds its list and adds it to FLayout ahead of
 * FButtons, so that the buttons end up below. Run shows the dialog and asks SelectedLine for the
 * result; a double click goes through SelectLine before accepting, so both ways end in the same
 * answer. TListBoxPickForm does this over a QListWidget filled by SetLines.
 */
#include "pages/PickForm.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

#include "pages/PageFields.h"
#include "pages/ReferenceLists.h"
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
  // OK pressed with no line selected also comes back as nothing, so the caller can treat it like
  // Cancel.
  return form.SelectedLine();
}

void TPickForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  page_fields::CentreOnScreen(this);
}

void TPickForm::ChooseOnDoubleClick(QAbstractItemView* list) {
  connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // The row number serves as the position, which holds for a flat list of top-level lines.
    SelectLine(index.row());
    if (SelectedLine()) accept();
  });
}

int TPickForm::WidthFor(const QWidget* list, const QStringList& lines) {
  const QFontMetrics fm = list->fontMetrics();
  // Measuring a line costs microseconds, and a list file may hold hundreds of
  // thousands: the widest line is one of the longest, so only those are
  // measured. Lines longer than any screen need not be measured to the end.
  constexpr qsizetype kMeasured = 200;
  std::vector<qsizetype> lengths;
  lengths.reserve(static_cast<std::size_t>(lines.size()));
  for (const QString& line : lines) lengths.push_back(line.size());
  qsizetype shortest = 0;
  if (lines.size() > kMeasured) {
    // A partial descending sort: index 199 now holds the 200th longest length, which becomes the
    // threshold. With 200 lines or fewer the threshold stays 0 and every line qualifies.
    std::nth_element(lengths.begin(), lengths.begin() + (kMeasured - 1), lengths.end(), std::greater<>());
    shortest = lengths[kMeasured - 1];
  }
  // Equal lengths can let far more than 200 lines past the threshold, so a count stops the
  // measuring at 400: of 10000 equally long lines, the first 400 are measured.
  int widest = 0, measured = 0;
  for (const QString& line : lines)
    if (line.size() >= shortest && measured++ < 2 * kMeasured)
      widest = std::max(widest, fm.horizontalAdvance(line.left(400)));
  // Room for the frame, the item margins and a scroll bar.
  int width = widest + fm.averageCharWidth() * 2 + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
  // On a screen with 1920 pixels of available width the result is capped at 1536.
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
  const bool anyLong = std::any_of(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.size() > reference_lists::kShownChars; });
  if (!anyLong) {
    FList->addItems(lines);
  } else {
    QStringList shown;
    shown.reserve(lines.size());
    for (const QString& line : lines) shown << reference_lists::ShownLine(line);
    FList->addItems(shown);
    // The full lines are attached in a second pass because addItems creates the items itself. Row
    // i matches line i, since the list was cleared before filling.
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines[i].size() > reference_lists::kShownChars) FList->item(int(i))->setData(kWholeLineRole, lines[i]);
  }
  FList->setCurrentRow(-1);
  FList->clearSelection();
}

std::optional<QString> TListBoxPickForm::SelectedLine() const {
  const QList<QListWidgetItem*> selected = FList->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  // Only lines over kShownChars carry this role, so its absence means the visible text is the
  // whole line.
  const QVariant whole = selected.first()->data(kWholeLineRole);
  return whole.isValid() ? whole.toString() : selected.first()->text();
}

void TListBoxPickForm::SelectLine(int position) {
  if (position < 0 || position >= FList->count()) {
    FList->clearSelection();
    return;
  }
  FList->setCurrentRow(position, QItemSelectionModel::ClearAndSelect);
}

int TListBoxPickForm::LineCount() const { return FList->count(); }
