// The renderer puts a sheet's millimetres in the same place on every device.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "calc/MyRound1.h"
#include "report/FormPrinter.h"
#include "report/FormSheets.h"
#include "report/MyQRClasses.h"
#include "report/ReportRender.h"

namespace {

constexpr double kDpi = 100;

int Px(double mm) { return static_cast<int>(mm / 25.4 * kDpi); }

// A grey box with a white one laid over its right half, a solid and a dotted line.
TMyQR TestSheet() {
  TMyQR sheet;
  TQRSubDetail& b = sheet.Band();
  AddBox(b, 50, 100, 40, 20, 1, TQRColor::Silver, TQRColor::Silver);
  AddBox(b, 70, 100, 20, 20, 1, TQRColor::White, TQRColor::White);
  AddHorLine(b, 20, 150, 100, 2);
  AddHorLine(b, 20, 160, 100, 1, TQRPenStyle::Dot);
  return sheet;
}

QImage A4Image() {
  QImage image(Px(210), Px(297), QImage::Format_RGB32);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  image.fill(Qt::white);
  return image;
}

// What a person sees on the page, checked at a few points.
// A printer that keeps its margins cannot print the frame at the paper's edge.
void ExpectLayout(const QImage& page, bool edges = true) {
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(qGray(page.pixel(Px(60), Px(110))), 192) << "grey box";
  EXPECT_EQ(qGray(page.pixel(Px(80), Px(110))), 255) << "the later white box lies on top";
  EXPECT_EQ(qGray(page.pixel(Px(45), Px(110))), 255) << "left of the box";
  EXPECT_EQ(qGray(page.pixel(Px(60), Px(95))), 255) << "above the box";
  EXPECT_LT(qGray(page.pixel(Px(60), Px(150))), 128) << "solid line";
  EXPECT_EQ(qGray(page.pixel(Px(60), Px(148))), 255) << "solid line is thin";
  // The dotted line has gaps; the solid one none. A thin line may be snapped to the
  // pixel row next to its own.
  auto inked = [&](int x, double y) {
    for (int row = Px(y) - 1; row <= Px(y) + 1; ++row)
      if (qGray(page.pixel(x, row)) < 200) return true;
    return false;
  };
  int inkDotted = 0, inkSolid = 0;
  for (int x = Px(30); x < Px(110); ++x) {
    inkDotted += inked(x, 160);
    inkSolid += inked(x, 150);
  }
  EXPECT_EQ(inkSolid, Px(110) - Px(30));
  EXPECT_GT(inkDotted, 0);
  EXPECT_LT(inkDotted, inkSolid * 3 / 4);
  // The frame: left and top edges drawn, the bottom margin left free.
  EXPECT_EQ(qGray(page.pixel(Px(100), Px(292))), 255) << "no frame in the bottom margin";
  if (!edges) return;
  EXPECT_LT(qGray(page.pixel(0, Px(100))), 200) << "left frame";
  EXPECT_LT(qGray(page.pixel(Px(100), 0)), 200) << "top frame";
}

TEST(RenderSheet, PaintsMillimetresOntoAnImage) {
  QImage image = A4Image();
  ASSERT_TRUE(PaintSheet(TestSheet(), image));
  ExpectLayout(image);
}

QImage Rasterize(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftoppm"), {"-r", QString::number(kDpi), "-png", "-singlefile", pdf, pdf});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return QImage();
  return QImage(pdf + ".png");
}

TEST(RenderSheet, PagedDevicesPlaceTheSheetFromThePapersCorner) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TMyQR sheet = TestSheet();
  {
    SCOPED_TRACE("PDF writer with margins");
    const QString path = dir.filePath("margins.pdf");
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 25, 10, 20),
                                     QPageLayout::Millimeter));
    ASSERT_TRUE(PaintSheet(sheet, writer));
    ExpectLayout(Rasterize(path));
  }
  for (bool fullPage : {false, true}) {
    SCOPED_TRACE(fullPage ? "printer, full page" : "printer with margins");
    const QString path = dir.filePath(fullPage ? "full.pdf" : "printer.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12, 18, 12, 18), QPageLayout::Millimeter);
    printer.setFullPage(fullPage);
    ASSERT_TRUE(PaintSheet(sheet, printer));
    ExpectLayout(Rasterize(path), fullPage);
  }
}

TEST(RenderSheet, APreparedPrinterPrintsOneSheetAsOneA4Page) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TDeclClass d;
  ComputeTotals(d);
  TFormSheets form(d, TDate{2004, 6, 15});
  const QString path = dir.filePath("sheet.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
  PrepareFormPrinter(printer, QStringLiteral("Лист 2"));
  ASSERT_TRUE(PrintSheet(form, 1, printer));
  EXPECT_TRUE(form.IsBuilt(1));
  const QImage page = Rasterize(path);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.size(), QSize(Px(210), Px(297)) + QSize(1, 1)) << "A4, not the printer's Letter";
  // The grey band under the sheet's heading, from the paper's corner.
  EXPECT_EQ(qGray(page.pixel(Px(196), Px(39))), 192);
  EXPECT_EQ(qGray(page.pixel(Px(196), Px(36))), 255);
  EXPECT_EQ(qGray(page.pixel(Px(10), Px(39))), 255);
}

TEST(RenderSheet, LabelsPaintTheirTextInsideTheirBox) {
  TMyQR sheet;
  sheet.Frame = TQRFrame{false, false, false, false};
  TQRLabel& label = AddLabel(sheet.Band(), 30, 40, QStringLiteral("Фамилия"), 10, false);
  QImage image = A4Image();
  ASSERT_TRUE(PaintSheet(sheet, image));
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "nothing painted";
  const double tolerance = 0.4;  // a pixel at 100 dpi, and side bearings
  EXPECT_GE(left * 25.4 / kDpi, label.Left - tolerance);
  EXPECT_LE((right + 1) * 25.4 / kDpi, label.Left + label.Width + tolerance);
  EXPECT_GE(top * 25.4 / kDpi, label.Top - tolerance);
  EXPECT_LE((bottom + 1) * 25.4 / kDpi, label.Top + label.Height + tolerance);
  // Most of the box is taken: the text is as long as it was measured.
  EXPECT_GT((right + 1 - left) * 25.4 / kDpi, label.Width * 0.9);
}

}  // namespace
