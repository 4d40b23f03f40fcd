// Arbitrary bytes as a declaration file, then its printed form: whatever loads
// must lay out without a crash and with every control on the page, and paint.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "FuzzFile.h"
#include "calc/MyRound1.h"
#include "model/ConvertError.h"
#include "model/DeclClass.h"
#include "report/FormSheets.h"
#include "report/ReportRender.h"
#include "storage/StorageErrors.h"
#include "storage/DeclFile.h"

namespace {

void CheckOnThePage(const TMyQR& sheet, int index) {
  for (const auto& c : sheet.Band().Controls()) {
    // NaN fails every comparison and so counts as off the page.
    const bool on = c->Left >= 0 && c->Top >= 0 && c->Width >= 0 && c->Height >= 0 &&
                    c->Left + c->Width <= TMyQR::kPageWidth && c->Top + c->Height <= TMyQR::kPageHeight;
    if (!on) {
      std::fprintf(stderr, "sheet %d: control at %g, %g size %g x %g lies off the page\n", index, c->Left, c->Top,
                   c->Width, c->Height);
      abort();
    }
  }
}

}  // namespace

// Qt's font database keeps fontconfig's patterns for the life of the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = fuzzfile::Write(data, size);
  TDeclClass decl;
  try {
    LoadDeclarationFile(decl, file);
  } catch (const mEPrivBase&) {
    return 0;
  } catch (const EConvertError&) {
    return 0;
  }
  ComputeTotals(decl);
  TFormSheets form(decl, TDate{2004, 6, 15});
  const int n = form.SheetCount();
  // Page 1, the first sheets of page 2 and the last one, which carries the totals.
  for (int i = 0; i < n; ++i) {
    if (i > 3 && i < n - 1) continue;
    CheckOnThePage(form.Build(i), i);
  }
  // Painting meets every character the file holds; a coarse image keeps it quick.
  static QImage image = [] {
    QImage im(83, 117, QImage::Format_RGB32);  // 10 dpi
    im.setDotsPerMeterX(394);
    im.setDotsPerMeterY(394);
    return im;
  }();
  for (int i : {0, 1}) {
    QPainter painter(&image);
    form.Render(i, painter);
  }
  return 0;
}
