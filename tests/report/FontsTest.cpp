// The form's fonts: what fontconfig gives for them, and that text measured for
// placing is measured with the font that will actually paint it.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include "model/Codepage.h"
#include "report/MyQRClasses.h"
#include "report/ReportFonts.h"
#include "report/ReportRender.h"

namespace {

// Stands a missing family in for a typeface while a test runs.
class TFamilyOverride {
public:
  TFamilyOverride(TQRTypeface face, const QString& family) : face_(face) { SetFamilyOf(face, family); }
  ~TFamilyOverride() { SetFamilyOf(face_, QString()); }

private:
  TQRTypeface face_;
};

const TQRFont kCellFont{TQRTypeface::BlockLetters, 12, true, false};

TEST(ReportFonts, ArialIsTheMetricCompatibleSans) {
  EXPECT_EQ(QFontInfo(MakeQFont({TQRTypeface::Arial, 8, false, false})).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(QFontInfo(MakeQFont({TQRTypeface::Arial, 8, true, false})).family(), QStringLiteral("Liberation Sans"));
}

TEST(ReportFonts, BlockLetterFontIsInstalled) {
  EXPECT_EQ(QFontInfo(MakeQFont(kCellFont)).family(), FamilyOf(TQRTypeface::BlockLetters));
  EXPECT_TRUE(QFontInfo(MakeQFont(kCellFont)).bold());
}

TEST(ReportFonts, EveryLetterAndDigitOfTheBlockLettersFitsItsSlot) {
  // What names, addresses, numbers and dates are made of; a wider character would
  // touch its neighbours. (A few signs such as "№" and "@" are wider: centred, they
  // reach a quarter of a millimetre into the next slot.)
  QString chars = QStringLiteral("0123456789.,-/()\"'ЁёЙй");
  for (char16_t c = u'A'; c <= u'Z'; ++c) chars += QChar(c), chars += QChar(c + 32);
  for (char16_t c = u'А'; c <= u'я'; ++c) chars += QChar(c);
  for (const QChar c : chars) EXPECT_LE(MeasureText(kCellFont, QString(c)).Width, kv::kPitch) << QString(c).toStdString();
}

// Width of text in the font Qt resolved, from the font file itself.
double RawWidthMm(const QFont& font, const QString& text) {
  const QRawFont raw = QRawFont::fromFont(font);
  const QList<quint32> glyphs = raw.glyphIndexesForString(text);
  double px = 0;
  for (const QPointF& a : raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics)) px += a.x();
  return px / raw.pixelSize() * font.pointSizeF() * 25.4 / 72;
}

TEST(ReportFonts, MeasuresWithTheFontActuallyResolved) {
  const QString text = QStringLiteral("ШЖЮ0");
  for (const QString& family : {QString(), QStringLiteral("Tavelia No Such Font")}) {
    SCOPED_TRACE(family.toStdString());
    TFamilyOverride missing(TQRTypeface::BlockLetters, family);
    const QFont font = MakeQFont(kCellFont);
    EXPECT_NEAR(MeasureText(kCellFont, text).Width, RawWidthMm(font, text), 0.05);
  }
  TFamilyOverride missing(TQRTypeface::BlockLetters, QStringLiteral("Tavelia No Such Font"));
  EXPECT_NE(QFontInfo(MakeQFont(kCellFont)).family(), QStringLiteral("Tavelia No Such Font"));
}

// Horizontal extent of the dark pixels, in millimetres.
struct TInk {
  double Left = 1e9, Right = -1e9;
};
TInk InkOf(const QImage& image, double dpi) {
  TInk ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        ink.Left = std::min(ink.Left, x * 25.4 / dpi);
        ink.Right = std::max(ink.Right, (x + 1) * 25.4 / dpi);
      }
  return ink;
}

TEST(ReportFonts, AMissingFontStillCentresEachCharacterInItsSlot) {
  const double dpi = 600;
  for (const QString& family : {QString(), QStringLiteral("Tavelia No Such Font")}) {
    TFamilyOverride missing(TQRTypeface::BlockLetters, family);
    for (const char* cp1251 : {"\xD8", "\xC6", "1", "\xDE"}) {  // Ш, Ж, 1, Ю
      SCOPED_TRACE(testing::Message() << family.toStdString() << " " << codepage::Cp1251ToUtf8(cp1251));
      TMyQR sheet;
      sheet.Frame = TQRFrame{false, false, false, false};
      kvText cell(10, 10, 20, cp1251, sheet.Band());
      QImage image(qRound(40 / 25.4 * dpi), qRound(15 / 25.4 * dpi), QImage::Format_RGB32);
      image.setDotsPerMeterX(qRound(dpi / 0.0254));
      image.setDotsPerMeterY(qRound(dpi / 0.0254));
      image.fill(Qt::white);
      ASSERT_TRUE(PaintSheet(sheet, image));
      const TInk ink = InkOf(image, dpi);
      ASSERT_LT(ink.Left, ink.Right) << "nothing painted";
      // The slot runs from 12 to 15.2 mm; the glyph's ink is centred in it.
      EXPECT_NEAR((ink.Left + ink.Right) / 2, 13.6, 0.25);
    }
  }
}

}  // namespace
