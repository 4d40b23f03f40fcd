#pragma once
// A built sheet seen as a table of plain rows, for comparing with the layout
// tables of the form: kind, text, left, top, width and the style that matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <QString>

#include "report/MyQRClasses.h"

namespace sheetview {

enum class K { Caption, Cell, HLine, VLine, Box };

struct TRow {
  K Kind = K::Caption;
  QString Text;  // captions and cells
  double Left = 0;
  double Top = 0;
  double Width = 0;   // shapes; captions and cells leave it to the font
  double Height = 0;  // shapes
  int Size = 0;       // captions: points
  bool Bold = false;
  bool Italic = false;
  bool Transparent = true;
  int Pen = 1;
  bool Dotted = false;
  TQRColor PenColor = TQRColor::Black;
  TQRColor Fill = TQRColor::White;
};

inline const char* KindName(K k) {
  switch (k) {
    case K::Caption: return "caption";
    case K::Cell: return "cell";
    case K::HLine: return "hline";
    case K::VLine: return "vline";
    case K::Box: return "box";
  }
  return "?";
}

inline std::ostream& operator<<(std::ostream& os, const TRow& r) {
  os << KindName(r.Kind) << " \"" << r.Text.toStdString() << "\" x " << r.Left << " y " << r.Top;
  if (r.Kind == K::Caption) os << " size " << r.Size << (r.Bold ? " bold" : "") << (r.Italic ? " italic" : "");
  if (r.Kind != K::Caption && r.Kind != K::Cell)
    os << " w " << r.Width << " h " << r.Height << " pen " << r.Pen << (r.Dotted ? " dotted" : "") << " colour "
       << int(r.PenColor) << " fill " << int(r.Fill);
  return os;
}

// Every control of the sheet in creation order.
inline std::vector<TRow> Rows(const TMyQR& sheet) {
  std::vector<TRow> rows;
  for (const auto& c : sheet.Band().Controls()) {
    TRow r;
    r.Left = c->Left;
    r.Top = c->Top;
    r.Width = c->Width;
    r.Height = c->Height;
    if (c->Kind() == TQRControlKind::Label) {
      const auto& l = static_cast<const TQRLabel&>(*c);
      r.Kind = l.Font().Face == TQRTypeface::BlockLetters ? K::Cell : K::Caption;
      r.Text = l.Caption();
      r.Size = static_cast<int>(l.Font().Size);
      r.Bold = l.Font().Bold;
      r.Italic = l.Font().Italic;
      r.Transparent = l.Transparent;
    } else {
      const auto& s = static_cast<const TQRShape&>(*c);
      r.Kind = s.Shape == TQRShapeKind::HorLine ? K::HLine : s.Shape == TQRShapeKind::VertLine ? K::VLine : K::Box;
      r.Pen = s.PenWidth;
      r.Dotted = s.PenStyle == TQRPenStyle::Dot;
      r.PenColor = s.PenColor;
      r.Fill = s.BrushColor;
    }
    rows.push_back(r);
  }
  return rows;
}

// The sheet without its character cells: what stays the same whatever the declaration holds.
inline std::vector<TRow> Fixed(const TMyQR& sheet) {
  std::vector<TRow> rows;
  for (const TRow& r : Rows(sheet))
    if (r.Kind != K::Cell) rows.push_back(r);
  return rows;
}

// ---- expected rows ------------------------------------------------------------------

inline TRow Cap(double x, double y, const char* text, int size, bool bold = false) {
  TRow r;
  r.Kind = K::Caption;
  r.Text = QString::fromUtf8(text);
  r.Left = x;
  r.Top = y;
  r.Size = size;
  r.Bold = bold;
  return r;
}
// A plain label: like a caption, but painted on white unless transparent.
inline TRow Lab(double x, double y, const char* text, int size, bool bold = false, bool transparent = false) {
  TRow r = Cap(x, y, text, size, bold);
  r.Transparent = transparent;
  return r;
}
inline TRow HL(double x, double y, double length, int pen = 1, bool dotted = false) {
  TRow r;
  r.Kind = K::HLine;
  r.Left = x;
  r.Top = y;
  r.Width = length;
  r.Pen = pen;
  r.Dotted = dotted;
  return r;
}
inline TRow Dots(double x, double y, double length) { return HL(x, y, length, 1, true); }
inline TRow VL(double x, double y, double height, int pen = 1) {
  TRow r;
  r.Kind = K::VLine;
  r.Left = x;
  r.Top = y;
  r.Height = height;
  r.Pen = pen;
  return r;
}
inline TRow Box(double x, double y, double w, double h, int pen = 1, TQRColor outline = TQRColor::Black,
                TQRColor fill = TQRColor::White) {
  TRow r;
  r.Kind = K::Box;
  r.Left = x;
  r.Top = y;
  r.Width = w;
  r.Height = h;
  r.Pen = pen;
  r.PenColor = outline;
  r.Fill = fill;
  return r;
}

// Lines of a caption, one pitch apart (the pitch by size is the form's own).
inline void Caps(std::vector<TRow>& rows, double x, double y, int size, std::initializer_list<const char*> lines,
                 bool bold = false) {
  const double pitch = size == 5 ? 2.7 : size == 7 ? 3.0 : size == 8 ? 3.2 : 3.4;
  int k = 0;
  for (const char* line : lines) rows.push_back(Cap(x, y + k++ * pitch, line, size, bold));
}

inline bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

inline bool Same(const TRow& want, const TRow& got) {
  if (want.Kind != got.Kind || !Near(want.Left, got.Left) || !Near(want.Top, got.Top)) return false;
  if (want.Kind == K::Caption)
    return want.Text == got.Text && want.Size == got.Size && want.Bold == got.Bold && want.Italic == got.Italic &&
           want.Transparent == got.Transparent;
  if (want.Kind == K::Cell) return want.Text == got.Text;
  return Near(want.Width, got.Width) && Near(want.Height, got.Height) && want.Pen == got.Pen &&
         want.Dotted == got.Dotted && want.PenColor == got.PenColor && want.Fill == got.Fill;
}

// Compares row by row and names the first rows that differ.
inline void ExpectRows(const std::vector<TRow>& want, const std::vector<TRow>& got) {
  const std::size_t n = std::min(want.size(), got.size());
  int reported = 0;
  for (std::size_t i = 0; i < n && reported < 10; ++i)
    if (!Same(want[i], got[i])) {
      ADD_FAILURE() << "row " << i << "\n  want " << want[i] << "\n  got  " << got[i];
      ++reported;
    }
  EXPECT_EQ(want.size(), got.size()) << "rows";
  if (want.size() != got.size() && n < std::max(want.size(), got.size()))
    ADD_FAILURE() << "first extra row: " << (want.size() > n ? want[n] : got[n]);
}

// ---- cells ------------------------------------------------------------------------------

// The cells standing on one base line within [x0, x1), left to right.
struct TCells {
  QString Text;
  std::vector<double> Lefts;    // as placed
  std::vector<double> Centres;  // left + width / 2
};

inline TCells CellsOn(const TMyQR& sheet, double baseLine, double x0 = 0, double x1 = 1000) {
  std::vector<TRow> cells;
  for (const TRow& r : Rows(sheet))
    if (r.Kind == K::Cell && Near(r.Top, baseLine - kv::kCellLift) && r.Left + r.Width / 2 >= x0 &&
        r.Left + r.Width / 2 < x1)
      cells.push_back(r);
  std::sort(cells.begin(), cells.end(), [](const TRow& a, const TRow& b) { return a.Left < b.Left; });
  TCells out;
  for (const TRow& r : cells) {
    out.Text += r.Text;
    out.Lefts.push_back(r.Left);
    out.Centres.push_back(r.Left + r.Width / 2);
  }
  return out;
}

// A text field's cells are centred in slots L + 2 + i * 3.2.
inline void ExpectInSlots(const TCells& cells, double fieldLeft) {
  for (std::size_t i = 0; i < cells.Centres.size(); ++i)
    EXPECT_NEAR(cells.Centres[i], fieldLeft + 2 + static_cast<double>(i) * 3.2 + 1.6, 1e-9) << "cell " << i;
}

}  // namespace sheetview
