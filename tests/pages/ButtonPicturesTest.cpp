#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <set>

#include "controls/FlashButton.h"
#include "pages/ButtonPictures.h"

namespace {

const TButtonPicture kAll[] = {TButtonPicture::Add, TButtonPicture::Delete, TButtonPicture::Change};

TEST(ButtonPictures, FiveFramesAtEveryRatio) {
  for (qreal ratio : {1.0, 1.5, 2.0, 3.0})
    for (TButtonPicture picture : kAll) {
      const QImage strip = button_pictures::Strip(picture, ratio);
      const int frame = qRound(button_pictures::kFrameSize * ratio);
      EXPECT_EQ(strip.size(), QSize(5 * frame, frame));
      TFlashButton button;
      button.SetGlyph(strip);
      EXPECT_EQ(button.NumGlyphs(), 5);
      EXPECT_EQ(button.ButtonGlyph().FrameSize(), QSize(16, 16)) << ratio;
    }
}

// The disabled frame is drawn only in the two colours the button recolours.
TEST(ButtonPictures, DisabledFrameIsWhiteAndGrey) {
  for (TButtonPicture picture : kAll) {
    const QImage strip = button_pictures::Strip(picture, 2).convertToFormat(QImage::Format_ARGB32);
    const int f = strip.height();
    std::set<QRgb> colours;
    for (int y = 0; y < f; ++y)
      for (int x = f; x < 2 * f; ++x)
        if (qAlpha(strip.pixel(x, y)) != 0) colours.insert(strip.pixel(x, y));
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(255, 255, 255), qRgb(128, 128, 128)}));
  }
}

// At twice the pixels the plus and the bar have sharp edges: drawn on the
// button, every pixel is the face or one of their own two colours.
TEST(ButtonPictures, SharpAtTwiceThePixels) {
  for (TButtonPicture picture : {TButtonPicture::Add, TButtonPicture::Delete}) {
    TFlashButton button;
    button.SetGlyph(button_pictures::Strip(picture, 2));
    button.setFixedSize(25, 25);
    QImage shot(50, 50, QImage::Format_ARGB32);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::magenta);
    button.render(&shot);
    std::set<QRgb> colours;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) colours.insert(shot.pixel(x, y));
    EXPECT_EQ(colours.size(), 3u) << "face, edge, fill";
  }
}

}  // namespace
