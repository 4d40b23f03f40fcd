#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

class QPainter;
class QPalette;

// Drawing state of a flat button; the value is also the index of the
// picture frame the state prefers.
enum TFlashState { fsUp = 0, fsDisabled = 1, fsPressed = 2, fsLatched = 3, fsHot = 4 };

// Where the picture stands relative to the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Number of picture frames side by side in a glyph, 1..5.
using TNumGlyphs = int;
inline constexpr TNumGlyphs MaxNumGlyphs = 5;

// Prepared frames of one logical size at one device pixel ratio. Buttons whose
// frames have the same size share a list; each button keeps the indexes of its
// own frames.
class TGlyphList {
 public:
  TGlyphList(QSize frameSize, qreal devicePixelRatio);
  TGlyphList(const TGlyphList&) = delete;
  TGlyphList& operator=(const TGlyphList&) = delete;

  QSize FrameSize() const { return FFrameSize; }
  qreal DevicePixelRatio() const { return FDevicePixelRatio; }
  // Stores a prepared frame and returns its index; freed slots are reused.
  int Add(QImage frame);
  void Delete(int index);
  const QImage& Image(int index) const { return FImages[static_cast<size_t>(index)]; }
  int Count() const { return FCount; }
  int Users() const { return FUsers; }

 private:
  friend class TGlyphCache;
  QSize FFrameSize;
  qreal FDevicePixelRatio;
  std::vector<QImage> FImages;  // a null image marks a free slot
  int FCount = 0;
  int FUsers = 0;
};

// The one cache that hands out glyph lists. It exists only while some list is
// in use: the last ReturnList deletes the list and then the cache itself.
class TGlyphCache {
 public:
  static TGlyphList* GetList(QSize frameSize, qreal devicePixelRatio);
  static void ReturnList(TGlyphList* list);
  // The live cache, or nullptr when no button holds a list.
  static const TGlyphCache* Instance();

  int ListCount() const { return static_cast<int>(FLists.size()); }
  const TGlyphList* FindList(QSize frameSize, qreal devicePixelRatio) const;

 private:
  std::vector<std::unique_ptr<TGlyphList>> FLists;
};

// Where picture and caption go inside the button's face.
struct TGlyphLayout {
  QPoint GlyphPos;
  QRect TextRect;
};

// Owns a button's picture: prepares a frame per drawing state once, lays out
// picture and caption, and draws both.
class TButtonGlyph {
 public:
  TButtonGlyph() = default;
  ~TButtonGlyph();
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  const QImage& Glyph() const { return FOriginal; }
  // Copies the bitmap. Without an explicit transparent colour the bottom-left
  // pixel decides which pixels are background. A bitmap whose width is a whole
  // multiple of its height sets NumGlyphs.
  void SetGlyph(const QImage& glyph, const QColor& transparentColor = QColor());
  QColor TransparentColor() const { return FTransparentColor; }
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int value);
  // One frame in logical pixels; 0 x 0 without a picture.
  QSize FrameSize() const;

  // Drops every prepared frame (the system colours changed).
  void Invalidate();
  // The frame for a state at a device pixel ratio, prepared on first use.
  // nullptr without a picture.
  const QImage* PrepareFrame(TFlashState state, qreal devicePixelRatio, const QPalette& palette);
  // Index of the picture frame (0-based) a state is drawn with.
  int FrameIndex(TFlashState state) const;
  const TGlyphList* List() const { return FList; }

  static TGlyphLayout CalcLayout(const QRect& client, QSize glyphSize, QSize textSize,
                                 TButtonLayout layout, int margin, int spacing, bool rightToLeft);

  void Draw(QPainter& painter, const QRect& client, const QString& caption, TButtonLayout layout,
            int margin, int spacing, TFlashState state, bool rightToLeft, const QPalette& palette,
            qreal devicePixelRatio);

 private:
  QImage MakeFrame(TFlashState state, qreal devicePixelRatio, const QPalette& palette) const;
  void ReleaseList();

  QImage FOriginal;  // ARGB32, as given
  QColor FTransparentColor;
  TNumGlyphs FNumGlyphs = 1;
  TGlyphList* FList = nullptr;
  int FIndexs[MaxNumGlyphs] = {-1, -1, -1, -1, -1};
};

// The flat picture button of the tool bar, the page column and the incomes
// page. The face changes colour under the pointer and while pressed; the
// picture has a frame per drawing state. Buttons of one parent with the same
// non-zero GroupIndex latch like radio buttons. The caption is text(); the
// click is the clicked() signal. Tab gives it the focus, shown by a dotted
// frame; Space or Enter then clicks it.
class TFlashButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QColor FieldNormalColor READ FieldNormalColor WRITE SetFieldNormalColor RESET ResetFieldNormalColor)
  Q_PROPERTY(QColor FieldSelectedColor READ FieldSelectedColor WRITE SetFieldSelectedColor)
  Q_PROPERTY(QColor FieldActiveColor READ FieldActiveColor WRITE SetFieldActiveColor)
  Q_PROPERTY(QColor FieldActiveSelected READ FieldActiveSelected WRITE SetFieldActiveSelected)
  Q_PROPERTY(QColor BevelSelectedColor READ BevelSelectedColor WRITE SetBevelSelectedColor)
  Q_PROPERTY(QColor BevelActiveColor READ BevelActiveColor WRITE SetBevelActiveColor)
  Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
  Q_PROPERTY(TButtonLayout Layout READ Layout WRITE SetLayout)
  Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
  Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
  Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
  Q_PROPERTY(bool Down READ Down WRITE SetDown)
  Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)

 public:
  explicit TFlashButton(QWidget* parent = nullptr);
  ~TFlashButton() override;

  // Without an explicit colour the normal face follows the palette's button colour.
  QColor FieldNormalColor() const;
  void SetFieldNormalColor(const QColor& color);
  void ResetFieldNormalColor() { SetFieldNormalColor(QColor()); }
  QColor FieldSelectedColor() const { return FFieldSelectedColor; }
  void SetFieldSelectedColor(const QColor& color);
  QColor FieldActiveColor() const { return FFieldActiveColor; }
  void SetFieldActiveColor(const QColor& color);
  QColor FieldActiveSelected() const { return FFieldActiveSelected; }
  void SetFieldActiveSelected(const QColor& color);
  QColor BevelSelectedColor() const { return FBevelSelectedColor; }
  void SetBevelSelectedColor(const QColor& color);
  QColor BevelActiveColor() const { return FBevelActiveColor; }
  void SetBevelActiveColor(const QColor& color);

  const QImage& Glyph() const { return FGlyph.Glyph(); }
  void SetGlyph(const QImage& glyph) { SetGlyph(glyph, QColor()); }
  void SetGlyph(const QImage& glyph, const QColor& transparentColor);
  TNumGlyphs NumGlyphs() const { return FGlyph.NumGlyphs(); }
  void SetNumGlyphs(int value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return FMargin; }
  void SetMargin(int value);  // below -1 is ignored
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value);
  bool Down() const { return FDown; }
  void SetDown(bool value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value);

  TFlashState State() const { return FState; }
  const TButtonGlyph& ButtonGlyph() const { return FGlyph; }

  QSize sizeHint() const override;
  // Where the dotted frame of the keyboard focus is drawn.
  QRect FocusFrameRect() const;

 signals:
  void OnDblClick();
  void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
  void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
  void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  // The base class's own pressed flag plays no part here; Down is the latch.
  using QAbstractButton::isDown;
  using QAbstractButton::setDown;

  void PointerEnters();
  void PointerLeaves();
  void SyncPointerState(const QPoint& globalPos);
  void SyncEnabledState();
  void SetState(TFlashState state);
  void SetPointerInside(bool inside);
  void NotifyGroup();
  void KeyClick();
  void ButtonPressed(int groupIndex, TFlashButton* sender);
  void ColorChanged(QColor& field, const QColor& color);
  void GlyphChanged();
  QSize CaptionSize(int width) const;

  TButtonGlyph FGlyph;
  QColor FFieldNormalColor;  // invalid: the palette's button colour
  QColor FFieldSelectedColor{176, 188, 208};
  QColor FFieldActiveColor{208, 212, 216};
  QColor FFieldActiveSelected{132, 146, 181};
  QColor FBevelSelectedColor{8, 36, 102};
  QColor FBevelActiveColor{8, 36, 102};
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  bool FTransparent = false;
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;

  TFlashState FState = fsUp;
  bool FPointerInside = false;
  bool FPressActive = false;
  bool FKeyPressed = false;  // Space is held down on the focused button
};

// The device pixel ratio to draw button pictures for: the highest of the
// screens, and at least 2, so that a window moved to a sharper screen still
// gets whole pixels.
qreal FlashPictureRatio();
