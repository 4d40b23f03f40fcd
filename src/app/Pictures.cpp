/*
 * Paints the program's artwork with vector strokes, so it stays sharp at different pixel
 * densities. For a button strip, the requested picture is mapped to a drawing function, that
 * function paints one transparent frame, and the five button looks are derived from that frame
 * pixel by pixel. The title picture and the program icon share one emblem and scale the painter to
 * reach their size. The drawing functions paint back to front on the painter they are given and
 * leave their last pen and brush set, so each step sets what it needs before drawing.
 */
#include "app/Pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace pictures {
namespace {

using TDraw = std::function<void(QPainter&)>;

// Outlines run along half units so that a one-unit pen covers whole pixels
// at ratio 1 and at ratio 2 alike.
QPen Outline(const QColor& color, qreal width = 1.0) {
  QPen pen(color, width);
  // Mitred joins keep the corners of sheets, folders and boxes sharp.
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QPen Stroke(const QColor& color, qreal width) {
  QPen pen(color, width);
  // Round caps reach half the pen width past both end points, so a stroke 3 units wide is 3 units
  // longer than its coordinates say.
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QPolygonF Poly(std::initializer_list<QPointF> points) { return QPolygonF(QList<QPointF>(points)); }

// Fills and outlines a closed polygon. The last point need not repeat the first, because
// drawPolygon joins them.
void Shape(QPainter& p, const QPolygonF& shape, const QBrush& fill, const QColor& edge) {
  p.setPen(Outline(edge));
  p.setBrush(fill);
  p.drawPolygon(shape);
}

void TextLines(QPainter& p, qreal x0, qreal x1, std::initializer_list<qreal> ys) {
  p.setPen(Outline(QColor(150, 150, 158)));
  for (qreal y : ys) p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

// A sheet with its upper right corner folded.
void Sheet(QPainter& p, qreal left, qreal top, qreal right, qreal bottom, qreal fold) {
  const QColor edge(96, 96, 104);
  // The corner is cut along a diagonal, and the flap drawn next shares that diagonal. With right
  // 22.5, top 2.5 and fold 5, the cut runs from (17.5, 2.5) to (22.5, 7.5).
  Shape(p, Poly({{left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}}), Qt::white,
        edge);
  Shape(p, Poly({{right - fold, top}, {right - fold, top + fold}, {right, top + fold}}), QColor(222, 222, 228), edge);
}

// ---- tool-bar pictures, 28 x 28 -------------------------------------------

void DrawNew(QPainter& p) {
  Sheet(p, 7.5, 2.5, 22.5, 25.5, 5);
  // A spark at the corner: something new.
  QPainterPath star;
  const QPointF c(7, 6.5);
  for (int i = 0; i < 8; ++i) {
    const qreal r = (i % 2 == 0) ? 5.0 : 1.6;
    // Eight points, 45 degrees apart, alternate between the outer and inner radius and give four
    // rays. Starting at -90 degrees puts the first ray at the top, as y grows downwards: i = 0
    // gives (7, 1.5).
    const qreal a = std::numbers::pi / 4 * i - std::numbers::pi / 2;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0)
      star.moveTo(pt);
    else
      star.lineTo(pt);
  }
  star.closeSubpath();
  p.setPen(Outline(QColor(196, 120, 0), 0.8));
  p.setBrush(QColor(255, 214, 40));
  p.drawPath(star);
}

void FolderBack(QPainter& p, qreal top, qreal bottom, qreal right) {
  Shape(p, Poly({{2.5, bottom}, {2.5, top}, {9.5, top}, {11.5, top + 2}, {right, top + 2}, {right, bottom}}),
        QColor(214, 160, 50), QColor(140, 96, 20));
}

QBrush FolderFront(qreal top, qreal bottom) {
  // The gradient lies in the painter's coordinates, not the shape's, so top and bottom must match
  // the panel it fills.
  QLinearGradient g(0, top, 0, bottom);
  g.setColorAt(0, QColor(255, 222, 120));
  g.setColorAt(1, QColor(238, 184, 64));
  return g;
}

void DrawOpen(QPainter& p) {
  // The order makes the depth: folder back, then the sheet, then the front panel, whose upper edge
  // at 12.5 hides the sheet's lower edge at 13.5.
  FolderBack(p, 5.5, 24.5, 21.5);
  Shape(p, Poly({{5.5, 13.5}, {5.5, 9.5}, {18.5, 9.5}, {18.5, 13.5}}), Qt::white, QColor(120, 120, 128));
  Shape(p, Poly({{2.5, 24.5}, {6.5, 12.5}, {26.5, 12.5}, {22.5, 24.5}}), FolderFront(12.5, 24.5), QColor(140, 96, 20));
}

void DrawSave(QPainter& p) {
  const QColor edge(24, 44, 104);
  QLinearGradient body(0, 3, 0, 25);
  body.setColorAt(0, QColor(84, 120, 200));
  body.setColorAt(1, QColor(46, 76, 156));
  Shape(p, Poly({{3.5, 3.5}, {21.5, 3.5}, {24.5, 6.5}, {24.5, 24.5}, {3.5, 24.5}}), body, edge);
  // fillRect has no outline, so whole coordinates meet the pixel grid here, where outlined shapes
  // need half units.
  p.fillRect(QRectF(8, 4, 11, 7), QColor(208, 212, 222));
  p.fillRect(QRectF(15, 5, 2.5, 5), QColor(46, 76, 156));
  p.setPen(Outline(edge));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6.5, 14.5, 15, 10));
  TextLines(p, 8.5, 19.5, {17.5, 20.5});
}

void DrawView(QPainter& p) {
  Sheet(p, 3.5, 2.5, 18.5, 24.5, 4);
  TextLines(p, 6, 15, {8.5, 11.5, 14.5, 17.5, 20.5});
  p.setPen(Stroke(QColor(96, 62, 30), 3.5));
  // The handle goes first so that the lens ring covers its inner end. That end lies about 6.4
  // units from the lens centre, and the ring spans 5 to 7.
  p.drawLine(QPointF(20.5, 19.5), QPointF(25, 24));
  p.setPen(Outline(QColor(56, 56, 66), 2));
  // The partly transparent fill lets the text lines show through the glass.
  p.setBrush(QColor(176, 216, 255, 170));
  p.drawEllipse(QPointF(16, 15), 6, 6);
  p.setPen(Stroke(QColor(255, 255, 255, 220), 1.2));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
  // glint runs from 100 to 170 degrees, along the upper left of the lens.
  p.drawArc(QRectF(12.5, 11.5, 7, 7), 100 * 16, 70 * 16);
}

void DrawPrint(QPainter& p) {
  const QColor edge(70, 70, 80);
  p.setPen(Outline(QColor(110, 110, 118)));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8.5, 2.5, 11, 9));
  QLinearGradient body(0, 9, 0, 20);
  body.setColorAt(0, QColor(214, 214, 220));
  body.setColorAt(1, QColor(150, 150, 162));
  p.setPen(Outline(edge));
  p.setBrush(body);
  // The body covers the lower edge of the paper going in. The slot and the printed sheet come
  // after it, so the sheet seems to leave through the slot.
  p.drawRoundedRect(QRectF(2.5, 9.5, 23, 10), 2, 2);
  p.fillRect(QRectF(6, 16, 16, 2), QColor(60, 60, 70));
  p.setPen(Outline(QColor(110, 110, 118)));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7.5, 17.5, 13, 8));
  TextLines(p, 9.5, 18.5, {20.5, 22.5});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 200, 70));
  p.drawEllipse(QPointF(21.5, 12.5), 1.3, 1.3);
}

void Tick(QPainter& p, const QPolygonF& path, qreal width) {
  p.setPen(Stroke(QColor(206, 28, 28), width));
  p.setBrush(Qt::NoBrush);
  // A polyline stays open; a polygon would join the tick's two ends.
  p.drawPolyline(path);
}

void DrawCheck(QPainter& p) {
  Sheet(p, 5.5, 2.5, 21.5, 25.5, 5);
  TextLines(p, 8, 18, {8.5, 11.5});
  Tick(p, Poly({{9, 16}, {13, 21}, {23, 8}}), 3);
}

void DrawExport(QPainter& p) {
  FolderBack(p, 10.5, 25.5, 20.5);
  // The sheet reaches down to 20, but the front panel drawn next starts at 15.5 and hides the
  // rest, so the sheet seems to stand in the folder. The arrow comes last, over both.
  Sheet(p, 5.5, 7.5, 15.5, 20, 3);
  Shape(p, Poly({{2.5, 25.5}, {2.5, 15.5}, {20.5, 15.5}, {20.5, 25.5}}), FolderFront(15.5, 25.5), QColor(140, 96, 20));
  QLinearGradient g(0, 3, 0, 14);
  g.setColorAt(0, QColor(110, 214, 96));
  g.setColorAt(1, QColor(40, 160, 50));
  Shape(p, Poly({{12.5, 6.5}, {19.5, 6.5}, {19.5, 2.5}, {26.5, 8.5}, {19.5, 14.5}, {19.5, 10.5}, {12.5, 10.5}}), g,
        QColor(20, 104, 30));
}

// Centred in the 28-unit frame at (14, 14), with its edges on half units for the one-unit border.
const QRectF kFlag(1.5, 6.5, 25, 15);

void FlagEdge(QPainter& p) {
  p.setPen(Outline(QColor(60, 60, 66)));
  p.setBrush(Qt::NoBrush);
  p.drawRect(kFlag);
}

void DrawFlagUnitedKingdom(QPainter& p) {
  const QRectF f = kFlag;
  p.save();
  // The clip trims the ends of the thick diagonals that stick out past the corners. It must be
  // lifted before FlagEdge, or the outer half of the border would be cut off.
  p.setClipRect(f);
  p.fillRect(f, QColor(1, 33, 105));
  const QLineF d1(f.topLeft(), f.bottomRight()), d2(f.bottomLeft(), f.topRight());
  p.setPen(QPen(Qt::white, 3.4));
  p.drawLine(d1);
  p.drawLine(d2);
  p.setPen(QPen(QColor(200, 16, 46), 1.2));
  p.drawLine(d1);
  p.drawLine(d2);
  const QPointF c = f.center();
  // Both white bars go down before either red one, or the second white bar would cut through the
  // first red one. Widths of 5 and 3 leave a white margin of 1 unit on each side.
  p.fillRect(QRectF(f.left(), c.y() - 2.5, f.width(), 5), Qt::white);
  p.fillRect(QRectF(c.x() - 2.5, f.top(), 5, f.height()), Qt::white);
  p.fillRect(QRectF(f.left(), c.y() - 1.5, f.width(), 3), QColor(200, 16, 46));
  p.fillRect(QRectF(c.x() - 1.5, f.top(), 3, f.height()), QColor(200, 16, 46));
  p.restore();
  FlagEdge(p);
}

void DrawFlagRussia(QPainter& p) {
  const QRectF f = kFlag;
  // The height of 15 gives three bands of 5, starting at 6.5, 11.5 and 16.5.
  const qreal h = f.height() / 3;
  p.fillRect(QRectF(f.left(), f.top(), f.width(), h), Qt::white);
  p.fillRect(QRectF(f.left(), f.top() + h, f.width(), h), QColor(0, 57, 166));
  p.fillRect(QRectF(f.left(), f.top() + 2 * h, f.width(), h), QColor(213, 43, 30));
  FlagEdge(p);
}

// ---- page-column pictures, 32 x 32 ----------------------------------------

void DrawCabinet(QPainter& p) {
  QLinearGradient body(6, 0, 26, 0);
  body.setColorAt(0, QColor(196, 186, 164));
  body.setColorAt(1, QColor(160, 150, 128));
  p.setPen(Outline(QColor(88, 78, 58)));
  p.setBrush(body);
  p.drawRect(QRectF(6.5, 2.5, 19, 26));
  p.fillRect(QRectF(7, 29, 3, 1.5), QColor(88, 78, 58));
  p.fillRect(QRectF(22, 29, 3, 1.5), QColor(88, 78, 58));
  for (int i = 0; i < 3; ++i) {
    // The drawers start at 4.5, 12.5 and 20.5; the last ends at 27, inside the cabinet's lower
    // edge at 28.5.
    const qreal y = 4.5 + i * 8;
    p.setPen(Outline(QColor(110, 100, 80)));
    p.setBrush(QColor(226, 218, 198));
    p.drawRect(QRectF(8.5, y, 15, 6.5));
    p.fillRect(QRectF(12.5, y + 1, 7, 2), Qt::white);
    p.fillRect(QRectF(14, y + 4, 4, 1.5), QColor(70, 62, 50));
  }
}

void DrawHouse(QPainter& p) {
  p.setPen(Outline(QColor(100, 40, 30)));
  p.setBrush(QColor(150, 64, 50));
  // The chimney is drawn before the roof, which hides its lower end. The roof also overlaps the
  // top of the walls by one unit, leaving no gap.
  p.drawRect(QRectF(21.5, 5.5, 3, 6));
  QLinearGradient walls(0, 14, 0, 29);
  walls.setColorAt(0, QColor(248, 236, 204));
  walls.setColorAt(1, QColor(226, 206, 160));
  Shape(p, Poly({{6.5, 14.5}, {25.5, 14.5}, {25.5, 28.5}, {6.5, 28.5}}), walls, QColor(128, 108, 76));
  QLinearGradient roof(0, 4, 0, 16);
  roof.setColorAt(0, QColor(226, 76, 56));
  roof.setColorAt(1, QColor(176, 44, 34));
  Shape(p, Poly({{3, 15.5}, {16, 3.5}, {29, 15.5}}), roof, QColor(118, 30, 20));
  p.setPen(Outline(QColor(90, 56, 26)));
  p.setBrush(QColor(150, 96, 52));
  p.drawRect(QRectF(13.5, 19.5, 5, 9));
  p.setPen(Outline(QColor(90, 90, 110)));
  p.setBrush(QColor(156, 206, 246));
  p.drawRect(QRectF(8.5, 17.5, 3, 4));
  p.drawRect(QRectF(20.5, 17.5, 3, 4));
}

void DrawMoneyBag(QPainter& p) {
  const QColor edge(110, 74, 28);
  // The centre of the light lies left of the bag's middle at 16, which makes the bag look round
  // and lit from that side.
  QRadialGradient cloth(QPointF(13, 17), 14);
  cloth.setColorAt(0, QColor(236, 198, 112));
  cloth.setColorAt(1, QColor(184, 134, 62));
  QPainterPath bag;
  bag.moveTo(13, 9);
  bag.cubicTo(4.5, 13, 3.5, 28.5, 16, 28.5);
  bag.cubicTo(28.5, 28.5, 27.5, 13, 19, 9);
  bag.closeSubpath();
  QPainterPath tuft;
  tuft.moveTo(13, 9.5);
  tuft.lineTo(9.5, 3.5);
  tuft.lineTo(13.5, 5.5);
  tuft.lineTo(16, 2.5);
  tuft.lineTo(18.5, 5.5);
  tuft.lineTo(22.5, 3.5);
  tuft.lineTo(19, 9.5);
  tuft.closeSubpath();
  p.setPen(Outline(edge));
  p.setBrush(cloth);
  p.drawPath(tuft);
  p.drawPath(bag);
  p.setPen(Stroke(QColor(130, 36, 26), 1.6));
  // The cord covers the seam where the tuft meets the bag.
  p.drawLine(QPointF(12.5, 9.5), QPointF(19.5, 9.5));
  // The rouble sign.
  QPainterPath rouble;
  rouble.moveTo(14.5, 25.5);
  rouble.lineTo(14.5, 14);
  rouble.lineTo(17.5, 14);
  // The arc starts at the top of its box, (17.5, 14), where the line before it ended, and turns
  // clockwise to (17.5, 20). The next line runs back left from there as the lower bar.
  rouble.arcTo(QRectF(14.5, 14, 6, 6), 90, -180);
  rouble.lineTo(12, 20);
  rouble.moveTo(12, 22.5);
  rouble.lineTo(18.5, 22.5);
  p.setPen(Stroke(QColor(92, 56, 18), 1.7));
  // drawPath fills open paths too, so without this the sign would be filled with the bag's cloth
  // gradient.
  p.setBrush(Qt::NoBrush);
  p.drawPath(rouble);
}

// ---- frames and strips ------------------------------------------------------

QImage DrawFrame(int size, qreal ratio, const TDraw& draw) {
  // Rounding gives whole device pixels for fractional ratios: 28 units at 1.1 make 30.8, so 31
  // pixels.
  const int device = static_cast<int>(std::lround(size * ratio));
  QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so that the drawing functions work in units, not device pixels.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  p.end();
  // Painting uses premultiplied colours, but Look computes on the plain channels, so the frame is
  // converted once the painter has ended.
  return image.convertToFormat(QImage::Format_ARGB32);
}

enum class TLook { Normal, Disabled, Pressed, Hot };

// The disabled frame is made of white and grey 128 alone: the button turns
// those two into its own light and shadow colours.
QRgb Look(QRgb px, TLook look) {
  // Alpha is carried into every look, which keeps the smoothed edges soft.
  const int a = qAlpha(px);
  if (a == 0) return px;
  const int r = qRed(px), g = qGreen(px), b = qBlue(px);
  switch (look) {
    case TLook::Normal:
      return px;
    case TLook::Disabled: {
      // The weights add up to 100, so grey stays within 0 to 255. The spark's yellow (255, 214,
      // 40) gives 207 and turns white; the tick's red (206, 28, 28) gives 81 and turns grey 128.
      const int grey = (r * 30 + g * 59 + b * 11) / 100;
      return grey > 200 ? qRgba(255, 255, 255, a) : qRgba(128, 128, 128, a);
    }
    case TLook::Pressed:
      return qRgba(r * 82 / 100, g * 82 / 100, b * 82 / 100, a);
    case TLook::Hot:
      // Moves each channel a sixth of the way to white: 40 becomes 75, and 255 stays, so nothing
      // overflows.
      return qRgba(r + (255 - r) / 6, g + (255 - g) / 6, b + (255 - b) / 6, a);
  }
  return px;
}

QImage MakeStrip(int size, qreal ratio, const TDraw& draw) {
  const QImage normal = DrawFrame(size, ratio, draw);
  const int w = normal.width(), h = normal.height();
  QImage strip(w * 5, h, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  // The position in this list is the frame's place in the strip, so its order is part of the
  // result. The fourth frame repeats the normal look.
  const TLook looks[5] = {TLook::Normal, TLook::Disabled, TLook::Pressed, TLook::Normal, TLook::Hot};
  for (int f = 0; f < 5; ++f)
    for (int y = 0; y < h; ++y) {
      const QRgb* from = reinterpret_cast<const QRgb*>(normal.constScanLine(y));
      // The offset counts pixels, not bytes, since the pointer is already a QRgb. At 56 pixels a
      // frame, frame 2 starts at pixel 112.
      QRgb* to = reinterpret_cast<QRgb*>(strip.scanLine(y)) + f * w;
      for (int x = 0; x < w; ++x) to[x] = Look(from[x], looks[f]);
    }
  // Set last, because the widths and offsets above are in device pixels.
  strip.setDevicePixelRatio(ratio);
  return strip;
}

TDraw ToolDrawing(TToolPicture picture) {
  switch (picture) {
    case TToolPicture::New: return DrawNew;
    case TToolPicture::Open: return DrawOpen;
    case TToolPicture::Save: return DrawSave;
    case TToolPicture::View: return DrawView;
    case TToolPicture::Print: return DrawPrint;
    case TToolPicture::Check: return DrawCheck;
    case TToolPicture::Export: return DrawExport;
    case TToolPicture::FlagUnitedKingdom: return DrawFlagUnitedKingdom;
    case TToolPicture::FlagRussia: return DrawFlagRussia;
  }
  // Reached only by a value outside the enumeration; the strip then still gets a picture.
  return DrawNew;
}

TDraw PageDrawing(TPagePicture picture) {
  switch (picture) {
    case TPagePicture::Taxpayer: return DrawCabinet;
    case TPagePicture::Address: return DrawHouse;
    case TPagePicture::Incomes: return DrawMoneyBag;
  }
  return DrawCabinet;
}

// The program's emblem: a sheet with a red tick on a blue square, drawn in a
// square of 28 units.
void DrawEmblem(QPainter& p) {
  // The coordinates stay within 28 units whatever the final size; callers scale the painter first.
  QLinearGradient back(0, 0, 28, 28);
  back.setColorAt(0, QColor(52, 110, 196));
  back.setColorAt(1, QColor(22, 60, 130));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(0.5, 0.5, 27, 27), 5, 5);
  Sheet(p, 6.5, 3.5, 21.5, 24.5, 5);
  TextLines(p, 9, 18, {9.5, 12.5});
  Tick(p, Poly({{9.5, 16}, {13, 20.5}, {22.5, 8.5}}), 2.6);
}

}  // namespace

QImage ToolStrip(TToolPicture picture, qreal devicePixelRatio) {
  return MakeStrip(kToolFrame, devicePixelRatio, ToolDrawing(picture));
}

QImage PageStrip(TPagePicture picture, qreal devicePixelRatio) {
  return MakeStrip(kPageFrame, devicePixelRatio, PageDrawing(picture));
}

void DrawTitle(QPainter& p, const QRectF& rect) {
  // Paired with the restore at the end, so the caller gets its painter back with its own
  // transform, font and hints.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.translate(rect.topLeft());
  // Everything below is laid out on 400 x 300 units.
  const qreal scale = std::min(rect.width() / 400, rect.height() / 300);
  // One scale for both directions keeps the proportions. A rectangle of 800 x 450 gives min(2,
  // 1.5) = 1.5, so the picture takes 600 x 450 at the left and the remaining strip is not painted.
  p.scale(scale, scale);

  QLinearGradient back(0, 0, 400, 300);
  back.setColorAt(0, QColor(18, 52, 112));
  back.setColorAt(1, QColor(30, 104, 150));
  p.fillRect(QRectF(0, 0, 400, 300), back);
  // Faint sheets behind the emblem.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 18));
  p.drawRoundedRect(QRectF(238, 40, 150, 200), 8, 8);
  p.setBrush(QColor(255, 255, 255, 12));
  p.drawRoundedRect(QRectF(222, 58, 150, 200), 8, 8);

  p.save();
  p.translate(268, 70);
  // Makes the emblem about 101 units wide. The inner save and restore keep this scale away from
  // the text below.
  p.scale(3.6, 3.6);
  DrawEmblem(p);
  p.restore();

  QFont font = QGuiApplication::font();
  font.setStyleStrategy(QFont::PreferAntialias);
  auto text = [&](const QRectF& r, int pixels, QFont::Weight weight, const QColor& color, const QString& s,
                  int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    QFont f = font;
    // Pixel sizes count in layout units here, so the text grows with the picture: 44 at scale 1.5
    // comes out 66 high.
    f.setPixelSize(pixels);
    f.setWeight(weight);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, flags | Qt::TextWordWrap, s);
  };
  text(QRectF(28, 44, 236, 60), 44, QFont::Bold, Qt::white, QStringLiteral("Тавелия"));
  text(QRectF(30, 104, 220, 44), 34, QFont::DemiBold, QColor(255, 214, 110), QStringLiteral("4-НДФЛ"));
  p.fillRect(QRectF(30, 156, 200, 2), QColor(255, 214, 110, 160));
  text(QRectF(30, 166, 230, 54), 13, QFont::Normal, QColor(226, 236, 248),
       QStringLiteral("Декларация по налогу на доходы физических лиц за 2003 год для нерезидентов"),
       Qt::AlignLeft | Qt::AlignTop);
  const QString version = QStringLiteral("Версия %1").arg(QStringLiteral(TAVELIA_VERSION));
  const QString date = QStringLiteral(TAVELIA_VERSION_DATE);
  // With an empty date the version stands alone, without the joining word.
  text(QRectF(30, 252, 200, 24), 13, QFont::Normal, QColor(200, 214, 232),
       date.isEmpty() ? version : version + QStringLiteral(" от ") + date);
  p.restore();
}

QImage AppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; clearing them also leaves the corners outside the rounded
  // square transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The divisor must be floating-point: whole-number division would give a scale of 0 for sizes
  // below 28.
  p.scale(size / 28.0, size / 28.0);
  DrawEmblem(p);
  p.end();
  return image;
}

}  // namespace pictures
