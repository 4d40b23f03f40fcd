#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>

#include "model/Money.h"
#include "report/ReportFonts.h"

// The small report layer of the printed form: a sheet report holding one band,
// and the labels and shapes placed on it, all in millimetres from the top-left
// corner of the page. Nothing here paints; see ReportRender.h.

enum class TQRControlKind : unsigned char { Label, Shape };

// A control on a band.
class TQRPrintable {
public:
  virtual ~TQRPrintable() = default;
  TQRPrintable(const TQRPrintable&) = delete;
  TQRPrintable& operator=(const TQRPrintable&) = delete;

  TQRControlKind Kind() const { return kind_; }

  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;

protected:
  explicit TQRPrintable(TQRControlKind kind) : kind_(kind) {}

private:
  TQRControlKind kind_;
};

// A text label. With AutoSize its width and height follow the caption and the font.
class TQRLabel : public TQRPrintable {
public:
  TQRLabel() : TQRPrintable(TQRControlKind::Label) {}

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  const TQRFont& Font() const { return font_; }
  void SetFont(const TQRFont& font);
  void SetItalic(bool italic);
  // Distance from the label's top to the base line of its text.
  double Ascent() const { return ascent_; }

  bool AutoSize = true;
  bool Transparent = false;  // otherwise the label's box is painted white first

private:
  void Measure();

  QString caption_;
  TQRFont font_;
  double ascent_ = 0;
};

enum class TQRShapeKind : unsigned char { HorLine, VertLine, Rectangle };
enum class TQRPenStyle : unsigned char { Solid, Dot };
enum class TQRColor : unsigned char { Black, White, Silver };

// A line or a rectangle. A horizontal line runs along Top from Left for Width,
// a vertical one down Left from Top for Height.
class TQRShape : public TQRPrintable {
public:
  TQRShape() : TQRPrintable(TQRControlKind::Shape) {}

  TQRShapeKind Shape = TQRShapeKind::Rectangle;
  int PenWidth = 1;  // in the pack's pen units (1/96 inch)
  TQRPenStyle PenStyle = TQRPenStyle::Solid;
  TQRColor PenColor = TQRColor::Black;
  TQRColor BrushColor = TQRColor::White;
};

// The one band of a sheet. It owns its controls, kept in the order they were
// created: a later control lies on top of an earlier one.
class TQRSubDetail {
public:
  static constexpr double kHeight = 295;

  TQRSubDetail() = default;
  TQRSubDetail(TQRSubDetail&&) = default;
  TQRSubDetail& operator=(TQRSubDetail&&) = default;

  double Height = kHeight;

  template <class T>
  T& Add() {
    auto control = std::make_unique<T>();
    T& added = *control;
    controls_.push_back(std::move(control));
    return added;
  }
  const std::vector<std::unique_ptr<TQRPrintable>>& Controls() const { return controls_; }
  void Clear() { controls_.clear(); }

private:
  std::vector<std::unique_ptr<TQRPrintable>> controls_;
};

// Which sides of the area inside the margins get the report's frame.
struct TQRFrame {
  bool DrawTop = true;
  bool DrawLeft = true;
  bool DrawRight = true;
  bool DrawBottom = false;
};

// One sheet of the printed form: an A4 portrait page with its band. Creating
// one costs next to nothing; its controls exist only once a builder lays it out.
class TMyQR {
public:
  static constexpr double kPageWidth = 210;
  static constexpr double kPageHeight = 297;
  static constexpr double kLeftMargin = 0;
  static constexpr double kRightMargin = 0;
  static constexpr double kTopMargin = 0;
  static constexpr double kBottomMargin = 10;

  TMyQR() = default;
  TMyQR(TMyQR&&) = default;
  TMyQR& operator=(TMyQR&&) = default;

  TQRSubDetail& Band() { return band_; }
  const TQRSubDetail& Band() const { return band_; }

  TQRFrame Frame;
  bool Built = false;  // set by the sheet's builder once its controls exist

private:
  TQRSubDetail band_;
};

// ---- print cells -----------------------------------------------------------

namespace kv {
constexpr double kPitch = 3.2;         // between the left edges of neighbouring slots
constexpr double kIndent = 2;          // first slot of a text field from the field's left edge
constexpr double kCellLift = 4.3;      // top of a cell above the base line
constexpr double kCaptionLift = 2.8;   // top of "руб." / "коп." above the base line
constexpr double kKopeckOffset = 7;    // first kopeck digit from the rouble field's right end
constexpr int kCellSize = 12;          // points, bold

// Character slots of a field of this width: the whole part of (width - 2) / 3.2.
int Capacity(int width);
// Line pitch of a caption of several lines, by font size.
double LinePitch(int size);
}  // namespace kv

// One block-letter cell; the caller sets its top, caption and left.
class kvOne : public TQRLabel {
public:
  kvOne();
};

// A text spread over the slots of a field, each character centred in its slot.
// The text is Windows-1251, one byte per character.
class kvText {
public:
  kvText(int left, double baseLine, int width, std::string_view cp1251, TQRSubDetail& band);
  std::vector<kvOne*> Cells;  // left to right
  std::int32_t Count = 0;     // characters placed; the rest did not fit
};

// The digits of an amount, right-aligned to the field's right end. With kopecks the
// last two digits stand after the field. A leading "-" goes before the roubles.
class kvSum {
public:
  kvSum(int left, double baseLine, int width, bool withKopecks, std::string_view digits, TQRSubDetail& band);
  std::vector<kvOne*> Cells;  // left to right
  std::int32_t Count = 0;     // length of the digit text once padded
};

// A caption of one to four lines in Arial, every line at the same left, one
// line pitch apart. Captions are the program's own texts.
class kvLabel {
public:
  kvLabel(int left, double top, const QString& line1, int size, TQRSubDetail& band, bool bold);
  kvLabel(int left, double top, const QString& line1, const QString& line2, int size, TQRSubDetail& band, bool bold);
  kvLabel(int left, double top, const QString& line1, const QString& line2, const QString& line3, int size,
          TQRSubDetail& band, bool bold);
  // Four lines are never bold.
  kvLabel(int left, double top, const QString& line1, const QString& line2, const QString& line3,
          const QString& line4, int size, TQRSubDetail& band);

  TQRLabel* Lines[4] = {};  // first line first; unused lines empty
  int LineCount = 0;

private:
  void Place(int left, double top, const QString* const* lines, int count, int size, TQRSubDetail& band, bool bold);
};

// A field of the form: a text or an amount with its dotted base line and captions.
class kvRek {
public:
  // A text field; the dotted base line only when asked.
  kvRek(int left, double baseLine, int width, std::string_view cp1251, TQRSubDetail& band, bool withBaseLine);
  // An amount with kopecks (fractions of a kopeck are dropped).
  kvRek(int left, double baseLine, int width, Money amount, TQRSubDetail& band);
  // Whole roubles.
  kvRek(int left, double baseLine, int width, std::int64_t roubles, TQRSubDetail& band);

  std::int32_t Count = 0;  // characters the text field placed; 0 for amounts
  std::optional<kvText> Text;
  std::optional<kvSum> Sum;
  std::optional<kvLabel> RubCaption;
  std::optional<kvLabel> KopCaption;
  TQRShape* LastLine = nullptr;
};

// Plain shapes as the sheets use them.
TQRShape& AddHorLine(TQRSubDetail& band, double left, double top, double length, int penWidth = 1,
                     TQRPenStyle style = TQRPenStyle::Solid);
TQRShape& AddVertLine(TQRSubDetail& band, double left, double top, double height, int penWidth = 1);
TQRShape& AddBox(TQRSubDetail& band, double left, double top, double width, double height, int penWidth = 1,
                 TQRColor pen = TQRColor::Black, TQRColor fill = TQRColor::White);
// A plain Arial label, not transparent unless asked.
TQRLabel& AddLabel(TQRSubDetail& band, double left, double top, const QString& caption, int size, bool bold,
                   bool transparent = false);
