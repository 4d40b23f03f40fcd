/*
 * Drives TFlashButton with synthetic mouse, keyboard and palette events, then checks its state,
 * its signals and the pixels it paints. The fixture owns a host window. Its helpers place a button
 * with a colour-coded picture strip there, move the screen pointer and send matching events.
 * Render paints the button over a sentinel colour, and At and FrameShown read back single pixels
 * to tell face, outline and picture frame apart. Two things are shared beyond one button: the
 * screen pointer, which has to move before the matching event is sent, and the glyph cache, which
 * exists only while some button uses it.
 */
#include "controls/FlashButton.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPalette>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>
#include <gtest/gtest.h>

namespace {

const QColor kBack(128, 128, 0);  // the pictures' background
// Fills the image before the button paints, so a pixel that still has this colour was left
// untouched by the button.
const QColor kSentinel(255, 0, 255);
// One colour per picture frame, so a rendered pixel tells which frame is drawn.
const QColor kFrameColour[5] = {{200, 0, 0}, {0, 160, 0}, {0, 0, 200}, {200, 120, 0}, {0, 180, 180}};

// These four repeat the button's built-in colours, which NewButtonHasTheDesignDefaults checks
// through the getters. The rendering tests never set them on a button, so a changed default has to
// be changed here too.
const QColor kHotFace(176, 188, 208);
const QColor kBevel(8, 36, 102);
const QColor kPressedFace(132, 146, 181);
const QColor kLatchedFace(208, 212, 216);

// Colours are compared as "#rrggbb" text, so a failed check prints a readable value. Alpha is not
// part of the name and so is not compared.
std::string Name(const QColor& c) { return c.name().toStdString(); }
std::string At(const QImage& image, int x, int y) { return Name(image.pixelColor(x, y)); }

// n frames of size x size: a 2-pixel background border around a solid square.
QImage MakeStrip(int frames, int size = 10) {
  // Frame f starts at x = f * size. With size 10 the solid square covers 2 to 7 in each direction,
  // so the second frame has its square at x 12 to 17. At most five frames can be asked for, since
  // kFrameColour holds five entries.
  QImage image(frames * size, size, QImage::Format_RGB32);
  // The border keeps this colour, including the bottom-left pixel that the button takes as its
  // transparent colour when none is given.
  image.fill(kBack);
  for (int f = 0; f < frames; ++f)
    for (int y = 2; y < size - 2; ++y)
      for (int x = 2; x < size - 2; ++x) image.setPixelColor(f * size + x, y, kFrameColour[f]);
  return image;
}

QImage Render(QWidget& widget, qreal ratio = 1) {
  // The image is sized in device pixels: a 30 x 30 button at ratio 2 gives 60 x 60. At reads
  // device pixels as well, so logical (10,10) is then found at (20,20).
  QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(kSentinel);
  // Only what the button paints: a transparent button must show the sentinel.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// A palette whose system colours are easy to tell apart in a rendering.
QPalette TestPalette() {
  // setColor without a colour group sets the role for active, inactive and disabled alike. A
  // disabled button therefore sees the same four colours, and a difference in its rendering comes
  // from how it paints, not from a greyed palette entry.
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Button, QColor(230, 230, 220));
  palette.setColor(QPalette::Light, QColor(250, 245, 240));
  palette.setColor(QPalette::Dark, QColor(90, 80, 70));
  palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
  return palette;
}

// Gives each test a fresh, visible 200 x 200 host window with the pointer parked outside it. The
// static helpers address one button directly and keep the screen pointer and the sent events in
// agreement.
class FlashButtonTest : public ::testing::Test {
 protected:
  FlashButtonTest() {
    // The pointer starts outside the host, so no button is under it by chance.
    Host.setGeometry(300, 300, 200, 200);
    Host.show();
    PointerAt(kAway);
  }

  static constexpr QPoint kAway{5, 5};  // outside the host window

  // A 30 x 30 button whose 10 x 10 picture is centred at (10,10)..(19,19).
  TFlashButton* MakeButton(int frames = 5) {
    // Every button is a child of Host and gets the same rectangle, so several made in one test lie
    // on top of each other. That does no harm to the helpers, because they send their events to
    // the named widget instead of to whatever lies under the pointer.
    auto* button = new TFlashButton(&Host);
    button->setGeometry(20, 20, 30, 30);
    button->SetGlyph(MakeStrip(frames));
    button->setPalette(TestPalette());
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    button->show();
    return button;
  }

  static QPoint Center(QWidget* w) { return w->rect().center(); }

  // The screen pointer, which the button asks for after a release.
  static void PointerTo(QWidget* w, QPoint local) { PointerAt(w->mapToGlobal(local)); }
  static void PointerAt(QPoint global) {
    QCursor::setPos(global);
    // Delivers the events the move itself may cause, so they can't arrive in the middle of a later
    // step.
    QCoreApplication::processEvents();
  }

  static void Enter(TFlashButton* button) {
    const QPoint local = Center(button);
    // The pointer goes first, so that a button asking for its position while handling the event
    // already finds it inside.
    PointerTo(button, local);
    QEnterEvent event(local, local, button->mapToGlobal(local));
    QApplication::sendEvent(button, &event);
  }

  static void Leave(TFlashButton* button) {
    // Moved before the event for the same reason as in Enter: the position and the leave event
    // have to tell the same story.
    PointerAt(kAway);
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(button, &event);
  }

  static void Click(TFlashButton* button) {
    // A release makes the button look for the pointer, so a click without this step would leave it
    // not hot afterwards.
    Enter(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, Center(button));
  }

  // Ends a case: the pointer goes away and a held button is let go there.
  static void ReleaseAway(TFlashButton* button) {
    PointerAt(kAway);
    // With the host at (300,300) and the button at (20,20) inside it, the global point (5,5)
    // becomes local (-315,-315). The release is well outside, so it ends the press without a
    // click.
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(kAway));
  }

  // What a double click delivers: press, release, double click, release.
  static void DoubleClick(TFlashButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, Center(button));
    QTest::mouseDClick(button, Qt::LeftButton, {}, Center(button));
    // The double click event takes the place of the second press, so this release completes a
    // second click. That is why DoubleClickReportedOnlyWhenDown counts two clicks on a plain
    // button.
    QTest::mouseRelease(button, Qt::LeftButton, {}, Center(button));
  }

  // As parent it deletes the buttons a test leaves behind, and with the last of them the glyph
  // cache goes too. It outlives the locals of a test body, so a button held there by a smart
  // pointer is gone before Host is.
  QWidget Host;
};

// The colour of the picture's inner square, i.e. which frame was drawn.
int FrameShown(const QImage& image) {
  // Holds for the geometry of MakeButton at ratio 1: the picture starts at (10,10) and its square
  // covers 12 to 17, so (15,15) lies inside it. Frames are numbered from 1, and 0 means the pixel
  // has none of the five colours.
  const QColor c = image.pixelColor(15, 15);
  for (int f = 0; f < 5; ++f)
    if (c == kFrameColour[f]) return f + 1;
  return 0;
}

TEST_F(FlashButtonTest, NewButtonHasTheDesignDefaults) {
  TFlashButton button;
  EXPECT_EQ(button.size(), QSize(23, 22));
  EXPECT_EQ(button.sizeHint(), QSize(23, 22));
  EXPECT_EQ(button.FieldNormalColor(), button.palette().color(QPalette::Active, QPalette::Button));
  EXPECT_EQ(button.FieldSelectedColor(), QColor(176, 188, 208));
  EXPECT_EQ(button.FieldActiveColor(), QColor(208, 212, 216));
  EXPECT_EQ(button.FieldActiveSelected(), QColor(132, 146, 181));
  EXPECT_EQ(button.BevelSelectedColor(), QColor(8, 36, 102));
  EXPECT_EQ(button.BevelActiveColor(), QColor(8, 36, 102));
  EXPECT_EQ(button.NumGlyphs(), 1);
  EXPECT_EQ(button.Layout(), blGlyphLeft);
  EXPECT_EQ(button.Margin(), -1);
  EXPECT_EQ(button.Spacing(), 4);
  EXPECT_FALSE(button.Transparent());
  EXPECT_EQ(button.GroupIndex(), 0);
  EXPECT_FALSE(button.Down());
  EXPECT_FALSE(button.AllowAllUp());
  EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
  // The normal face follows the palette until a colour is set.
  QPalette palette = button.palette();
  palette.setColor(QPalette::Button, QColor(1, 2, 3));
  button.setPalette(palette);
  EXPECT_EQ(button.FieldNormalColor(), QColor(1, 2, 3));
  // From here the explicit colour wins: the palette set next has (230,230,220) for Button, yet the
  // face stays (9,9,9).
  button.SetFieldNormalColor(QColor(9, 9, 9));
  button.setPalette(TestPalette());
  EXPECT_EQ(button.FieldNormalColor(), QColor(9, 9, 9));
}

// One row of the state table: drive brings a fresh button into a situation, and the other fields
// say what State() and the rendered pixels must show then.
struct FaceCase {
  const char* name;
  // A std::function instead of a plain function pointer, because some rows capture the point
  // outside the button.
  std::function<void(TFlashButton*)> drive;
  TFlashState state;
  std::optional<QColor> bevel;  // none: no outline, the face reaches the edge
  QColor face;                  // invalid: the normal face
  int frame;
};

TEST_F(FlashButtonTest, FaceFrameAndPictureFollowTheState) {
  // In button coordinates: x runs from 0 to 29, so 45 is beyond the right edge while y 15 stays
  // level with the middle.
  const QPoint outside(45, 15);
  const FaceCase cases[] = {
      {"normal", [](TFlashButton*) {}, fsUp, std::nullopt, QColor(), 1},
      {"pointer over", [](TFlashButton* b) { Enter(b); }, fsHot, kBevel, kHotFace, 5},
      {"pointer over and gone", [](TFlashButton* b) { Enter(b); Leave(b); }, fsUp, std::nullopt, QColor(), 1},
      {"pressed",
       [](TFlashButton* b) {
         Enter(b);
         QTest::mousePress(b, Qt::LeftButton, {}, Center(b));
       },
       fsPressed, kBevel, kPressedFace, 3},
      {"pressed and dragged out",
       [&](TFlashButton* b) {
         Enter(b);
         QTest::mousePress(b, Qt::LeftButton, {}, Center(b));
         QTest::mouseMove(b, outside);
         Leave(b);  // ignored while the press lasts
       },
       fsUp, std::nullopt, QColor(), 1},
      {"pressed, dragged out and back",
       [&](TFlashButton* b) {
         Enter(b);
         QTest::mousePress(b, Qt::LeftButton, {}, Center(b));
         QTest::mouseMove(b, outside);
         QTest::mouseMove(b, Center(b));
       },
       fsPressed, kBevel, kPressedFace, 3},
      {"latched, pointer elsewhere",
       [](TFlashButton* b) {
         // The group has to come first, because SetDown has no effect on a button with group index
         // 0.
         b->SetGroupIndex(1);
         b->SetDown(true);
       },
       fsLatched, kBevel, kLatchedFace, 4},
      {"latched, pointer over",
       [](TFlashButton* b) {
         b->SetGroupIndex(1);
         b->SetDown(true);
         // The pointer changes only the face, from kLatchedFace to kPressedFace. State and picture
         // frame stay those of a latched button, so the face can't be derived from State() alone.
         Enter(b);
       },
       fsLatched, kBevel, kPressedFace, 4},
      {"latched, pressed and dragged out",
       [&](TFlashButton* b) {
         b->SetGroupIndex(1);
         b->SetDown(true);
         Enter(b);
         QTest::mousePress(b, Qt::LeftButton, {}, Center(b));
         PointerTo(b, outside);
         // The mouse button is still held here, but with the pointer outside the face falls back
         // to kLatchedFace, just as if nothing were pressed.
         QTest::mouseMove(b, outside);
       },
       fsLatched, kBevel, kLatchedFace, 4},
      {"disabled", [](TFlashButton* b) { b->setEnabled(false); }, fsDisabled, std::nullopt, QColor(), 2},
      {"disabled while pointer over",
       [](TFlashButton* b) {
         Enter(b);
         // Disabling has to drop the hot look at once, without waiting for a leave event.
         b->setEnabled(false);
       },
       fsDisabled, std::nullopt, QColor(), 2},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashButton* button = MakeButton();
    c.drive(button);
    // Painted and checked while the mouse button may still be held, since ReleaseAway at the end
    // of the round finishes the pressed state.
    const QImage image = Render(*button);
    EXPECT_EQ(button->State(), c.state);
    const QColor face = c.face.isValid() ? c.face : button->FieldNormalColor();
    const QColor edge = c.bevel.value_or(face);
    // Two opposite corners and the middle of all four sides, on the outermost pixels 0 and 29. The
    // outline is one pixel wide, so (1,1) further down must already show the face.
    for (const QPoint p : {QPoint(0, 0), QPoint(29, 29), QPoint(0, 15), QPoint(29, 15), QPoint(15, 0), QPoint(15, 29)})
      EXPECT_EQ(At(image, p.x(), p.y()), Name(edge)) << p.x() << "," << p.y();
    EXPECT_EQ(At(image, 1, 1), Name(face));
    EXPECT_EQ(At(image, 3, 26), Name(face));
    // The picture's background lets the face show through.
    EXPECT_EQ(At(image, 10, 10), Name(face));
    EXPECT_EQ(FrameShown(image), c.frame);
    ReleaseAway(button);
    delete button;
  }
}

// Pressed asks for frame 3, latched for 4, hot for 5 and disabled for 2. When the strip is too
// short for the frame asked for, frame 1 is drawn: four frames have no fifth, so hot shows 1,
// while three frames are enough for pressed to show 3.
TEST_F(FlashButtonTest, FrameChosenPerStateAndFrameCount) {
  struct Case {
    int frames;
    TFlashState state;
    int frame;
  } const cases[] = {
      {5, fsUp, 1},      {5, fsHot, 5},      {4, fsHot, 1},      {5, fsPressed, 3},  {3, fsPressed, 3},
      {2, fsPressed, 1}, {1, fsPressed, 1},  {4, fsLatched, 4},  {3, fsLatched, 1},  {2, fsDisabled, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, state " + std::to_string(c.state));
    TFlashButton* button = MakeButton(c.frames);
    // SetGlyph works the count out from the bitmap, as with 40 x 10 giving 4. If that failed, the
    // frame checks below would mean nothing, hence the assertion.
    ASSERT_EQ(button->NumGlyphs(), c.frames);
    switch (c.state) {
      case fsHot:
        Enter(button);
        break;
      case fsPressed:
        Enter(button);
        QTest::mousePress(button, Qt::LeftButton, {}, Center(button));
        break;
      case fsLatched:
        button->SetGroupIndex(1);
        button->SetDown(true);
        break;
      case fsDisabled:
        button->setEnabled(false);
        break;
      // Covers fsUp, the state a new button is in without any event.
      default:
        break;
    }
    const QImage image = Render(*button);
    ASSERT_EQ(button->State(), c.state);
    EXPECT_EQ(FrameShown(image), c.frame);
    ReleaseAway(button);
    delete button;
  }
}

// In a prepared disabled frame white becomes the palette's Light, mid grey becomes Dark, and other
// colours stay as they are. The strip is painted with one area for each of these outcomes.
TEST_F(FlashButtonTest, DisabledFrameIsRecolouredToTheSystemColours) {
  // Frame 2: white top half, grey bottom half, a red dot, on the background.
  QImage strip = MakeStrip(2);
  // Frame 2 begins at x 10, so its square spans x 12 to 17. Rows 2 to 4 turn white and rows 5 to 7
  // grey.
  for (int y = 2; y < 8; ++y)
    for (int x = 12; x < 18; ++x) strip.setPixelColor(x, y, y < 5 ? QColor(255, 255, 255) : QColor(128, 128, 128));
  strip.setPixelColor(17, 7, QColor(255, 0, 0));
  TFlashButton* button = MakeButton();
  button->SetGlyph(strip);
  button->setEnabled(false);

  QImage image = Render(*button);
  const QPalette palette = TestPalette();
  // The picture sits at (10,10) in the button, so (12,12) is pixel (2,2) of the frame, in the
  // white half, and (12,17) is pixel (2,7), in the grey half. The red dot, pixel (7,7), appears at
  // (17,17) unchanged.
  EXPECT_EQ(At(image, 12, 12), Name(palette.color(QPalette::Light)));
  EXPECT_EQ(At(image, 12, 17), Name(palette.color(QPalette::Dark)));
  EXPECT_EQ(At(image, 17, 17), "#ff0000");
  EXPECT_EQ(At(image, 10, 10), Name(button->FieldNormalColor()));

  // New system colours throw away the prepared frame.
  QPalette other = palette;
  other.setColor(QPalette::Light, QColor(255, 255, 200));
  other.setColor(QPalette::Dark, QColor(60, 0, 0));
  button->setPalette(other);
  image = Render(*button);
  EXPECT_EQ(At(image, 12, 12), "#ffffc8");
  EXPECT_EQ(At(image, 12, 17), "#3c0000");
}

// With no disabled frame in the bitmap, the button makes one from the dark pixels: a Light copy
// shifted one pixel right and down, and a Dark copy over it at the original place.
TEST_F(FlashButtonTest, DisabledSingleFrameIsEmbossed) {
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(kBack);
  for (int y = 4; y < 6; ++y)
    for (int x = 4; x < 6; ++x) picture.setPixelColor(x, y, Qt::black);
  picture.setPixelColor(1, 7, Qt::white);  // white is never ink
  TFlashButton* button = MakeButton();
  button->SetGlyph(picture);
  ASSERT_EQ(button->NumGlyphs(), 1);
  button->setEnabled(false);

  const QImage image = Render(*button);
  const QPalette palette = TestPalette();
  const std::string light = Name(palette.color(QPalette::Light));
  const std::string dark = Name(palette.color(QPalette::Dark));
  const std::string face = Name(button->FieldNormalColor());
  // The picture sits at (10,10).
  EXPECT_EQ(At(image, 14, 14), dark);
  EXPECT_EQ(At(image, 15, 15), dark);  // shadow drawn over the highlight
  EXPECT_EQ(At(image, 16, 16), light);
  EXPECT_EQ(At(image, 16, 15), light);
  EXPECT_EQ(At(image, 15, 16), light);
  // One pixel up and to the left of the block: the highlight is shifted in one direction only.
  EXPECT_EQ(At(image, 13, 13), face);
  // The white pixel at (1,7) would be drawn at (11,17) and its highlight at (12,18). Both must
  // show the face, which proves it left no trace.
  EXPECT_EQ(At(image, 11, 17), face);
  EXPECT_EQ(At(image, 12, 18), face);
}

TEST_F(FlashButtonTest, DisabledCaptionIsEngraved) {
  auto* button = new TFlashButton(&Host);
  button->setGeometry(0, 0, 80, 30);
  button->setPalette(TestPalette());
  button->setText("WWW");
  QFont font = button->font();
  // The checks look for pixels of the exact text colour. Large bold strokes contain fully covered
  // pixels, whereas thin antialiased ones may consist of blends alone.
  font.setPixelSize(18);
  font.setBold(true);
  button->setFont(font);
  const QPalette palette = TestPalette();

  auto colours = [&] {
    const QImage image = Render(*button);
    // Collects the distinct colours in the image with alpha forced to opaque, because
    // QColor::rgb() in the checks below returns opaque values too.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y) | 0xff000000);
    return seen;
  };
  const QSet<QRgb> enabled = colours();
  EXPECT_TRUE(enabled.contains(palette.color(QPalette::ButtonText).rgb()));
  button->setEnabled(false);
  const QSet<QRgb> disabled = colours();
  EXPECT_TRUE(disabled.contains(palette.color(QPalette::Light).rgb()));
  EXPECT_TRUE(disabled.contains(palette.color(QPalette::Dark).rgb()));
  // ButtonText is black in the disabled colour group as well, so a caption drawn in the ordinary
  // way would be caught here.
  EXPECT_FALSE(disabled.contains(palette.color(QPalette::ButtonText).rgb()));
}

// Plays short mouse scripts against a button and counts the clicks. What decides is where the left
// button is released, not whether a move was reported before: a release outside without a move
// gives no click either.
TEST_F(FlashButtonTest, ClickOnlyWhenReleasedInside) {
  enum Kind { Press, Move, Release, PressRight, ReleaseRight };
  struct Step {
    Kind kind;
    QPoint at;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int clicks;
    TFlashState after;
    // The defaults let rows for ungrouped buttons leave out the last two values.
    int groupIndex = 0;
    bool down = false;
  };
  // The button covers 0 to 29 both ways, so corner is the last pixel inside and below is the first
  // row outside.
  const QPoint in(15, 15), out(60, 15), below(15, 30), corner(29, 29);
  const Case cases[] = {
      {"press and release", {{Press, in}, {Release, in}}, 1, fsHot},
      {"release on the last pixel", {{Press, in}, {Release, corner}}, 1, fsHot},
      {"dragged out", {{Press, in}, {Move, out}, {Release, out}}, 0, fsUp},
      {"released just below", {{Press, in}, {Move, below}, {Release, below}}, 0, fsUp},
      {"released outside without a move", {{Press, in}, {Release, out}}, 0, fsUp},
      {"dragged out and back", {{Press, in}, {Move, out}, {Move, in}, {Release, in}}, 1, fsHot},
      {"right button", {{PressRight, in}, {ReleaseRight, in}}, 0, fsHot},
      {"twice", {{Press, in}, {Release, in}, {Press, in}, {Release, in}}, 2, fsHot},
      {"grouped: press and release latches", {{Press, in}, {Release, in}}, 1, fsLatched, 1, true},
      {"grouped: released outside without a move", {{Press, in}, {Release, out}}, 0, fsUp, 1, false},
      {"grouped: dragged out", {{Press, in}, {Move, out}, {Release, out}}, 0, fsUp, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashButton* button = MakeButton();
    button->SetGroupIndex(c.groupIndex);
    // The spies are attached before any event is sent, so they see every click and press of the
    // script.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QSignalSpy downs(button, &TFlashButton::OnMouseDown);
    Enter(button);
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Press: QTest::mousePress(button, Qt::LeftButton, {}, s.at); break;
        case Move:
          PointerTo(button, s.at);
          QTest::mouseMove(button, s.at);
          break;
        case Release:
          // The button looks at the real pointer after a release, so the pointer has to be there
          // already. In the row without a move this is the only thing that takes it outside, and
          // no move event reports it.
          PointerTo(button, s.at);
          QTest::mouseRelease(button, Qt::LeftButton, {}, s.at);
          break;
        case PressRight: QTest::mousePress(button, Qt::RightButton, {}, s.at); break;
        case ReleaseRight: QTest::mouseRelease(button, Qt::RightButton, {}, s.at); break;
      }
    }
    EXPECT_EQ(clicks.count(), c.clicks);
    // Each script begins with a press, and OnMouseDown is expected for the right button too,
    // although that never clicks.
    EXPECT_GE(downs.count(), 1);
    if (c.after == fsUp) Leave(button);  // the pointer really has gone
    EXPECT_EQ(button->State(), c.after);
    EXPECT_EQ(button->Down(), c.down);
    delete button;
  }
}

// The same road through the window system: Qt's own enter and leave events
// and its mouse grab while the button is held.
TEST_F(FlashButtonTest, PointerThroughTheWindowSystem) {
  TFlashButton* button = MakeButton();
  // A widget has a window handle only once its native window exists; showing Host in the fixture
  // has created it.
  QWindow* window = Host.windowHandle();
  ASSERT_NE(window, nullptr);
  QSignalSpy clicks(button, &QAbstractButton::clicked);
  // The point (35,35) in the host is (15,15) in the button.
  const QPoint in(35, 35), away(150, 150);  // host coordinates; the button is 20..49
  // The screen pointer moves with the events, as it does on a real screen.
  auto moveTo = [&](QPoint p) {
    PointerTo(&Host, p);
    QTest::mouseMove(window, p);
  };

  // Starting away from the button makes the following move a real crossing of its edge, which is
  // what lets Qt produce an enter event.
  moveTo(away);
  moveTo(in);
  EXPECT_EQ(button->State(), fsHot);
  QTest::mousePress(window, Qt::LeftButton, {}, in);
  EXPECT_EQ(button->State(), fsPressed);
  // The button still holds the mouse grab, so it receives this move although the pointer is over
  // another part of the host, and must stop looking pressed.
  moveTo(away);
  EXPECT_EQ(button->State(), fsUp);
  QTest::mouseRelease(window, Qt::LeftButton, {}, away);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(button->State(), fsUp);

  moveTo(in);
  EXPECT_EQ(button->State(), fsHot);
  QTest::mouseClick(window, Qt::LeftButton, {}, in);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(button->State(), fsHot);
  moveTo(away);
  EXPECT_EQ(button->State(), fsUp);
}

// A click handler that runs a dialog: the pointer moves on while it is open,
// and the button must not stay lit where the click happened.
TEST_F(FlashButtonTest, ButtonFollowsThePointerAfterAModalClickHandler) {
  struct Case {
    const char* name;
    int groupIndex;
    TFlashState after;
    QColor face;
  } const cases[] = {
      {"plain", 0, fsUp, QColor()},
      {"grouped, latched by the click", 1, fsLatched, kLatchedFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashButton* button = MakeButton();
    button->SetGroupIndex(c.groupIndex);
    QObject::connect(button, &QAbstractButton::clicked, button, [&] {
      // Started before exec(), which returns only when the dialog has closed. The timer fires
      // inside the dialog's own event loop, takes the pointer away and closes the dialog, so the
      // click handler can finish.
      QTimer::singleShot(0, [] {
        PointerAt(kAway);
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
      });
      QDialog dialog(&Host);
      dialog.exec();
    });
    Click(button);
    EXPECT_EQ(button->State(), c.after);
    const QColor face = c.face.isValid() ? c.face : button->FieldNormalColor();
    // The point (15,3) is inside the outline and above the picture, so it shows the plain face.
    // The latched button must show kLatchedFace here, since kPressedFace would mean it still
    // believes the pointer is over it.
    EXPECT_EQ(At(Render(*button), 15, 3), Name(face));
    delete button;
  }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int Take() {
    // A widget's update() only queues a repaint. Running the event loop first turns queued
    // repaints into paint events, so they are in the count that is returned and reset.
    QCoreApplication::processEvents();
    return std::exchange(FCount, 0);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++FCount;
    // Returning false passes the event on, so the widget still paints as usual.
    return false;
  }

 private:
  int FCount = 0;
};

// A latched button keeps its state while held, but its face still follows
// the pointer, so each crossing of the edge must reach the screen.
TEST_F(FlashButtonTest, HeldLatchedButtonRepaintsWhenThePointerCrossesItsEdge) {
  TFlashButton* button = MakeButton();
  button->SetGroupIndex(1);
  button->SetDown(true);
  Enter(button);
  QTest::mousePress(button, Qt::LeftButton, {}, Center(button));
  PaintCounter paints(button);
  // Discards the paints caused by latching, entering and pressing, so they aren't taken for a
  // reaction to the first crossing.
  paints.Take();
  const struct {
    QPoint at;
    QColor face;
  } steps[] = {{{45, 15}, kLatchedFace}, {{15, 15}, kPressedFace}};
  for (const auto& step : steps) {
    PointerTo(button, step.at);
    QTest::mouseMove(button, step.at);
    EXPECT_GE(paints.Take(), 1) << step.at.x();
    EXPECT_EQ(button->State(), fsLatched);
    EXPECT_EQ(At(Render(*button), 15, 3), Name(step.face));
  }
  ReleaseAway(button);
}

TEST_F(FlashButtonTest, ClickHandlerMayDeleteTheButton) {
  QPointer<TFlashButton> button = MakeButton();
  // The slot runs while the button is still handling its mouse release, so code that follows the
  // signal there must not touch the button without checking that it is alive. QPointer becomes
  // null by itself when the object is destroyed.
  QObject::connect(button, &QAbstractButton::clicked, button, [&] { delete button.data(); });
  Click(button);
  EXPECT_TRUE(button.isNull());
}

// A plain button turns a double click into two clicks and reports no OnDblClick. In a group the
// first click latches the button, so it is down when the double click arrives and reports it; the
// second click then leaves it down, as AllowAllUp is off.
TEST_F(FlashButtonTest, DoubleClickReportedOnlyWhenDown) {
  TFlashButton* plain = MakeButton();
  QSignalSpy plainDouble(plain, &TFlashButton::OnDblClick);
  QSignalSpy plainClicks(plain, &QAbstractButton::clicked);
  Enter(plain);
  DoubleClick(plain);
  EXPECT_EQ(plainDouble.count(), 0);
  EXPECT_EQ(plainClicks.count(), 2);

  TFlashButton* grouped = MakeButton();
  grouped->SetGroupIndex(1);
  QSignalSpy groupedDouble(grouped, &TFlashButton::OnDblClick);
  Enter(grouped);
  DoubleClick(grouped);
  EXPECT_TRUE(grouped->Down());
  EXPECT_EQ(groupedDouble.count(), 1);
}

TEST_F(FlashButtonTest, NumGlyphsFromTheBitmap) {
  // The count follows from width divided by height when that is whole, with 5 as the limit: 110/22
  // gives 5, and 132/22 gives 6, cut to 5 frames of 132/5 = 26 pixels. A width of 50 is no
  // multiple of 22, so the earlier count stays, and 3 frames are 16 wide. An empty bitmap keeps
  // the count as well, with a frame width of 0.
  struct Case {
    QSize bitmap;
    int before;
    int after;
    int frameWidth;
  } const cases[] = {
      {{110, 22}, 1, 5, 22}, {{132, 22}, 1, 5, 26}, {{50, 22}, 1, 1, 50}, {{50, 22}, 3, 3, 16},
      {{44, 22}, 5, 2, 22},  {{22, 22}, 4, 1, 22},  {{0, 0}, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitmap.width()) + "x" + std::to_string(c.bitmap.height()));
    TFlashButton button;
    button.SetNumGlyphs(c.before);
    QImage bitmap;
    // For the 0 x 0 row the image stays null, so SetGlyph is called with no picture at all.
    if (!c.bitmap.isEmpty()) {
      bitmap = QImage(c.bitmap, QImage::Format_RGB32);
      bitmap.fill(kBack);
    }
    button.SetGlyph(bitmap);
    EXPECT_EQ(button.NumGlyphs(), c.after);
    EXPECT_EQ(button.ButtonGlyph().FrameSize().width(), c.frameWidth);
  }

  TFlashButton button;
  // Too large a number is cut to 5, while zero and negative numbers leave the count as it was.
  button.SetNumGlyphs(7);
  EXPECT_EQ(button.NumGlyphs(), 5);
  button.SetNumGlyphs(0);
  EXPECT_EQ(button.NumGlyphs(), 5);
  button.SetNumGlyphs(-2);
  EXPECT_EQ(button.NumGlyphs(), 5);
  button.SetNumGlyphs(2);
  EXPECT_EQ(button.NumGlyphs(), 2);
}

TEST_F(FlashButtonTest, TransparentColourComesFromTheBottomLeftPixelUnlessGiven) {
  QImage strip = MakeStrip(5);
  // Now the corner pixel differs from the olive border around it, so the two possible sources of
  // the transparent colour can be told apart.
  strip.setPixelColor(0, 9, QColor(1, 2, 3));  // the bottom-left pixel decides
  TFlashButton* button = MakeButton();
  button->SetGlyph(strip);
  EXPECT_EQ(button->ButtonGlyph().TransparentColor(), QColor(1, 2, 3));
  // The olive background is now part of the picture.
  EXPECT_EQ(At(Render(*button), 11, 11), Name(kBack));

  // The corner pixel is still (1,2,3), but a colour passed in takes precedence. Point (11,11) is
  // pixel (1,1) of the frame, part of the border, and so changes from olive to the face.
  button->SetGlyph(strip, kBack);
  EXPECT_EQ(At(Render(*button), 11, 11), Name(button->FieldNormalColor()));
}

// Runs the same clicks with and without AllowAllUp. A group holds at most one button down; the
// flag only decides whether the button that is down may be released without another taking its
// place.
TEST_F(FlashButtonTest, GroupLatchesOneButtonAtATime) {
  for (bool allowAllUp : {false, true}) {
    SCOPED_TRACE(allowAllUp ? "AllowAllUp" : "no AllowAllUp");
    TFlashButton* a = MakeButton();
    TFlashButton* b = MakeButton();
    TFlashButton* other = MakeButton();
    for (TFlashButton* x : {a, b}) x->SetGroupIndex(1);
    other->SetGroupIndex(2);
    // A bystander in group 2, which must stay down whatever happens in group 1.
    other->SetDown(true);
    // One button's AllowAllUp becomes the whole group's.
    a->SetAllowAllUp(allowAllUp);
    EXPECT_EQ(b->AllowAllUp(), allowAllUp);
    EXPECT_FALSE(other->AllowAllUp());

    Click(a);
    EXPECT_TRUE(a->Down());
    Click(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(a->State(), fsUp);
    EXPECT_TRUE(other->Down());

    // Clicking the latched button again releases it only when all may be up.
    Click(b);
    EXPECT_EQ(b->Down(), !allowAllUp);
    EXPECT_FALSE(a->Down());

    // Setting Down obeys the same rule.
    a->SetDown(true);
    EXPECT_FALSE(b->Down());
    // Without AllowAllUp this request is refused, because a is the group's only button that is
    // down.
    a->SetDown(false);
    EXPECT_EQ(a->Down(), !allowAllUp);
    // The next round uses the same group numbers under the same host, so buttons left over would
    // become members of its groups.
    delete a;
    delete b;
    delete other;
  }
}

TEST_F(FlashButtonTest, GroupIsPerParent) {
  // Being a local with Host as parent, it is destroyed first and removes itself from Host's
  // children, so it isn't deleted twice.
  QWidget otherParent(&Host);
  auto* a = MakeButton();
  auto* b = new TFlashButton(&otherParent);
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  a->SetDown(true);
  b->SetDown(true);
  EXPECT_TRUE(a->Down());
  EXPECT_TRUE(b->Down());
  // Joining a group whose member is down releases that member.
  auto* c = MakeButton();
  c->SetGroupIndex(3);
  c->SetDown(true);
  // The newcomer brings its own latch along: c stays down and the member that was down before, a,
  // gives way.
  c->SetGroupIndex(1);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(c->Down());
}

TEST_F(FlashButtonTest, DownIgnoredOutsideAGroup) {
  TFlashButton* button = MakeButton();
  button->SetDown(true);
  EXPECT_FALSE(button->Down());
  EXPECT_EQ(button->State(), fsUp);
  EXPECT_EQ(FrameShown(Render(*button)), 1);
  Click(button);
  EXPECT_FALSE(button->Down());

  // Leaving its group releases a latched button.
  button->SetGroupIndex(4);
  button->SetDown(true);
  ASSERT_TRUE(button->Down());
  button->SetGroupIndex(0);
  EXPECT_FALSE(button->Down());
  // Click left the pointer over the button, so it need not be fsUp now; the check only asks that
  // the latch is gone.
  EXPECT_NE(button->State(), fsLatched);
}

TEST_F(FlashButtonTest, ReEnabledButtonReturnsToItsLatch) {
  TFlashButton* button = MakeButton();
  button->SetGroupIndex(1);
  button->SetDown(true);
  // Disabling hides the latch behind fsDisabled but doesn't clear it, so enabling the button again
  // shows frame 4 without a new SetDown.
  button->setEnabled(false);
  EXPECT_EQ(button->State(), fsDisabled);
  QSignalSpy clicks(button, &QAbstractButton::clicked);
  QTest::mouseClick(button, Qt::LeftButton, {}, Center(button));
  EXPECT_EQ(clicks.count(), 0);
  button->setEnabled(true);
  EXPECT_EQ(button->State(), fsLatched);
  EXPECT_EQ(FrameShown(Render(*button)), 4);
}

// QAbstractButton by itself answers a shortcut with an animated click, whose signal comes after a
// delay. Here the count is read right after the key, so the click has to be sent immediately.
TEST_F(FlashButtonTest, CaptionAcceleratorClicksAtOnce) {
  TFlashButton* button = MakeButton();
  button->setText("&Open");
  QSignalSpy clicks(button, &QAbstractButton::clicked);
  Host.activateWindow();
  // Window shortcuts work only while their window is active, and the ampersand in the caption
  // makes Alt+O such a shortcut. The keys go to the host, not to the button, so the press has to
  // travel through Qt's shortcut handling.
  QApplication::setActiveWindow(&Host);
  ASSERT_TRUE(Host.isActiveWindow());
  QTest::keyClick(&Host, Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
  button->setEnabled(false);
  QTest::keyClick(&Host, Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
}

// Instead of face and outline colours, a transparent button shows depth with the palette's Light
// and Dark. Untouched it has no edge at all, hot it is light at the top left and dark at the
// bottom right, and pressed the two are swapped. The sentinel must remain visible everywhere
// between edge and picture.
TEST_F(FlashButtonTest, TransparentButtonDrawsEdgesOnly) {
  TFlashButton* button = MakeButton();
  button->SetTransparent(true);
  const std::string light = Name(TestPalette().color(QPalette::Light));
  const std::string dark = Name(TestPalette().color(QPalette::Dark));

  QImage image = Render(*button);
  EXPECT_EQ(At(image, 0, 0), Name(kSentinel));
  EXPECT_EQ(At(image, 5, 5), Name(kSentinel));
  EXPECT_EQ(At(image, 10, 10), Name(kSentinel));  // picture background too
  EXPECT_EQ(FrameShown(image), 1);

  Enter(button);  // raised
  image = Render(*button);
  EXPECT_EQ(At(image, 0, 0), light);
  EXPECT_EQ(At(image, 29, 29), dark);
  EXPECT_EQ(At(image, 5, 5), Name(kSentinel));
  EXPECT_EQ(FrameShown(image), 5);

  QTest::mousePress(button, Qt::LeftButton, {}, Center(button));  // sunken
  image = Render(*button);
  EXPECT_EQ(At(image, 0, 0), dark);
  EXPECT_EQ(At(image, 29, 29), light);
  EXPECT_EQ(FrameShown(image), 3);
  QTest::mouseRelease(button, Qt::LeftButton, {}, Center(button));
}

TEST_F(FlashButtonTest, GlyphCacheIsSharedBySameSizedFramesAndFreedWithTheLastUser) {
  // The cache must not exist yet, or the counts below would include the frames of other buttons.
  // This holds only if every earlier button has been destroyed.
  ASSERT_EQ(TGlyphCache::Instance(), nullptr);
  auto a = std::unique_ptr<TFlashButton>(MakeButton());
  auto b = std::unique_ptr<TFlashButton>(MakeButton());
  auto c = std::unique_ptr<TFlashButton>(new TFlashButton(&Host));
  // A 60 x 12 strip gives frames of 12 x 12, which need a list of their own beside the 10 x 10
  // list that a and b share.
  c->SetGlyph(MakeStrip(5, 12));
  for (TFlashButton* x : {a.get(), b.get(), c.get()}) {
    Enter(x);
    Render(*x);
  }
  const TGlyphCache* cache = TGlyphCache::Instance();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->ListCount(), 2);
  const TGlyphList* list = a->ButtonGlyph().List();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(b->ButtonGlyph().List(), list);
  EXPECT_NE(c->ButtonGlyph().List(), list);
  EXPECT_EQ(list->FrameSize(), QSize(10, 10));
  EXPECT_EQ(list->Users(), 2);
  // Each button's normal frame (prepared when its palette was set) and hot
  // frame, each prepared once however often it is painted.
  EXPECT_EQ(list->Count(), 4);
  Render(*a);
  Render(*b);
  // Back to the normal frame, which is already prepared, so the count must not grow.
  Leave(a.get());
  Render(*a);
  EXPECT_EQ(list->Count(), 4);
  Enter(a.get());
  QTest::mousePress(a.get(), Qt::LeftButton, {}, Center(a.get()));
  Render(*a);
  // The pressed frame is the third one for a, which makes three for a and two for b.
  EXPECT_EQ(list->Count(), 5);
  QTest::mouseRelease(a.get(), Qt::LeftButton, {}, Center(a.get()));

  a.reset();
  ASSERT_EQ(TGlyphCache::Instance(), cache);
  EXPECT_EQ(list->Users(), 1);
  // The three frames of a leave with it, from 5 down to the 2 that belong to b. The list itself
  // stays as long as it has a user.
  EXPECT_EQ(list->Count(), 2);
  c.reset();
  EXPECT_EQ(cache->ListCount(), 1);
  // The last user takes the list and the whole cache with it, so neither cache nor list may be
  // dereferenced after this line.
  b.reset();
  EXPECT_EQ(TGlyphCache::Instance(), nullptr);
}

TEST_F(FlashButtonTest, GlyphCacheKeepsEachPixelRatioApart) {
  TFlashButton* button = MakeButton();
  Render(*button, 1);
  Render(*button, 2);
  const TGlyphCache* cache = TGlyphCache::Instance();
  ASSERT_NE(cache, nullptr);
  // Lists are looked up by logical frame size together with pixel ratio: the size is still 10 x 10
  // here, not 20 x 20. List() gives the one for the ratio painted last.
  EXPECT_NE(cache->FindList(QSize(10, 10), 2), nullptr);
  EXPECT_EQ(button->ButtonGlyph().List()->DevicePixelRatio(), 2);
  delete button;
  EXPECT_EQ(TGlyphCache::Instance(), nullptr);
}

TEST_F(FlashButtonTest, DoublePixelRatioStaysCrisp) {
  TFlashButton* button = MakeButton();
  Enter(button);
  const QImage image = Render(*button, 2);
  ASSERT_EQ(image.size(), QSize(60, 60));
  const std::string bevel = Name(kBevel), face = Name(kHotFace);
  // The 1-pixel frame is exactly two device pixels, with no blended edge.
  for (int i : {0, 1}) {
    EXPECT_EQ(At(image, 30, i), bevel);
    EXPECT_EQ(At(image, i, 30), bevel);
    // In a 60-pixel image the far edge is device pixels 59 and 58, the mirror of 0 and 1.
    EXPECT_EQ(At(image, 30, 59 - i), bevel);
    EXPECT_EQ(At(image, 59 - i, 30), bevel);
  }
  EXPECT_EQ(At(image, 30, 2), face);
  EXPECT_EQ(At(image, 2, 30), face);
  // The picture (logical 10..19) is its pixels doubled: every device pixel is
  // either the face or the frame's own colour, split on whole logical pixels.
  const std::string ink = Name(kFrameColour[4]);
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x) {
      // The square covers logical 12 to 17, which is device 24 to 35 at ratio 2. Smooth scaling
      // would leave mixed colours along its border and fail the exact comparison.
      const bool inner = x >= 24 && x < 36 && y >= 24 && y < 36;
      ASSERT_EQ(At(image, x, y), inner ? ink : face) << x << "," << y;
    }
}

TEST_F(FlashButtonTest, HighResolutionPictureIsDrawnAtItsLogicalSize) {
  // A picture made for a 2x screen: 20 x 20 pixels per frame, 10 x 10 logical.
  // One pixel finer than the logical grid shows it is drawn at full detail.
  QImage strip = MakeStrip(5, 20);
  strip.setPixelColor(11, 11, Qt::blue);
  // Set before SetGlyph, so that the button counts 20 bitmap pixels as 10 logical ones and keeps
  // the picture at its usual place.
  strip.setDevicePixelRatio(2);
  TFlashButton* button = MakeButton();
  button->SetGlyph(strip);
  EXPECT_EQ(button->ButtonGlyph().FrameSize(), QSize(10, 10));
  const QImage sharp = Render(*button, 2);
  // The picture starts at device pixel 20 and its square at 22, so (21,21) is still border. The
  // blue dot at (11,11) lands on (31,31) and fills just that one device pixel; its neighbour
  // already has the frame's colour.
  EXPECT_EQ(At(sharp, 21, 21), Name(button->FieldNormalColor()));
  EXPECT_EQ(At(sharp, 22, 22), Name(kFrameColour[0]));
  EXPECT_EQ(At(sharp, 31, 31), "#0000ff");
  EXPECT_EQ(At(sharp, 32, 31), Name(kFrameColour[0]));
  const QImage plain = Render(*button, 1);
  EXPECT_EQ(At(plain, 13, 13), Name(kFrameColour[0]));
}

TEST_F(FlashButtonTest, SizeHintFitsPictureAndCaption) {
  TFlashButton* button = MakeButton();
  button->SetGlyph(MakeStrip(5, 24));
  button->setText("Сохранить");
  button->SetLayout(blGlyphTop);
  const QSize hint = button->sizeHint();
  // Measured as it is drawn, without the ampersand that marks an accelerator.
  const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
  EXPECT_GE(hint.width(), text.width() + 2);
  // The sum is one pixel of outline on both sides, the 24-pixel picture, the default spacing of 4
  // and the text. With the picture on the left the same sum applies to the width.
  EXPECT_GE(hint.height(), 2 + 24 + 4 + text.height());
  button->SetLayout(blGlyphLeft);
  EXPECT_GE(button->sizeHint().width(), 2 + 24 + 4 + text.width());
}

// Checks the placement arithmetic without a widget. In the first row picture, spacing and text
// need 24 + 4 + 13 = 41 of 52 pixels; half of the remaining 11 is rounded up to 6, so the picture
// starts at 6 and the text at 6 + 24 + 4 = 34. Across, both are centred: (70 - 24) / 2 = 23 and
// (70 - 40) / 2 = 15.
TEST(GlyphLayout, PictureAndCaptionPlacement) {
  struct Case {
    const char* name;
    QRect client;
    QSize glyph, text;
    TButtonLayout layout;
    // A value of -1 means "work it out". With both at -1 the free 100 - 20 - 40 = 40 pixels are
    // split into three gaps of 13, so the text starts at 13 + 20 + 13 = 46. With margin 5 alone
    // given, the text is centred in the 75 pixels after the picture: 25 + 17 = 42.
    int margin, spacing;
    // Right to left swaps the sides: the group of 64 pixels stays centred at 18, with the text
    // first and the picture at 18 + 40 + 4 = 62. Without a caption the spacing is dropped.
    bool rtl;
    QPoint glyphAt;
    QPoint textAt;
  } const cases[] = {
      {"tool bar: top, centred", {0, 0, 70, 52}, {24, 24}, {40, 13}, blGlyphTop, -1, 4, false, {23, 6}, {15, 34}},
      {"bottom with margin", {0, 0, 70, 52}, {24, 24}, {40, 13}, blGlyphBottom, 2, 3, false, {23, 26}, {15, 10}},
      {"left, spread evenly", {0, 0, 100, 30}, {20, 20}, {40, 10}, blGlyphLeft, -1, -1, false, {13, 5}, {46, 10}},
      {"left, margin given", {0, 0, 100, 30}, {20, 20}, {40, 10}, blGlyphLeft, 5, -1, false, {5, 5}, {42, 10}},
      {"right, both given", {0, 0, 100, 30}, {20, 20}, {40, 10}, blGlyphRight, 5, 4, false, {75, 5}, {31, 10}},
      {"left read right to left", {0, 0, 100, 30}, {20, 20}, {40, 10}, blGlyphLeft, -1, 4, true, {62, 5}, {18, 10}},
      {"no caption: no spacing", {0, 0, 100, 30}, {20, 20}, {0, 0}, blGlyphLeft, -1, 4, false, {40, 5}, {60, 15}},
      {"inside the frame", {1, 1, 28, 28}, {10, 10}, {0, 0}, blGlyphLeft, -1, 4, false, {10, 10}, {20, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TGlyphLayout at = TButtonGlyph::CalcLayout(c.client, c.glyph, c.text, c.layout, c.margin, c.spacing, c.rtl);
    EXPECT_EQ(at.GlyphPos, c.glyphAt);
    EXPECT_EQ(at.TextRect.topLeft(), c.textAt);
    EXPECT_EQ(at.TextRect.size(), c.text);
  }
}

// ---- keyboard ----------------------------------------------------------------

// Pixels of the dotted focus frame at its four corners.
int FocusCornersInked(const QImage& image, const QRect& frame) {
  const QColor ink(0, 0, 0);
  // The callers expect either 0, no frame, or 4, the whole frame; a number between would mean it
  // is cut off or shifted.
  int n = 0;
  for (const QPoint p : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
    n += image.pixelColor(p) == ink;
  return n;
}

TEST_F(FlashButtonTest, TabGivesTheFocusAndShowsItsFrameAClickDoesNot) {
  auto* box = new QLineEdit(&Host);  // where the focus is before the button's turn
  box->setGeometry(60, 20, 60, 20);
  box->show();
  auto* button = MakeButton();
  Host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Host));
  // Gives the focus a known owner, so the click below can be seen to leave it there.
  box->setFocus(Qt::OtherFocusReason);
  EXPECT_FALSE(button->hasFocus());
  // The frame sits inside the outline, with a pixel of face between.
  EXPECT_EQ(button->FocusFrameRect(), QRect(2, 2, 26, 26));
  EXPECT_EQ(FocusCornersInked(Render(*button), button->FocusFrameRect()), 0);

  Click(button);
  EXPECT_FALSE(button->hasFocus()) << "the mouse leaves the focus where it was";
  EXPECT_TRUE(box->hasFocus());
  Leave(button);

  // Tab from the box before it in the chain.
  QWidget::setTabOrder(box, button);
  QTest::keyClick(box, Qt::Key_Tab);
  ASSERT_TRUE(button->hasFocus());
  // Normal, hot and pressed faces all show the frame.
  EXPECT_EQ(FocusCornersInked(Render(*button), button->FocusFrameRect()), 4);
  Enter(button);
  EXPECT_EQ(FocusCornersInked(Render(*button), button->FocusFrameRect()), 4);
  Leave(button);
  box->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(FocusCornersInked(Render(*button), button->FocusFrameRect()), 0);
}

TEST_F(FlashButtonTest, SpaceClicksOnReleaseEnterAtOnce) {
  auto* button = MakeButton();
  Host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Host));
  button->setFocus(Qt::TabFocusReason);
  QSignalSpy clicks(button, &QAbstractButton::clicked);

  QTest::keyPress(button, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 0);
  // Held, it shows the pressed face and picture.
  const QImage held = Render(*button);
  EXPECT_EQ(Name(held.pixelColor(0, 0)), Name(kBevel));
  // The pointer is elsewhere, so the key gives kLatchedFace and not the kPressedFace of a mouse
  // press. The picture is frame 3 in both cases.
  EXPECT_EQ(Name(held.pixelColor(1, 1)), Name(kLatchedFace));
  EXPECT_EQ(FrameShown(held), 3);
  QTest::keyRelease(button, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(FrameShown(Render(*button)), 1);

  QTest::keyClick(button, Qt::Key_Return);
  // The Enter key of the number pad arrives with KeypadModifier, which must not be taken for a
  // chord like Ctrl+Return below.
  QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(clicks.count(), 3);
  // Other keys and chords are not clicks.
  QTest::keyClick(button, Qt::Key_A);
  QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(clicks.count(), 3);

  button->setEnabled(false);
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(clicks.count(), 3);
}

// Keyboard clicks go by the same group rules as the mouse: Space latches the first button, and
// Return on the second latches that one and releases the first.
TEST_F(FlashButtonTest, AGroupedButtonLatchesFromTheKeyboardAsFromTheMouse) {
  auto* first = MakeButton();
  auto* second = MakeButton();
  second->move(60, 20);
  for (TFlashButton* b : {first, second}) b->SetGroupIndex(1);
  Host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Host));
  first->setFocus(Qt::TabFocusReason);
  QTest::keyClick(first, Qt::Key_Space);
  EXPECT_TRUE(first->Down());
  second->setFocus(Qt::TabFocusReason);
  QTest::keyClick(second, Qt::Key_Return);
  EXPECT_TRUE(second->Down());
  EXPECT_FALSE(first->Down());
}

}  // namespace
