// The module of tavelia-cli that writes the form as PDF (see PdfModule.h).

#include <QGuiApplication>

#include "cli/PdfModule.h"
#include <unistd.h>

#include "report/FormPdf.h"
#include "report/FormSheets.h"

extern "C" {

Q_DECL_EXPORT QCoreApplication* TaveliaPdfApplication(int& argc, char** argv) {
  return new QGuiApplication(argc, argv);
}

Q_DECL_EXPORT void TaveliaWriteFormPdf(TDeclClass& decl, const TDate& today, const std::string& path,
                                       const pdf_module::TProgress& progress) {
  if (path == pdf_module::kStandardOutput) {
    TFormSheets sheets(decl, today);
    WriteFormPdfTo(sheets, STDOUT_FILENO, "стандартный вывод", progress);
    return;
  }
  WriteFormPdf(decl, today, path, progress);
}

}  // extern "C"

// Both entry points have the types the tool calls them through.
[[maybe_unused]] constexpr pdf_module::TMakeApplication kMakeApplicationType = &TaveliaPdfApplication;
[[maybe_unused]] constexpr pdf_module::TWriteFormPdf kWriteFormPdfType = &TaveliaWriteFormPdf;
