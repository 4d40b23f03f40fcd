/*
 * Turns a sheet's millimetre positions into painter calls. PaintSheet opens a painter and hands it
 * to RenderSheet, which derives one TMapping from the device and passes it to the helpers, so they
 * share one scale and origin. Controls are painted in list order, later ones over earlier ones.
 * Label text is held back in a TTextRun, so Flush must run before anything else is painted, and
 * once more after the last control.
 */
#include "report/ReportRender.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include "report/MyQRClasses.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPenUnitMm = kMmPerInch / 96;  // the pack's pen width of 1, as on screen

QColor ColorOf(TQRColor c) {
  switch (c) {
    case TQRColor::White: return QColor(255, 255, 255);
    case TQRColor::Silver: return QColor(192, 192, 192);
    case TQRColor::Black: break;
  }
  return QColor(0, 0, 0);
}

// Millimetres of the page to device pixels.
struct TMapping {
  double Sx = 1, Sy = 1;  // pixels per millimetre
  QPointF Origin;         // where the paper's corner lies in the painter's coordinates
  QPointF Point(double x, double y) const { return {Origin.x() + x * Sx, Origin.y() + y * Sy}; }
  QRectF Rect(double x, double y, double w, double h) const { return {Point(x, y), QSizeF(w * Sx, h * Sy)}; }
};

// Scales by the logical resolution, which Qt also uses for point sizes: 254 dpi gives 10 pixels
// per millimetre.
TMapping MappingFor(const QPaintDevice& device) {
  TMapping m;
  m.Sx = device.logicalDpiX() / kMmPerInch;
  m.Sy = device.logicalDpiY() / kMmPerInch;
  // A paged device's painter starts at the printable area unless it prints full page.
  if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(&device)) {
    const QPageLayout layout = paged->pageLayout();
    if (layout.mode() != QPageLayout::FullPageMode) {
      const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
      // With a 5 mm left margin at 10 pixels per millimetre the origin is -50, so x = 5 mm lands
      // on the painter's 0.
      m.Origin = QPointF(-margins.left() * m.Sx, -margins.top() * m.Sy);
    }
  }
  return m;
}

void PaintBackground(const TQRLabel& label, QPainter& p, const TMapping& m) {
  if (!label.Transparent) p.fillRect(m.Rect(label.Left, label.Top, label.Width, label.Height), Qt::white);
}

double PixelSize(const TQRLabel& label, const TMapping& m) { return label.Font().Size / 72 * kMmPerInch * m.Sy; }

QPointF BaseLine(const TQRLabel& label, const TMapping& m) {
  return m.Point(label.Left, label.Top + label.Ascent());
}

void PaintText(const TQRLabel& label, QPainter& p, const TMapping& m) {
  if (label.Caption().isEmpty()) return;
  p.setPen(Qt::black);
  if (const QGlyphRun* run = GlyphRunFor(label.Font(), PixelSize(label, m), label.Caption())) {
    p.drawGlyphRun(BaseLine(label, m), *run);
    return;
  }
  p.setFont(MakeQFont(label.Font()));
  p.drawText(BaseLine(label, m), label.Caption());
}

// Labels that follow each other on one base line in one font (the characters of a
// field, mostly) are painted as one run of glyphs: a PDF then holds one text object
// per field instead of one per character.
struct TTextRun {
  // Borrowed from the label that opened the run, like First, so the sheet must not change before
  // Flush.
  const TQRFont* Font = nullptr;
  double BaseY = 0;
  QPointF Origin;
  QGlyphRun Run;
  QList<quint32> Glyphs;
  QList<QPointF> Positions;
  int Labels = 0;
  const TQRLabel* First = nullptr;

  // Labels is tested first because Font is null or stale while no run is open.
  bool Joins(const TQRLabel& label, const TMapping& m) const {
    return Labels > 0 && *Font == label.Font() && BaseLine(label, m).y() == BaseY;
  }
};

void Flush(TTextRun& run, QPainter& p, const TMapping& m) {
  if (run.Labels == 1) {
    PaintText(*run.First, p, m);
  } else if (run.Labels > 1) {
    // Run is a copy that still carries the first label's raw font; only its glyphs and positions
    // are replaced, so the run kept by GlyphRunFor stays as it was.
    run.Run.setGlyphIndexes(run.Glyphs);
    run.Run.setPositions(run.Positions);
    p.setPen(Qt::black);
    p.drawGlyphRun(run.Origin, run.Run);
  }
  run.Labels = 0;
  run.Glyphs.clear();
  run.Positions.clear();
}

// Adds a label to the run, or paints it alone when it cannot join one.
void AddText(TTextRun& run, const TQRLabel& label, QPainter& p, const TMapping& m) {
  if (label.Caption().isEmpty()) return;
  const QGlyphRun* glyphs = GlyphRunFor(label.Font(), PixelSize(label, m), label.Caption());
  if (!glyphs) {
    Flush(run, p, m);
    PaintText(label, p, m);
    return;
  }
  if (!run.Joins(label, m)) {
    Flush(run, p, m);
    run.Font = &label.Font();
    run.Origin = BaseLine(label, m);
    run.BaseY = run.Origin.y();
    run.Run = *glyphs;
    run.First = &label;
  }
  // Glyph positions count from their own label's start, but the run is painted from Origin. At 10
  // pixels per millimetre, a label 5 mm right of the first gets a shift of (50, 0).
  const QPointF shift = BaseLine(label, m) - run.Origin;
  run.Glyphs += glyphs->glyphIndexes();
  for (const QPointF& pos : glyphs->positions()) run.Positions.append(pos + shift);
  ++run.Labels;
}

void PaintShape(const TQRShape& shape, QPainter& p, const TMapping& m) {
  QPen pen(ColorOf(shape.PenColor));
  pen.setWidthF(shape.PenWidth * kPenUnitMm * m.Sx);
  // Qt's default square cap would lengthen a line by half the pen width at each end.
  pen.setCapStyle(Qt::FlatCap);
  if (shape.PenStyle == TQRPenStyle::Dot) pen.setStyle(Qt::DotLine);
  p.setPen(pen);
  switch (shape.Shape) {
    case TQRShapeKind::HorLine:
      p.drawLine(m.Point(shape.Left, shape.Top), m.Point(shape.Left + shape.Width, shape.Top));
      break;
    case TQRShapeKind::VertLine:
      p.drawLine(m.Point(shape.Left, shape.Top), m.Point(shape.Left, shape.Top + shape.Height));
      break;
    case TQRShapeKind::Rectangle:
      // The default bevel join would cut the corners. The painter holds a copy of the pen, so it
      // is set again.
      pen.setJoinStyle(Qt::MiterJoin);
      p.setPen(pen);
      p.setBrush(ColorOf(shape.BrushColor));
      p.drawRect(m.Rect(shape.Left, shape.Top, shape.Width, shape.Height));
      p.setBrush(Qt::NoBrush);
      break;
  }
}

void PaintFrame(const TMyQR& sheet, QPainter& p, const TMapping& m) {
  const double left = TMyQR::kLeftMargin;
  const double top = TMyQR::kTopMargin;
  const double right = TMyQR::kPageWidth - TMyQR::kRightMargin;
  const double bottom = TMyQR::kPageHeight - TMyQR::kBottomMargin;
  QPen pen(Qt::black);
  pen.setWidthF(kPenUnitMm * m.Sx);
  p.setPen(pen);
  if (sheet.Frame.DrawTop) p.drawLine(m.Point(left, top), m.Point(right, top));
  if (sheet.Frame.DrawLeft) p.drawLine(m.Point(left, top), m.Point(left, bottom));
  if (sheet.Frame.DrawRight) p.drawLine(m.Point(right, top), m.Point(right, bottom));
  if (sheet.Frame.DrawBottom) p.drawLine(m.Point(left, bottom), m.Point(right, bottom));
}

}  // namespace

void RenderSheet(const TMyQR& sheet, QPainter& painter) {
  const QPaintDevice* device = painter.device();
  if (!device) return;
  const TMapping m = MappingFor(*device);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  PaintFrame(sheet, painter, m);
  TTextRun run;
  for (const auto& control : sheet.Band().Controls()) {
    if (control->Kind() == TQRControlKind::Label) {
      const auto& label = static_cast<const TQRLabel&>(*control);
      // Held text must be painted before the background, or it would come out on top of it. The
      // run is then empty, so an opaque label with text opens a new one.
      if (!label.Transparent) {
        Flush(run, painter, m);
        PaintBackground(label, painter, m);
      }
      AddText(run, label, painter, m);
    } else {
      // Every kind but Label is cast to TQRShape, so a new kind of control needs its own branch.
      Flush(run, painter, m);
      PaintShape(static_cast<const TQRShape&>(*control), painter, m);
    }
  }
  Flush(run, painter, m);
  painter.restore();
}

bool PaintSheet(const TMyQR& sheet, QPaintDevice& device) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  RenderSheet(sheet, painter);
  // Ending the painter completes the output on a paged device, so its result is part of the
  // answer.
  return painter.end();
}
