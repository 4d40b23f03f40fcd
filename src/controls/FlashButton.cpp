/*
 * Draws and runs a flat push button with a picture, a caption and optional radio-style grouping.
 * Mouse, key and widget events change a small set of fields (FState, FDown, FPointerInside,
 * FPressActive, FKeyPressed) and ask for a repaint; paintEvent turns them into a face and lets
 * TButtonGlyph place and draw picture and caption. TButtonGlyph makes a frame per state on first
 * use and keeps it in a TGlyphList borrowed from the one shared TGlyphCache, by frame size and
 * pixel ratio. A borrowed list must go back through ReturnList, after the borrower has deleted its
 * own frames from it. Buttons with the same parent and the same non-zero group index keep each
 * other in step through NotifyGroup and ButtonPressed.
 */
#include "controls/FlashButton.h"

#include <QApplication>
#include <QScreen>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

// The system colours a disabled picture is drawn with. The active group is
// used whatever the widget's state, so a disabled button does not pick up a
// greyed palette on top of its own engraving.
QColor SysColor(const QPalette& palette, QPalette::ColorRole role) {
  return palette.color(QPalette::Active, role);
}

// Ratios such as 1.25 come out of floating-point arithmetic, so they are compared with a
// tolerance. The cache lookup relies on this too: an exact comparison could open a second list for
// the same screen.
bool SameRatio(qreal a, qreal b) { return std::abs(a - b) < 1e-6; }

// Scales a prepared frame from its own pixels to the pixels of the target
// device. Whole multiples repeat pixels, so lines stay sharp; other ratios
// first repeat pixels up to the next whole multiple and then filter down,
// which keeps edges as sharp as the ratio allows.
QImage ScaleFrame(const QImage& image, QSize target) {
  // A null image or an empty target would make the division below meaningless, so both return the
  // image as it came.
  if (image.size() == target || image.isNull() || target.isEmpty()) return image;
  const qreal factor = qreal(target.width()) / image.width();
  // The small subtraction keeps a factor of 2.0000001 from being rounded up to 3. A 16-pixel frame
  // going to 24 has factor 1.5 and whole 2: it is repeated to 32 pixels, then filtered down to 24.
  // Going to 32 it has factor 2 and is only repeated.
  const int whole = static_cast<int>(std::ceil(factor - 1e-6));
  if (factor > 1 && SameRatio(factor, whole) && image.height() * whole == target.height())
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (factor > 1) {
    const QImage big = image.scaled(image.size() * whole, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return big.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Only factors of 1 or less get here, where there are no pixels to repeat and filtering alone
  // does the work.
  return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The 1-pixel outline of the flat face, as four filled strips: filled
// rectangles land on whole device pixels at any pixel ratio, a pen does not.
void DrawOutline(QPainter& painter, const QRect& r, const QColor& color) {
  if (r.width() <= 0 || r.height() <= 0) return;
  painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
  // The side strips leave out the rows already covered by the top and bottom strips, so at a
  // height of 2 or less nothing is left for them.
  if (r.height() > 2) {
    painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), color);
    painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), color);
  }
}

// A 1-pixel 3-D edge: sunken has the shadow at the top left, raised the light.
void DrawEdge(QPainter& painter, const QRect& r, bool sunken, const QPalette& palette) {
  if (r.width() <= 0 || r.height() <= 0) return;
  const QColor light = SysColor(palette, QPalette::Light);
  const QColor dark = SysColor(palette, QPalette::Dark);
  const QColor topLeft = sunken ? dark : light;
  const QColor bottomRight = sunken ? light : dark;
  // The top and left strips stop one pixel short, and the bottom and right strips run the full
  // length: the top right and bottom left corners belong to the second colour.
  painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
  painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
  painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// Pixel ratio of what is really painted on: the backing store of the window,
// or the image of a render() or grab().
qreal PaintPixelRatio(QPainter& painter, const QWidget* widget) {
  // The device being painted on is asked first, because a grab into an image can have another
  // ratio than the widget's own screen. The result is never below 1.
  if (QPaintEngine* engine = painter.paintEngine())
    if (QPaintDevice* device = engine->paintDevice()) return std::max<qreal>(1, device->devicePixelRatio());
  return std::max<qreal>(1, widget->devicePixelRatioF());
}

constexpr int kCaptionFlags = Qt::TextShowMnemonic;

// The keyboard focus: a dotted 1-pixel frame, every other pixel and the four
// corners inked, as filled pixels so that it stays sharp at any pixel ratio.
void DrawFocusFrame(QPainter& painter, const QRect& r, const QColor& color) {
  if (r.width() < 2 || r.height() < 2) return;
  auto dot = [&](int x, int y) { painter.fillRect(QRect(x, y, 1, 1), color); };
  for (int x = r.left(); x <= r.right(); x += 2) {
    dot(x, r.top());
    dot(x, r.bottom());
  }
  for (int y = r.top(); y <= r.bottom(); y += 2) {
    dot(r.left(), y);
    dot(r.right(), y);
  }
  dot(r.right(), r.top());
  dot(r.left(), r.bottom());
  // The steps of two miss this corner when width and height are both even: a side from 0 to 5 is
  // inked at 0, 2 and 4.
  dot(r.right(), r.bottom());
}

}  // namespace

// ---------------------------------------------------------------------------
// TGlyphList

TGlyphList::TGlyphList(QSize frameSize, qreal devicePixelRatio)
    : FFrameSize(frameSize), FDevicePixelRatio(devicePixelRatio) {}

// Stores a frame and returns its index, which stays valid until Delete is called with it. Freed
// slots are filled before the list grows, and other frames never change their index.
int TGlyphList::Add(QImage frame) {
  // A null image marks a free slot. A null frame stored as it is would look free and be
  // overwritten by the next Add, so a 1 by 1 image stands in for it.
  if (frame.isNull()) frame = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
  ++FCount;
  for (size_t i = 0; i < FImages.size(); ++i)
    if (FImages[i].isNull()) {
      FImages[i] = std::move(frame);
      return static_cast<int>(i);
    }
  FImages.push_back(std::move(frame));
  return static_cast<int>(FImages.size() - 1);
}

// Frees the slot but does not shrink the list, since the indexes held by other glyphs must keep
// pointing at their own frames. An index out of range or already free is ignored, so FCount drops
// once per frame.
void TGlyphList::Delete(int index) {
  if (index < 0 || static_cast<size_t>(index) >= FImages.size() || FImages[static_cast<size_t>(index)].isNull())
    return;
  FImages[static_cast<size_t>(index)] = QImage();
  --FCount;
}

// ---------------------------------------------------------------------------
// TGlyphCache

namespace {
// Made by the first GetList and destroyed when the last list is returned, so it is null while no
// glyph holds a list.
std::unique_ptr<TGlyphCache> GlyphCache;
}

// Lends the list for this size and ratio, making it if there is none, and counts the caller as a
// user. Each call needs one matching ReturnList.
TGlyphList* TGlyphCache::GetList(QSize frameSize, qreal devicePixelRatio) {
  if (!GlyphCache) GlyphCache = std::make_unique<TGlyphCache>();
  for (const auto& list : GlyphCache->FLists)
    if (list->FFrameSize == frameSize && SameRatio(list->FDevicePixelRatio, devicePixelRatio)) {
      ++list->FUsers;
      return list.get();
    }
  GlyphCache->FLists.push_back(std::make_unique<TGlyphList>(frameSize, devicePixelRatio));
  TGlyphList* list = GlyphCache->FLists.back().get();
  list->FUsers = 1;
  return list;
}

// Takes back one use of a list. The pointer is looked up by address before it is used, so a list
// the cache does not hold is ignored.
void TGlyphCache::ReturnList(TGlyphList* list) {
  if (!list || !GlyphCache) return;
  auto& lists = GlyphCache->FLists;
  const auto it = std::find_if(lists.begin(), lists.end(), [list](const auto& p) { return p.get() == list; });
  if (it == lists.end()) return;
  if (--list->FUsers > 0) return;
  // The last user is gone: this destroys the list with its images, and the caller's pointer is
  // dead from here on. TButtonGlyph::ReleaseList clears its own for that reason.
  lists.erase(it);
  if (lists.empty()) GlyphCache.reset();
}

const TGlyphCache* TGlyphCache::Instance() { return GlyphCache.get(); }

// Only looks: the user count does not change, so the result must not be passed to ReturnList.
const TGlyphList* TGlyphCache::FindList(QSize frameSize, qreal devicePixelRatio) const {
  for (const auto& list : FLists)
    if (list->FFrameSize == frameSize && SameRatio(list->FDevicePixelRatio, devicePixelRatio)) return list.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// TButtonGlyph

TButtonGlyph::~TButtonGlyph() { ReleaseList(); }

// The order matters: the frames are deleted while the list surely exists, because ReturnList may
// destroy it. Without the first step, a list shared with other glyphs would keep frames nobody
// uses.
void TButtonGlyph::ReleaseList() {
  Invalidate();
  TGlyphCache::ReturnList(FList);
  FList = nullptr;
}

// Drops the prepared frames but keeps the list, so the next PrepareFrame makes them anew. Needed
// whenever something baked into the frames changes, such as the palette.
void TButtonGlyph::Invalidate() {
  for (int& index : FIndexs) {
    if (FList && index >= 0) FList->Delete(index);
    index = -1;
  }
}

void TButtonGlyph::SetGlyph(const QImage& glyph, const QColor& transparentColor) {
  ReleaseList();
  FOriginal = glyph.isNull() ? QImage() : glyph.convertToFormat(QImage::Format_ARGB32);
  if (!glyph.isNull()) FOriginal.setDevicePixelRatio(glyph.devicePixelRatio());
  // Without a given colour, the bottom left pixel is taken as background. A null picture leaves
  // the colour invalid, which switches off the colour key in MakeFrame.
  if (transparentColor.isValid())
    FTransparentColor = transparentColor;
  else if (!FOriginal.isNull())
    FTransparentColor = FOriginal.pixelColor(0, FOriginal.height() - 1);
  else
    FTransparentColor = QColor();
  const int w = FOriginal.width();
  const int h = FOriginal.height();
  // A width that is a whole multiple of the height is read as a strip of square frames: 32 by 16
  // gives two, up to MaxNumGlyphs. Any other shape keeps the frame count set before.
  if (h > 0 && w % h == 0) SetNumGlyphs(std::min(w / h, MaxNumGlyphs));
}

void TButtonGlyph::SetNumGlyphs(int value) {
  if (value <= 0) return;
  value = std::min(value, MaxNumGlyphs);
  if (value == FNumGlyphs) return;
  // The frames already prepared were cut with the old count, and the frame size changes with it,
  // so the list no longer fits.
  ReleaseList();
  FNumGlyphs = value;
}

// The size of one frame in logical pixels: a 64 by 32 strip of two frames with pixel ratio 2 gives
// 16 by 16. Layout and the cache key both use this size.
QSize TButtonGlyph::FrameSize() const {
  if (FOriginal.isNull()) return QSize(0, 0);
  const qreal ratio = FOriginal.devicePixelRatio();
  const int w = FOriginal.width() / FNumGlyphs;
  return QSize(qRound(w / ratio), qRound(FOriginal.height() / ratio));
}

// The state's number picks the frame in the strip. A state the strip has no frame for shows the
// first one.
int TButtonGlyph::FrameIndex(TFlashState state) const {
  const int n = static_cast<int>(state);
  if (state == fsPressed && FNumGlyphs < 3) return 0;
  return n < FNumGlyphs ? n : 0;
}

// Returns the frame for a state, making it on first use, or null when there is no picture. The
// palette is not part of the lookup: after a palette change Invalidate must run first, or frames
// in the old colours are returned. The pointer leads into the list, so use it before anything adds
// to or deletes from that list.
const QImage* TButtonGlyph::PrepareFrame(TFlashState state, qreal devicePixelRatio, const QPalette& palette) {
  const QSize size = FrameSize();
  if (size.isEmpty()) return nullptr;
  // A window moved to a screen with another pixel ratio needs frames of other pixel sizes, so the
  // old list is given back and the fitting one borrowed.
  if (!FList || FList->FrameSize() != size || !SameRatio(FList->DevicePixelRatio(), devicePixelRatio)) {
    ReleaseList();
    FList = TGlyphCache::GetList(size, devicePixelRatio);
  }
  int& index = FIndexs[static_cast<int>(state)];
  if (index < 0) index = FList->Add(MakeFrame(state, devicePixelRatio, palette));
  return &FList->Image(index);
}

QImage TButtonGlyph::MakeFrame(TFlashState state, qreal devicePixelRatio, const QPalette& palette) const {
  const int frameW = FOriginal.width() / FNumGlyphs;
  const int frameH = FOriginal.height();
  const QImage src = FOriginal.copy(FrameIndex(state) * frameW, 0, frameW, frameH);

  // Background: the transparent colour, or pixels already transparent in the
  // bitmap itself.
  const bool keyed = FTransparentColor.isValid() && FTransparentColor.alpha() == 255;
  const QRgb key = FTransparentColor.rgb() & RGB_MASK;
  // In a keyed picture only fully opaque pixels are compared with the key; half-transparent ones
  // of the same colour are kept as part of the drawing.
  auto background = [&](QRgb p) { return qAlpha(p) == 0 || (keyed && qAlpha(p) == 255 && (p & RGB_MASK) == key); };

  QImage out(frameW, frameH, QImage::Format_ARGB32);
  // The loops below skip background pixels, so whatever they do not write must already be
  // transparent.
  out.fill(Qt::transparent);
  const QRgb white = qRgb(255, 255, 255);
  const QRgb grey = qRgb(128, 128, 128);
  const QRgb light = SysColor(palette, QPalette::Light).rgb();
  const QRgb dark = SysColor(palette, QPalette::Dark).rgb();

  // With a single frame there is no drawn disabled picture, so one is made from its outline; a
  // strip with more frames takes the other branch.
  if (state == fsDisabled && FNumGlyphs == 1) {
    // Engraved: the ink in light one pixel right and down, then in shadow in place.
    const int shift = std::max(1, qRound(FOriginal.devicePixelRatio()));
    // White counts as empty here, so white areas inside the picture vanish from the engraving and
    // only the darker drawing is left.
    auto ink = [&](int x, int y) {
      const QRgb p = src.pixel(x, y);
      return !background(p) && (p & RGB_MASK) != (white & RGB_MASK);
    };
    for (int y = 0; y + shift < frameH; ++y)
      for (int x = 0; x + shift < frameW; ++x)
        if (ink(x, y)) out.setPixel(x + shift, y + shift, light);
    // Runs after the light pass so that the shadow covers the light where the two overlap, leaving
    // light only along the lower right edges.
    for (int y = 0; y < frameH; ++y)
      for (int x = 0; x < frameW; ++x)
        if (ink(x, y)) out.setPixel(x, y, dark);
  } else {
    // A disabled frame from a strip has its pure white and mid-grey replaced by the palette's
    // light and dark colours. The match is exact and for opaque pixels only.
    const bool recolour = state == fsDisabled;
    for (int y = 0; y < frameH; ++y)
      for (int x = 0; x < frameW; ++x) {
        QRgb p = src.pixel(x, y);
        if (background(p)) continue;
        if (recolour && qAlpha(p) == 255) {
          if (p == white)
            p = light;
          else if (p == grey)
            p = dark;
        }
        out.setPixel(x, y, p);
      }
  }

  const QSize logical = FrameSize();
  // The target is computed from the rounded logical size, so that frame and layout agree: 16 by 16
  // at ratio 1.5 becomes 24 by 24 device pixels.
  const QSize target(qRound(logical.width() * devicePixelRatio), qRound(logical.height() * devicePixelRatio));
  QImage frame = ScaleFrame(out.convertToFormat(QImage::Format_ARGB32_Premultiplied), target);
  frame.setDevicePixelRatio(devicePixelRatio);
  return frame;
}

// Computes where picture and caption go within the client rectangle. A margin of -1 centres the
// pair, a spacing of -1 spreads the free room; right to left swaps the left and right layouts
// first.
TGlyphLayout TButtonGlyph::CalcLayout(const QRect& client, QSize glyphSize, QSize textSize, TButtonLayout layout,
                                      int margin, int spacing, bool rightToLeft) {
  if (rightToLeft) {
    if (layout == blGlyphLeft)
      layout = blGlyphRight;
    else if (layout == blGlyphRight)
      layout = blGlyphLeft;
  }
  const QSize clientSize = client.size();
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  QPoint glyphPos;
  QPoint textPos;
  if (horizontal) {
    // The added 1 puts an odd spare pixel before the picture: a 15-pixel picture in 22 pixels
    // starts at 4, not 3.
    glyphPos.setY((clientSize.height() - glyphSize.height() + 1) / 2);
    textPos.setY((clientSize.height() - textSize.height() + 1) / 2);
  } else {
    glyphPos.setX((clientSize.width() - glyphSize.width() + 1) / 2);
    textPos.setX((clientSize.width() - textSize.width() + 1) / 2);
  }

  // With only one of the two present there is nothing to separate. This also replaces a spacing of
  // -1, so a lone picture is centred and not set at a third of the room.
  if (textSize.width() == 0 || glyphSize.width() == 0) spacing = 0;

  const int extent = horizontal ? clientSize.width() : clientSize.height();
  const int glyphExtent = horizontal ? glyphSize.width() : glyphSize.height();
  const int textExtent = horizontal ? textSize.width() : textSize.height();
  if (margin == -1) {
    if (spacing == -1) {
      // Free room in three equal parts: extent 100, picture 16 and caption 40 give 44 / 3 = 14, so
      // the picture is at 14 and the caption at 44.
      margin = (extent - (glyphExtent + textExtent)) / 3;
      spacing = margin;
    } else {
      // The pair is centred with its fixed gap: for 100, 16 and 40 with spacing 4 this is 41 / 2 =
      // 20, so the picture is at 20 and the caption from 40 to 80.
      margin = (extent - (glyphExtent + spacing + textExtent) + 1) / 2;
    }
  } else if (spacing == -1) {
    // The caption is centred in what the picture leaves: 100, 16 and 40 with margin 10 give 34 / 2
    // = 17, so the caption runs from 43 to 83 with 17 left after it.
    spacing = ((extent - (margin + glyphExtent)) - textExtent) / 2;
  }

  switch (layout) {
    case blGlyphLeft:
      glyphPos.setX(margin);
      textPos.setX(glyphPos.x() + glyphSize.width() + spacing);
      break;
    case blGlyphRight:
      glyphPos.setX(extent - margin - glyphSize.width());
      textPos.setX(glyphPos.x() - spacing - textSize.width());
      break;
    case blGlyphTop:
      glyphPos.setY(margin);
      textPos.setY(glyphPos.y() + glyphSize.height() + spacing);
      break;
    case blGlyphBottom:
      glyphPos.setY(extent - margin - glyphSize.height());
      textPos.setY(glyphPos.y() - spacing - textSize.height());
      break;
  }
  // Positions so far count from the corner of the client area; its own offset is added only here.
  return {glyphPos + client.topLeft(), QRect(textPos + client.topLeft(), textSize)};
}

void TButtonGlyph::Draw(QPainter& painter, const QRect& client, const QString& caption, TButtonLayout layout,
                        int margin, int spacing, TFlashState state, bool rightToLeft, const QPalette& palette,
                        qreal devicePixelRatio) {
  const QSize glyphSize = FrameSize();
  QSize textSize(0, 0);
  // Measured with the flags it is drawn with, so that an accelerator's ampersand takes no room.
  if (!caption.isEmpty())
    textSize = painter.fontMetrics().boundingRect(QRect(0, 0, client.width(), 0), kCaptionFlags, caption).size();
  const TGlyphLayout at = CalcLayout(client, glyphSize, textSize, layout, margin, spacing, rightToLeft);

  if (const QImage* frame = PrepareFrame(state, devicePixelRatio, palette))
    painter.drawImage(QRect(at.GlyphPos, glyphSize), *frame);

  if (caption.isEmpty()) return;
  const int flags = Qt::AlignCenter | kCaptionFlags;
  // The disabled caption is engraved like the picture: light one pixel right and down, then dark
  // in place. The order keeps the dark text on top.
  if (state == fsDisabled) {
    painter.setPen(SysColor(palette, QPalette::Light));
    painter.drawText(at.TextRect.translated(1, 1), flags, caption);
    painter.setPen(SysColor(palette, QPalette::Dark));
    painter.drawText(at.TextRect, flags, caption);
  } else {
    painter.setPen(palette.color(QPalette::Active, QPalette::ButtonText));
    painter.drawText(at.TextRect, flags, caption);
  }
}

// ---------------------------------------------------------------------------
// TFlashButton

TFlashButton::TFlashButton(QWidget* parent) : QAbstractButton(parent) {
  // Tab reaches it, a click does not: the mouse leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  // Moves must arrive without a button held too: mouseMoveEvent uses them to notice a pointer
  // whose entry was not taken.
  setMouseTracking(true);
  resize(23, 22);
  SyncEnabledState();
}

TFlashButton::~TFlashButton() = default;

QColor TFlashButton::FieldNormalColor() const {
  // An unset colour is resolved at each call and not stored, so the face follows later palette
  // changes.
  return FFieldNormalColor.isValid() ? FFieldNormalColor : SysColor(palette(), QPalette::Button);
}

void TFlashButton::ColorChanged(QColor& field, const QColor& color) {
  if (field == color) return;
  field = color;
  update();
}

void TFlashButton::SetFieldNormalColor(const QColor& color) { ColorChanged(FFieldNormalColor, color); }
void TFlashButton::SetFieldSelectedColor(const QColor& color) { ColorChanged(FFieldSelectedColor, color); }
void TFlashButton::SetFieldActiveColor(const QColor& color) { ColorChanged(FFieldActiveColor, color); }
void TFlashButton::SetFieldActiveSelected(const QColor& color) { ColorChanged(FFieldActiveSelected, color); }
void TFlashButton::SetBevelSelectedColor(const QColor& color) { ColorChanged(FBevelSelectedColor, color); }
void TFlashButton::SetBevelActiveColor(const QColor& color) { ColorChanged(FBevelActiveColor, color); }

void TFlashButton::GlyphChanged() {
  updateGeometry();
  update();
}

void TFlashButton::SetGlyph(const QImage& glyph, const QColor& transparentColor) {
  FGlyph.SetGlyph(glyph, transparentColor);
  GlyphChanged();
}

void TFlashButton::SetNumGlyphs(int value) {
  const int before = FGlyph.NumGlyphs();
  FGlyph.SetNumGlyphs(value);
  if (FGlyph.NumGlyphs() != before) GlyphChanged();
}

void TFlashButton::SetLayout(TButtonLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  GlyphChanged();
}

void TFlashButton::SetMargin(int value) {
  // -1 is the centring value of CalcLayout; anything lower has no meaning and is refused.
  if (value == FMargin || value < -1) return;
  FMargin = value;
  GlyphChanged();
}

void TFlashButton::SetSpacing(int value) {
  if (value == FSpacing) return;
  FSpacing = value;
  GlyphChanged();
}

void TFlashButton::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  update();
}

void TFlashButton::SetGroupIndex(int value) {
  if (value == FGroupIndex) return;
  FGroupIndex = value;
  // Down means latched in a group; outside any group it cannot hold.
  if (FGroupIndex == 0 && FDown) {
    FDown = false;
    if (FState == fsLatched) SetState(fsUp);
  }
  // A button that joins a group while down makes the one already down there let go, and the group
  // takes over its FAllowAllUp.
  NotifyGroup();
}

void TFlashButton::SetDown(bool value) {
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  // Without FAllowAllUp a latched button cannot be released by itself, only by another button of
  // the group going down, which goes through ButtonPressed.
  if (FDown && !FAllowAllUp) return;
  FDown = value;
  if (value) {
    // A disabled button keeps its disabled look; FDown is remembered, and SyncEnabledState shows
    // it latched once it is enabled again.
    if (FState != fsDisabled) SetState(fsLatched);
    // FDown must be set before this call, because the siblings read it from the sender to decide
    // whether to let go.
    NotifyGroup();
  } else if (FState != fsDisabled) {
    SetState(fsUp);
  }
}

void TFlashButton::SetAllowAllUp(bool value) {
  if (value == FAllowAllUp) return;
  FAllowAllUp = value;
  NotifyGroup();
}

void TFlashButton::SetState(TFlashState state) {
  if (state == FState) return;
  FState = state;
  update();
}

// A latched face is darker with the pointer over it, whatever the state.
void TFlashButton::SetPointerInside(bool inside) {
  if (inside == FPointerInside) return;
  FPointerInside = inside;
  update();
}

// A group is made of the direct TFlashButton children of one parent with the same index, so a
// button without a parent has no group to tell.
void TFlashButton::NotifyGroup() {
  if (FGroupIndex == 0 || !parentWidget()) return;
  const auto siblings = parentWidget()->findChildren<TFlashButton*>(Qt::FindDirectChildrenOnly);
  for (TFlashButton* button : siblings) button->ButtonPressed(FGroupIndex, this);
}

void TFlashButton::ButtonPressed(int groupIndex, TFlashButton* sender) {
  if (groupIndex != FGroupIndex || sender == this) return;
  if (sender->FDown && FDown) {
    // Set directly and not through SetDown, which refuses to release a button while FAllowAllUp is
    // off.
    FDown = false;
    if (FState != fsDisabled) FState = fsUp;
    update();
  }
  // The setting belongs to the whole group, so it is copied from the sender. The setter would
  // notify the group all over again.
  FAllowAllUp = sender->FAllowAllUp;
}

// Brings FState in line with the widget's enabled flag. It does not ask for a repaint, since
// paintEvent calls it too and would keep scheduling itself.
void TFlashButton::SyncEnabledState() {
  if (!isEnabled()) {
    FState = fsDisabled;
    // A press cut short by disabling must not end in a click when the mouse button is let go.
    FPressActive = false;
  } else if (FState == fsDisabled) {
    FState = (FDown && FGroupIndex != 0) ? fsLatched : fsUp;
  }
}

void TFlashButton::PointerEnters() {
  if (FPointerInside || !isEnabled()) return;
  // While another widget holds the mouse the pointer only passes by.
  if (QWidget* grabber = QWidget::mouseGrabber(); grabber && grabber != this) return;
  FPointerInside = true;
  // Only a plain raised face lights up; a latched or pressed one keeps its state, and paintEvent
  // reads FPointerInside for its shade.
  if (FState == fsUp) FState = fsHot;
  update();
}

void TFlashButton::PointerLeaves() {
  // During a press mouseMoveEvent follows the pointer itself, so a leave event is ignored.
  if (!FPointerInside || !isEnabled() || FPressActive) return;
  FPointerInside = false;
  if (FState == fsHot) FState = fsUp;
  update();
}

void TFlashButton::SyncPointerState(const QPoint& globalPos) {
  if (!isEnabled()) return;
  const bool over = isVisible() && QApplication::widgetAt(globalPos) == this;
  // The flag is set to the opposite on purpose: PointerEnters and PointerLeaves return early when
  // it already has their value, and would then not correct FState.
  FPointerInside = !over;
  if (over)
    PointerEnters();
  else
    PointerLeaves();
}

bool TFlashButton::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut) {
    // The caption's accelerator clicks at once; the key is used up either way.
    if (isEnabled() && isVisible() && (!parentWidget() || parentWidget()->isVisible())) emit clicked(false);
    return true;
  }
  return QAbstractButton::event(e);
}

void TFlashButton::enterEvent(QEnterEvent* e) {
  QAbstractButton::enterEvent(e);
  PointerEnters();
}

void TFlashButton::leaveEvent(QEvent* e) {
  QAbstractButton::leaveEvent(e);
  PointerLeaves();
}

namespace {
// Enter on the numeric keypad arrives with the keypad modifier, which must not count as a modified
// key.
bool Plain(const QKeyEvent* e) { return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }
}  // namespace

void TFlashButton::KeyClick() {
  if (!isEnabled()) return;
  // As a release inside does: a grouped button latches or lets go first.
  if (FGroupIndex != 0) SetDown(!FDown);
  emit clicked(false);
}

void TFlashButton::keyPressEvent(QKeyEvent* e) {
  if (Plain(e) && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    // A held key clicks once; its repeats are swallowed by the return below.
    if (!e->isAutoRepeat()) KeyClick();
    return;
  }
  if (Plain(e) && e->key() == Qt::Key_Space) {
    // Space presses now and clicks on its release.
    if (!e->isAutoRepeat() && isEnabled() && !FKeyPressed) {
      FKeyPressed = true;
      update();
    }
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void TFlashButton::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    if (FKeyPressed) {
      // Cleared before the click, because a handler may run a dialog or delete the button; nothing
      // touches the object after KeyClick.
      FKeyPressed = false;
      update();
      KeyClick();
    }
    return;
  }
  QAbstractButton::keyReleaseEvent(e);
}

void TFlashButton::focusInEvent(QFocusEvent* e) {
  QAbstractButton::focusInEvent(e);
  update();
}

void TFlashButton::focusOutEvent(QFocusEvent* e) {
  QAbstractButton::focusOutEvent(e);
  // The release of Space will now go to another widget, so the press is dropped without a click.
  FKeyPressed = false;
  update();
}

void TFlashButton::mousePressEvent(QMouseEvent* e) {
  // A handler of the signal may delete the button. The guarded pointer turns null then, and the
  // function leaves before touching a field.
  const QPointer<TFlashButton> alive(this);
  emit OnMouseDown(e->button(), e->modifiers(), e->position().toPoint());
  if (!alive) return;
  if (e->button() != Qt::LeftButton || !isEnabled()) return;
  // The press itself proves the pointer is over the button.
  SetPointerInside(true);
  // A button that is down keeps its latched face during the press; whether it lets go is decided
  // on release.
  if (!FDown) SetState(fsPressed);
  FPressActive = true;
  emit pressed();
}

void TFlashButton::mouseMoveEvent(QMouseEvent* e) {
  const QPointer<TFlashButton> alive(this);
  emit OnMouseMove(e->modifiers(), e->position().toPoint());
  if (!alive) return;
  if (FPressActive) {
    const bool inside = rect().contains(e->position().toPoint());
    SetPointerInside(inside);
    // Dragging out raises the face and dragging back presses it again, which shows whether letting
    // go now would click.
    SetState(FDown ? fsLatched : (inside ? fsPressed : fsUp));
  } else if (!FPointerInside) {
    SyncPointerState(e->globalPosition().toPoint());
  }
}

void TFlashButton::mouseReleaseEvent(QMouseEvent* e) {
  const QPointer<TFlashButton> alive(this);
  emit OnMouseUp(e->button(), e->modifiers(), e->position().toPoint());
  if (!alive) return;
  // FPressActive is also cleared by disabling and hiding, so a release after either of them does
  // not click.
  if (e->button() != Qt::LeftButton || !FPressActive) return;
  // Cleared before the signals and before SyncPointerState, since PointerLeaves does nothing while
  // a press is active.
  FPressActive = false;
  const bool inside = rect().contains(e->position().toPoint());
  if (FGroupIndex == 0) {
    SetState(fsUp);
    FPointerInside = false;
  } else if (inside) {
    SetDown(!FDown);
  } else {
    // Let go outside: no click, and the face returns to what it showed before the press.
    SetState(FDown ? fsLatched : fsUp);
  }
  update();
  emit released();
  if (!alive) return;
  if (inside) {
    emit clicked(false);
    if (!alive) return;
  }
  // Where the pointer is now: a click handler that ran a modal dialog has
  // seen the pointer move on, and the release position is stale.
  SyncPointerState(QCursor::pos());
}

void TFlashButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // The signal is sent only for a button that is down; an ordinary button treats a double click as
  // two presses.
  if (e->button() == Qt::LeftButton && FDown) {
    const QPointer<TFlashButton> alive(this);
    emit OnDblClick();
    if (!alive) return;
  }
  // The second press of a double click is a press like any other.
  mousePressEvent(e);
}

void TFlashButton::changeEvent(QEvent* e) {
  QAbstractButton::changeEvent(e);
  switch (e->type()) {
    case QEvent::EnabledChange:
      // Must come before SyncPointerState, which can turn only a state that is already fsUp into
      // the hot one.
      SyncEnabledState();
      FGlyph.PrepareFrame(isEnabled() ? fsUp : fsDisabled, devicePixelRatioF(), palette());
      SyncPointerState(QCursor::pos());
      update();
      break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      // Frames hold colours taken from the palette when they were made, so they are thrown away
      // before the new one is prepared.
      FGlyph.Invalidate();
      FGlyph.PrepareFrame(FState, devicePixelRatioF(), palette());
      update();
      break;
    case QEvent::FontChange:
      updateGeometry();
      update();
      break;
    case QEvent::LayoutDirectionChange:
      update();
      break;
    default:
      break;
  }
}

void TFlashButton::hideEvent(QHideEvent* e) {
  QAbstractButton::hideEvent(e);
  // The release may never arrive at a hidden button, so mouse, key and hover are all forgotten
  // here. Otherwise it could come back looking pressed.
  FPressActive = false;
  FKeyPressed = false;
  FPointerInside = false;
  if (FState == fsHot || FState == fsPressed) FState = FDown ? fsLatched : fsUp;
}

void TFlashButton::paintEvent(QPaintEvent*) {
  SyncEnabledState();
  QPainter painter(this);
  const qreal ratio = PaintPixelRatio(painter, this);
  QRect r = rect();
  // Space held down shows the pressed face; the mouse's state is FState alone.
  const TFlashState state = (FKeyPressed && (FState == fsUp || FState == fsHot)) ? fsPressed : FState;
  if (state == fsPressed || state == fsLatched || state == fsHot) {
    if (!FTransparent) {
      QColor bevel = FBevelActiveColor;
      QColor face = FFieldActiveColor;
      // A pressed or latched face has a second colour for when the pointer is over it; the hot
      // state has its own pair of outline and face.
      if (state != fsHot && FPointerInside) {
        face = FFieldActiveSelected;
      } else if (state == fsHot) {
        bevel = FBevelSelectedColor;
        face = FFieldSelectedColor;
      }
      DrawOutline(painter, r, bevel);
      // The one pixel taken on each side keeps a centred picture in place: 16 in a width of 23
      // starts at 4, and in 21 at 3 plus the offset of 1.
      r.adjust(1, 1, -1, -1);
      painter.fillRect(r, face);
    } else {
      // A transparent button fills no face, so the edge alone shows its state: raised when hot,
      // sunken when pressed or latched.
      DrawEdge(painter, r, state != fsHot, palette());
      r.adjust(1, 1, -1, -1);
    }
  } else if (!FTransparent) {
    painter.fillRect(r, FieldNormalColor());
  }
  FGlyph.Draw(painter, r, text(), FLayout, FMargin, FSpacing, state, layoutDirection() == Qt::RightToLeft,
              palette(), ratio);
  if (hasFocus()) DrawFocusFrame(painter, FocusFrameRect(), palette().color(QPalette::Active, QPalette::ButtonText));
}

QRect TFlashButton::FocusFrameRect() const {
  // Inside the 1-pixel outline with a pixel of face between, so it shows on every face.
  return rect().adjusted(2, 2, -2, -2);
}

QSize TFlashButton::CaptionSize(int width) const {
  if (text().isEmpty()) return QSize(0, 0);
  return fontMetrics().boundingRect(QRect(0, 0, width, 0), kCaptionFlags, text()).size();
}

QSize TFlashButton::sizeHint() const {
  // Picture and caption with a little air around them, inside the 1-pixel
  // frame, never smaller than a new button.
  const QSize glyph = FGlyph.FrameSize();
  const QSize caption = CaptionSize(QWIDGETSIZE_MAX / 2);
  const int spacing = (glyph.isEmpty() || caption.isEmpty()) ? 0 : (FSpacing >= 0 ? FSpacing : 4);
  // Room along the layout axis: the margin on both sides, at least 3, plus 2 for the frame. With
  // margin -1, spacing 4, a 16 by 16 picture on the left and a 40 by 15 caption, the hint is 8 +
  // 16 + 4 + 40 = 68 wide and 8 + 16 = 24 high.
  const int along = 2 * std::max(FMargin, 3) + 2;
  const int across = 2 * 3 + 2;
  QSize hint;
  if (FLayout == blGlyphLeft || FLayout == blGlyphRight)
    hint = QSize(along + glyph.width() + spacing + caption.width(), across + std::max(glyph.height(), caption.height()));
  else
    hint = QSize(across + std::max(glyph.width(), caption.width()), along + glyph.height() + spacing + caption.height());
  return hint.expandedTo(QSize(23, 22));
}

// The whole pixel ratio that covers the sharpest screen, at least 2: screens of 1 and 1.25 give 2,
// one of 2.25 gives 3. Screens are asked at each call, so a screen added later changes only later
// results.
qreal FlashPictureRatio() {
  qreal ratio = 2;
  for (const QScreen* screen : QGuiApplication::screens()) ratio = std::max(ratio, screen->devicePixelRatio());
  return std::ceil(ratio);
}
