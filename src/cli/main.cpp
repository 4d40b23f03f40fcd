#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/headless/PdfHeadless.h"
#include "system/ProcessSignals.h"

namespace {

// The window program beside the tool writes the form (see PdfHeadless.h).
std::string ProgramBeside() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const auto slash = self.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" TAVELIA_PROGRAM;
}

int RunPdf(int argc, char** argv) {
  const std::string program = ProgramBeside();
  std::vector<char*> args{const_cast<char*>(program.c_str()), const_cast<char*>(pdf_headless::kFlag)};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  // The command line is still checked and the declaration read; only the writing fails.
  cli::SetFormPdfWriter(nullptr, "Не удаётся запустить программу, которая пишет бланк PDF: " + program + ": " +
                                     std::strerror(errno));
  return cli::Run(argc, argv);
}

// The tool has always taken Qt's own "-qmljsdebugger=…" (or the flag and the
// argument after it) out of its command line, as Qt's application object
// does, and read the rest.
int WithoutQtArguments(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strncmp(a, "-qmljsdebugger=", 15) == 0) continue;
    if (std::strcmp(a, "-qmljsdebugger") == 0 && i < argc - 1) {
      ++i;
      continue;
    }
    argv[kept++] = argv[i];
  }
  argv[kept] = nullptr;
  return kept;
}

#ifdef TAVELIA_LOCALE_ON_DEMAND
// Setting the user's locale reads the alias file and the locale's own files:
// a good part of a small run's start, for words that only an error shows.
// So it is set when the system's words are first asked for. The link sends
// every such call of the tool and of the C++ library inside it here (see
// CMakeLists.txt); nothing else the tool does depends on the locale.
bool userLocaleWanted = false;

void UseUserLocale() {
  if (!userLocaleWanted) return;
  userLocaleWanted = false;
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
}
#endif

}  // namespace

#ifdef TAVELIA_LOCALE_ON_DEMAND
extern "C" {
char* __real_strerror(int err);
char* __real_gettext(const char* id);
char* __real_dgettext(const char* domain, const char* id);
char* __real_dcgettext(const char* domain, const char* id, int category);
char* __wrap_strerror(int err) {
  UseUserLocale();
  return __real_strerror(err);
}
char* __wrap_gettext(const char* id) {
  UseUserLocale();
  return __real_gettext(id);
}
char* __wrap_dgettext(const char* domain, const char* id) {
  UseUserLocale();
  return __real_dgettext(domain, id);
}
char* __wrap_dcgettext(const char* domain, const char* id, int category) {
  UseUserLocale();
  return __real_dcgettext(domain, id, category);
}
}
#endif

int main(int argc, char** argv) {
  // Failed writes are reported and exit with 2, never a silent death.
  process_signals::IgnoreFileSizeLimitSignal();
  process_signals::IgnoreBrokenPipeSignal();
  if (argc > 1 && std::strcmp(argv[1], "pdf") == 0) return RunPdf(argc, argv);
  // The system's own words (strerror) in the user's language, as they always
  // were; numbers are read and written by rules of their own, whatever the locale.
#ifdef TAVELIA_LOCALE_ON_DEMAND
  userLocaleWanted = true;
#else
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
#endif
  // File names are taken as the bytes they are.
  argc = WithoutQtArguments(argc, argv);
  return cli::Run(argc, argv);
}
