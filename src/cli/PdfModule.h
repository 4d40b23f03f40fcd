#pragma once
#include <functional>
#include <string>

class QCoreApplication;
class TDeclClass;
struct TDate;

// Only `pdf` needs Qt Gui (fonts, painting, QPdfWriter), and loading it costs
// every command of the tool several milliseconds and megabytes. So the form
// is written by a module of the tool's own, loaded when `pdf` runs; the tool
// itself links Qt Core only. The module holds its own copy of the report
// code and of core: it reads the declaration it is given and makes or frees
// no income entry of it.
namespace pdf_module {

// The application object the form needs (a QGuiApplication).
using TMakeApplication = QCoreApplication* (*)(int& argc, char** argv);
// Told before each sheet is written (TPdfProgress of report/FormPdf.h).
using TProgress = std::function<bool(int sheet, int sheets)>;
// WriteFormPdf of report/FormPdf.h; a path of kStandardOutput writes to standard output.
using TWriteFormPdf = void (*)(TDeclClass& decl, const TDate& today, const std::string& path,
                               const TProgress& progress);

inline constexpr const char* kMakeApplication = "TaveliaPdfApplication";
inline constexpr const char* kWriteFormPdf = "TaveliaWriteFormPdf";
inline constexpr const char* kStandardOutput = "-";

}  // namespace pdf_module
