// The example declaration, the copy behind the unsaved-changes test, the pictures.
#include <QProcess>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "model/DeclCopy.h"
#include "app/Pictures.h"
#include "calc/DeclCheck.h"
#include "calc/MyRound1.h"
#include "storage/LoadDeclaration.h"
#include "storage/DeclFile.h"

namespace apptest {
namespace {

// Building the example from its JSON must give the stored .nrd byte for byte. The stored file is
// then checked against today's date, so a rule that depends on the date can fail this test with no
// change in the code.
TEST(Example, IsBuiltFromItsJsonAndPassesTheCheckToday) {
  QTemporaryDir dir;
  const QString built = dir.filePath("built.nrd");
  QProcess cli;
  cli.start(QStringLiteral(TAVELIA_CLI_PATH), {"build", TAVELIA_EXAMPLES "/schmidt.json", built});
  ASSERT_TRUE(cli.waitForFinished());
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  QFile a(built), b(ExamplePath());
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll()) << "rebuild schmidt.nrd from schmidt.json with tavelia-cli build";

  TDeclClass decl;
  ASSERT_TRUE(LoadDeclaration(decl, ExamplePath().toStdString()).Ok());
  const TCheckCommandResult result = RunCheckCommand(decl, clock_source::Today());
  EXPECT_TRUE(decl.CheckPassed);
  EXPECT_FALSE(result.Overflow);
  EXPECT_GE(decl.Income30Count(), 2);
  EXPECT_GE(decl.IncomeSpecialCount(), 1);
}

// The copy is judged by the bytes it saves to and by computed fields compared directly. Totals are
// computed and CheckPassed is set before copying, so the copy has to carry the state reached after
// loading too.
TEST(DeclCopy, SavesToTheSameBytesAndIsIndependent) {
  TDeclClass decl;
  ASSERT_TRUE(LoadDeclaration(decl, ExamplePath().toStdString()).Ok());
  ComputeTotals(decl);
  decl.CheckPassed = true;
  const std::unique_ptr<TDeclClass> copy = CopyDeclaration(decl);
  EXPECT_EQ(SaveDeclarationToBytes(*copy), SaveDeclarationToBytes(decl));
  EXPECT_EQ(copy->TaxTotal, decl.TaxTotal);
  EXPECT_EQ(copy->TaxToPay, decl.TaxToPay);
  EXPECT_EQ(copy->SheetCount, decl.SheetCount);
  EXPECT_TRUE(copy->CheckPassed);
  // Only the copy is edited; storage shared with the original would show the edit there.
  copy->Incomes30.SetSourceName(0, "x");
  copy->Person.Info.Surname = "y";
  EXPECT_NE(decl.Incomes30.SourceName(0), "x");
  EXPECT_NE(decl.Person.Info.Surname, "y");
}

TEST(Pictures, StripsHaveFiveFramesAtTheRatioAndAnEngravedDisabledFrame) {
  using pictures::TPagePicture;
  using pictures::TToolPicture;
  struct TStrip {
    QImage Image;
    int Frame;
  };
  std::vector<TStrip> strips;
  for (qreal ratio : {1.0, 2.0}) {
    for (TToolPicture p : {TToolPicture::New, TToolPicture::Open, TToolPicture::Save, TToolPicture::View,
                           TToolPicture::Print, TToolPicture::Check, TToolPicture::Export,
                           TToolPicture::FlagUnitedKingdom, TToolPicture::FlagRussia})
      strips.push_back({pictures::ToolStrip(p, ratio), pictures::kToolFrame});
    for (TPagePicture p : {TPagePicture::Taxpayer, TPagePicture::Address, TPagePicture::Incomes})
      strips.push_back({pictures::PageStrip(p, ratio), pictures::kPageFrame});
  }
  for (const TStrip& s : strips) {
    const qreal ratio = s.Image.devicePixelRatio();
    // Image sizes are in device pixels: a frame of 28 at ratio 2 is 56, and its strip 280 by 56. A
    // wrong size ends the test at once, because the pixel reads below rely on it to stay inside
    // the image.
    const int device = qRound(s.Frame * ratio);
    ASSERT_EQ(s.Image.size(), QSize(5 * device, device));
    // The corner is background, so the button takes transparency from it.
    EXPECT_EQ(qAlpha(s.Image.pixel(0, device - 1)), 0);
    int ink = 0;
    for (int y = 0; y < device; ++y)
      for (int x = 0; x < device; ++x) {
        const QRgb normal = s.Image.pixel(x, y);
        // The second frame is the disabled one: the same alpha as the normal frame at each pixel,
        // in white and mid grey only.
        const QRgb disabled = s.Image.pixel(device + x, y);
        if (qAlpha(normal) > 0) ++ink;
        EXPECT_EQ(qAlpha(disabled), qAlpha(normal));
        if (qAlpha(disabled) > 0) {
          // qRgb gives an opaque colour, so alpha is masked off on both sides to let partly
          // transparent pixels match.
          const QRgb rgb = disabled & RGB_MASK;
          EXPECT_TRUE(rgb == (qRgb(255, 255, 255) & RGB_MASK) || rgb == (qRgb(128, 128, 128) & RGB_MASK));
        }
      }
    // For a frame 28 pixels a side this asks for more than 98 inked pixels of 784.
    EXPECT_GT(ink, device * device / 8) << "a picture, not an empty frame";
  }
  // Drawn for ratio 2 the picture has its own detail, not a scaled copy.
  const QImage one = pictures::ToolStrip(TToolPicture::Save, 1).copy(0, 0, 28, 28);
  const QImage two = pictures::ToolStrip(TToolPicture::Save, 2).copy(0, 0, 56, 56);
  // By default scaled repeats pixels without smoothing, so a strip enlarged that way from ratio 1
  // would be equal here.
  EXPECT_NE(two, one.scaled(56, 56));
}

TEST(Pictures, TheIconIsDrawnAtEverySize) {
  for (int size : {16, 48, 256}) {
    const QImage icon = pictures::AppIcon(size);
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_GT(qAlpha(icon.pixel(size / 2, size / 2)), 200);
  }
}

}  // namespace
}  // namespace apptest
