#include "pages/ButtonPictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace button_pictures {
namespace {

enum class TLook { Normal, Disabled, Hot };

// The disabled frame is drawn in the two colours a flat button recolours
// (white and grey 128), without smoothing, so every pixel is one of them.
const QColor kEngraveLight(255, 255, 255);
const QColor kEngraveDark(128, 128, 128);

QColor Lighter(const QColor& c, TLook look) { return look == TLook::Hot ? c.lighter(118) : c; }

// A rectangle in logical units, snapped to whole device pixels.
QRectF Snap(qreal x, qreal y, qreal w, qreal h, qreal ratio) {
  auto s = [ratio](qreal v) { return std::round(v * ratio) / ratio; };
  return QRectF(QPointF(s(x), s(y)), QPointF(s(x + w), s(y + h)));
}

// The width of an edge in logical units: about 0.75 of a logical pixel, rounded to whole device pixels.
qreal Line(qreal ratio) { return std::max<qreal>(1.0, std::round(ratio * 0.75)) / ratio; }

// The outline of a rectangle as four strips, so that nothing inside is touched.
void Outline(QPainter& p, const QRectF& r, const QColor& c, qreal w) {
  p.fillRect(QRectF(r.left(), r.top(), r.width(), w), c);
  p.fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), c);
  p.fillRect(QRectF(r.left(), r.top(), w, r.height()), c);
  p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), c);
}

void FillWithEdge(QPainter& p, const QRectF& r, const QColor& fill, const QColor& edge, qreal ratio) {
  p.fillRect(r, edge);
  const qreal one = Line(ratio);
  p.fillRect(r.adjusted(one, one, -one, -one), fill);
}

// Green plus: two crossing bars with a dark edge.
void DrawPlus(QPainter& p, TLook look, qreal ratio, QPointF offset = {}) {
  const QRectF h = Snap(2 + offset.x(), 6 + offset.y(), 12, 4, ratio);
  const QRectF v = Snap(6 + offset.x(), 2 + offset.y(), 4, 12, ratio);
  if (look == TLook::Disabled) {
    p.fillRect(h, p.brush().color());
    p.fillRect(v, p.brush().color());
    return;
  }
  const QColor edge(0, 110, 0);
  const QColor fill = Lighter(QColor(40, 180, 40), look);
  p.fillRect(h, edge);
  p.fillRect(v, edge);
  const qreal one = Line(ratio);
  p.fillRect(h.adjusted(one, one, -one, -one), fill);
  p.fillRect(v.adjusted(one, one, -one, -one), fill);
  // The crossing has no inner edge.
  p.fillRect(QRectF(v.left() + one, h.top() + one, v.width() - 2 * one, h.height() - 2 * one), fill);
}

// Red bar.
void DrawBar(QPainter& p, TLook look, qreal ratio, QPointF offset = {}) {
  const QRectF r = Snap(2 + offset.x(), 6 + offset.y(), 12, 4, ratio);
  if (look == TLook::Disabled) {
    p.fillRect(r, p.brush().color());
    return;
  }
  FillWithEdge(p, r, Lighter(QColor(220, 40, 40), look), QColor(140, 0, 0), ratio);
}

// A sheet with a folded corner and lines of text, and a pencil across it.
void DrawSheetAndPencil(QPainter& p, TLook look, qreal ratio, QPointF offset = {}) {
  const bool disabled = look == TLook::Disabled;
  const QColor ink = disabled ? p.brush().color() : QColor(90, 90, 90);
  const qreal w = Line(ratio);
  const qreal ox = offset.x(), oy = offset.y();

  const QRectF sheet = Snap(2 + ox, 1 + oy, 10, 14, ratio);
  const qreal fold = std::round(4 * ratio) / ratio;
  const QPointF foldAt(sheet.right() - fold, sheet.top() + fold);
  if (!disabled) p.fillRect(sheet, Lighter(QColor(255, 255, 255), look));
  Outline(p, sheet, ink, w);
  // The folded corner: cut off, with the fold drawn in.
  QPolygonF corner;
  corner << QPointF(foldAt.x() + w, sheet.top()) << QPointF(sheet.right(), sheet.top())
         << QPointF(sheet.right(), foldAt.y() - w);
  if (!disabled) {
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(corner);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  p.fillRect(QRectF(foldAt.x(), sheet.top(), w, fold), ink);
  p.fillRect(QRectF(foldAt.x(), foldAt.y() - w, fold, w), ink);
  p.setPen(QPen(ink, w));
  p.drawLine(QPointF(foldAt.x(), sheet.top() + w / 2), QPointF(sheet.right() - w / 2, foldAt.y()));
  p.setPen(Qt::NoPen);
  // Lines of text.
  const QColor text = disabled ? ink : QColor(70, 110, 190);
  for (int i = 0; i < 3; ++i) p.fillRect(Snap(4 + ox, 6 + 3 * i + oy, i == 2 ? 3 : 5, 1, ratio), text);

  // Pencil from the top right down to the bottom left: body, wooden tip, lead.
  const QPointF tip(7.5 + ox, 14.5 + oy);
  const QPointF end(15 + ox, 4.5 + oy);
  const qreal length = std::hypot(end.x() - tip.x(), end.y() - tip.y());
  const QPointF dir = (end - tip) / length;
  const QPointF side(-dir.y() * 1.7, dir.x() * 1.7);
  const QPointF woodEnd = tip + dir * 3.2;
  QPolygonF body;
  body << woodEnd + side << end + side << end - side << woodEnd - side;
  QPolygonF wood;
  wood << tip << woodEnd + side << woodEnd - side;
  if (disabled) {
    p.setBrush(ink);
    p.drawPolygon(body);
    p.drawPolygon(wood);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(QColor(120, 70, 10));
  p.drawPolygon(body);
  QPolygonF face;
  face << woodEnd + side * 0.55 << end + side * 0.55 << end - side * 0.75 << woodEnd - side * 0.75;
  p.setBrush(Lighter(QColor(250, 195, 40), look));
  p.drawPolygon(face);
  p.setBrush(QColor(238, 205, 160));
  p.drawPolygon(wood);
  QPolygonF lead;
  lead << tip << tip + dir * 1.4 + side * 0.45 << tip + dir * 1.4 - side * 0.45;
  p.setBrush(QColor(30, 30, 30));
  p.drawPolygon(lead);
  p.setRenderHint(QPainter::Antialiasing, false);
}

void DrawPicture(QPainter& p, TButtonPicture picture, TLook look, qreal ratio, QPointF offset = {}) {
  switch (picture) {
    case TButtonPicture::Add: DrawPlus(p, look, ratio, offset); break;
    case TButtonPicture::Delete: DrawBar(p, look, ratio, offset); break;
    case TButtonPicture::Change: DrawSheetAndPencil(p, look, ratio, offset); break;
  }
}

}  // namespace

QImage Strip(TButtonPicture picture, qreal ratio) {
  const int frame = static_cast<int>(std::lround(kFrameSize * ratio));
  QImage strip(frame * 5, frame, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  strip.setDevicePixelRatio(ratio);
  QPainter p(&strip);
  const TLook looks[5] = {TLook::Normal, TLook::Disabled, TLook::Normal, TLook::Normal, TLook::Hot};
  for (int i = 0; i < 5; ++i) {
    p.save();
    p.translate(kFrameSize * i, 0);
    p.setClipRect(QRectF(0, 0, kFrameSize, kFrameSize));
    if (looks[i] == TLook::Disabled) {
      // Engraved: the light copy one pixel right and down, the shadow in place.
      p.setBrush(kEngraveLight);
      DrawPicture(p, picture, looks[i], ratio, QPointF(1, 1));
      p.setBrush(kEngraveDark);
      DrawPicture(p, picture, looks[i], ratio);
    } else {
      DrawPicture(p, picture, looks[i], ratio);
    }
    p.restore();
  }
  return strip;
}

}  // namespace button_pictures
