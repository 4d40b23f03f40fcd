/*
 * Turns field values and captions into labels and shapes on a band, with positions in millimetres.
 * Labels measure themselves whenever their caption or font changes, and the field classes rely on
 * that to place characters by their width. A form field combines a row of single-character cells
 * with dotted lines and small captions. Every control is created through the band, which owns it.
 * The pointers kept in the field objects are borrowed and last only until the band is cleared or
 * destroyed. Creation order matters, because later controls lie on top of earlier ones.
 */
#include "report/MyQRClasses.h"

#include <string>

#include "model/Codepage.h"

// ---- controls ----------------------------------------------------------------

void TQRLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  Measure();
}

void TQRLabel::SetFont(const TQRFont& font) {
  font_ = font;
  Measure();
}

void TQRLabel::SetItalic(bool italic) {
  font_.Italic = italic;
  Measure();
}

// The ascent is refreshed even when the box is fixed; only Width and Height depend on AutoSize.
// Changing AutoSize by itself measures nothing: it takes effect at the next change of caption or
// font.
void TQRLabel::Measure() {
  const TTextExtent e = MeasureText(font_, caption_);
  ascent_ = e.Ascent;
  if (AutoSize) {
    Width = e.Width;
    Height = e.Height;
  }
}

// ---- print cells ---------------------------------------------------------------

namespace kv {

int Capacity(int width) {
  // (width - 2) / 3.2 = 5 (width - 2) / 16: whole millimetres never come within
  // rounding distance of a whole count unless they hit it exactly, so integers give
  // what the extended-precision division gives.
  const std::int64_t room = static_cast<std::int64_t>(width) - 2;
  // Widths up to 2 give no slots, so the result is never negative. A width of 20 leaves 18, and 18
  // * 5 / 16 = 5.625 gives 5 slots; a width of 50 gives exactly 15.
  return room <= 0 ? 0 : static_cast<int>(room * 5 / 16);
}

// The result is in millimetres, like all positions on the band.
double LinePitch(int size) {
  switch (size) {
    case 5: return 2.7;
    case 7: return 3.0;
    case 8: return 3.2;
    case 9: return 3.4;
    default: return size * 0.4;  // not met on the form
  }
}

}  // namespace kv

// Cells are transparent because an opaque label paints its box white and would cover the dotted
// line that kvRek lays before them.
kvOne::kvOne() {
  SetFont(TQRFont{TQRTypeface::BlockLetters, kv::kCellSize, true, false});
  Transparent = true;
}

namespace {

kvOne& AddCell(TQRSubDetail& band, double baseLine) {
  kvOne& cell = band.Add<kvOne>();
  cell.Top = baseLine - kv::kCellLift;
  return cell;
}

}  // namespace

kvText::kvText(int left, double baseLine, int width, std::string_view cp1251, TQRSubDetail& band) {
  int n = kv::Capacity(width);
  // Capacity is never negative, so the cast is sound. Text beyond the last slot is dropped, and
  // Count is the smaller of the two lengths.
  if (static_cast<std::size_t>(n) > cp1251.size()) n = static_cast<int>(cp1251.size());
  Count = n;
  if (n == 0) return;
  // Every 1251 byte is one character of the Basic Multilingual Plane.
  const QString text = QString::fromStdString(codepage::Cp1251ToUtf8(cp1251.substr(0, static_cast<std::size_t>(n))));
  Cells.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n && i < text.size(); ++i) {
    kvOne& cell = AddCell(band, baseLine);
    cell.SetCaption(QString(text[i]));
    // The caption must be set first, since centring needs the measured width. With left 10, the
    // third character (i = 2) and a cell 2.2 wide, this gives 10 + 2 + 6.4 + 0.5 = 18.9.
    cell.Left = left + kv::kIndent + i * kv::kPitch + (kv::kPitch - cell.Width) / 2;
    Cells.push_back(&cell);
  }
}

kvSum::kvSum(int left, double baseLine, int width, bool withKopecks, std::string_view digits, TQRSubDetail& band) {
  const double right = static_cast<double>(left) + width;
  // Only a crafted file gets a negative amount here: its sign stands before the roubles.
  const bool negative = !digits.empty() && digits.front() == '-';
  std::string d(negative ? digits.substr(1) : digits);
  std::string roubles;
  std::string kopecks;
  // Padding to three digits leaves at least one rouble digit: "5" becomes "005" and prints as 0
  // roubles 05 kopecks.
  if (withKopecks) {
    while (d.size() < 3) d.insert(d.begin(), '0');
    Count = static_cast<std::int32_t>(d.size() + (negative ? 1 : 0));
    // A zero amount leaves the field blank, yet Count is already 3 here.
    if (d == "000") return;
    roubles = d.substr(0, d.size() - 2);
    kopecks = d.substr(d.size() - 2);
  } else {
    Count = static_cast<std::int32_t>(d.size() + (negative ? 1 : 0));
    if (d == "0" || d.empty()) return;
    roubles = d;
  }
  // The sign takes a cell of its own, one slot left of the first digit.
  if (negative) roubles.insert(roubles.begin(), '-');
  Cells.reserve(roubles.size() + kopecks.size());
  const auto n = static_cast<int>(roubles.size());
  for (int k = 0; k < n; ++k) {
    kvOne& cell = AddCell(band, baseLine);
    cell.SetCaption(QString(QLatin1Char(roubles[static_cast<std::size_t>(k)])));
    // Counting back from the right end puts the last digit one pitch before it. With right = 60,
    // "123" starts at 50.4, 53.6 and 56.8.
    cell.Left = right - (n - k) * kv::kPitch;
    Cells.push_back(&cell);
  }
  for (std::size_t k = 0; k < kopecks.size(); ++k) {
    kvOne& cell = AddCell(band, baseLine);
    cell.SetCaption(QString(QLatin1Char(kopecks[k])));
    // With right = 60 the two kopeck digits start at 67 and 70.2, leaving room for the rouble
    // caption between.
    cell.Left = right + kv::kKopeckOffset + static_cast<double>(k) * kv::kPitch;
    Cells.push_back(&cell);
  }
}

// ---- captions --------------------------------------------------------------------

kvLabel::kvLabel(int left, double top, const QString& line1, int size, TQRSubDetail& band, bool bold) {
  const QString* lines[] = {&line1};
  Place(left, top, lines, 1, size, band, bold);
}

kvLabel::kvLabel(int left, double top, const QString& line1, const QString& line2, int size, TQRSubDetail& band,
                 bool bold) {
  const QString* lines[] = {&line1, &line2};
  Place(left, top, lines, 2, size, band, bold);
}

kvLabel::kvLabel(int left, double top, const QString& line1, const QString& line2, const QString& line3, int size,
                 TQRSubDetail& band, bool bold) {
  const QString* lines[] = {&line1, &line2, &line3};
  Place(left, top, lines, 3, size, band, bold);
}

kvLabel::kvLabel(int left, double top, const QString& line1, const QString& line2, const QString& line3,
                 const QString& line4, int size, TQRSubDetail& band) {
  const QString* lines[] = {&line1, &line2, &line3, &line4};
  Place(left, top, lines, 4, size, band, false);
}

// Lines has four entries, so count must not exceed 4; entries past count stay null. The caption
// pointers are needed only during this call.
void kvLabel::Place(int left, double top, const QString* const* lines, int count, int size, TQRSubDetail& band,
                    bool bold) {
  const double pitch = kv::LinePitch(size);
  LineCount = count;
  for (int k = 0; k < count; ++k) {
    TQRLabel& label = band.Add<TQRLabel>();
    label.Transparent = true;
    label.SetFont(TQRFont{TQRTypeface::Arial, static_cast<double>(size), bold, false});
    label.SetCaption(*lines[k]);
    label.Left = left;
    // At size 8 the third line stands 2 * 3.2 = 6.4 below the first.
    label.Top = top + k * pitch;
    Lines[k] = &label;
  }
}

// ---- fields --------------------------------------------------------------------------

namespace {

TQRShape& DottedLine(TQRSubDetail& band, double left, double top, double width) {
  return AddHorLine(band, left, top, width, 1, TQRPenStyle::Dot);
}

}  // namespace

kvRek::kvRek(int left, double baseLine, int width, std::string_view cp1251, TQRSubDetail& band, bool withBaseLine) {
  // The line goes in before the text so that the letters lie on top of it. Without it LastLine
  // stays null.
  if (withBaseLine) LastLine = &DottedLine(band, left, baseLine, width);
  Text.emplace(left, baseLine, width, cp1251, band);
  Count = Text->Count;
}

kvRek::kvRek(int left, double baseLine, int width, Money amount, TQRSubDetail& band) {
  DottedLine(band, left, baseLine, width);
  // LastLine ends up as the short kopeck line, not the line under the roubles.
  LastLine = &DottedLine(band, left + width + 8, baseLine, 5);
  // Kopecks, truncated toward zero: a fraction of a kopeck is dropped.
  const std::int64_t kopecks = amount.Units() / (Money::kScale / 100);
  RubCaption.emplace(left + width + 1, baseLine - kv::kCaptionLift, QStringLiteral("руб."), 8, band, false);
  KopCaption.emplace(left + width + 13, baseLine - kv::kCaptionLift, QStringLiteral("коп."), 8, band, false);
  // The digit text carries its own minus sign. 12345 kopecks split into "123" and "45"; zero
  // prints no digits, but the lines and captions remain.
  Sum.emplace(left, baseLine, width, true, std::to_string(kopecks), band);
}

kvRek::kvRek(int left, double baseLine, int width, std::int64_t roubles, TQRSubDetail& band) {
  // Here LastLine is the field's own line, as there is no kopeck part.
  LastLine = &DottedLine(band, left, baseLine, width);
  Sum.emplace(left, baseLine, width, false, std::to_string(roubles), band);
  RubCaption.emplace(left + width + 1, baseLine - kv::kCaptionLift, QStringLiteral("руб."), 8, band, false);
}

// ---- shapes and plain labels ------------------------------------------------------------

TQRShape& AddHorLine(TQRSubDetail& band, double left, double top, double length, int penWidth, TQRPenStyle style) {
  TQRShape& s = band.Add<TQRShape>();
  s.Shape = TQRShapeKind::HorLine;
  s.Left = left;
  s.Top = top;
  s.Width = length;
  s.Height = 0;
  s.PenWidth = penWidth;
  s.PenStyle = style;
  return s;
}

TQRShape& AddVertLine(TQRSubDetail& band, double left, double top, double height, int penWidth) {
  TQRShape& s = band.Add<TQRShape>();
  s.Shape = TQRShapeKind::VertLine;
  s.Left = left;
  s.Top = top;
  s.Width = 0;
  s.Height = height;
  s.PenWidth = penWidth;
  return s;
}

// Add a box before whatever should stand on it, since controls created later lie above it.
TQRShape& AddBox(TQRSubDetail& band, double left, double top, double width, double height, int penWidth, TQRColor pen,
                 TQRColor fill) {
  TQRShape& s = band.Add<TQRShape>();
  s.Shape = TQRShapeKind::Rectangle;
  s.Left = left;
  s.Top = top;
  s.Width = width;
  s.Height = height;
  s.PenWidth = penWidth;
  s.PenColor = pen;
  s.BrushColor = fill;
  return s;
}

// The label is already measured on return, so a caller can use its Width to shift Left.
TQRLabel& AddLabel(TQRSubDetail& band, double left, double top, const QString& caption, int size, bool bold,
                   bool transparent) {
  TQRLabel& l = band.Add<TQRLabel>();
  l.Transparent = transparent;
  l.SetFont(TQRFont{TQRTypeface::Arial, static_cast<double>(size), bold, false});
  l.SetCaption(caption);
  l.Left = left;
  l.Top = top;
  return l;
}
