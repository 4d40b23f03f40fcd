#include "cli/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "calc/DeclCheck.h"
#include "calc/ExportFile.h"
#include "calc/MyRound1.h"
#include "cli/DeclJson.h"
#include "model/Codepage.h"
#include "model/Date.h"
#include "model/DeclClass.h"
#include "model/Money.h"
#include "storage/DeclFile.h"
#include "storage/FilePath.h"
#include "storage/LoadDeclaration.h"
#include "system/Clock.h"

namespace cli {
namespace {

// ---- text as shown ----------------------------------------------------------

// Names are bytes and need not be UTF-8: what is not shows each stray byte
// as \xC8, so that a message stays readable and names the byte.
std::string Shown(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t n = codepage::Utf8Length(bytes.substr(i))) {
      out.append(bytes.data() + i, n);
      i += n;
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(bytes[i++]);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// ---- output -----------------------------------------------------------------

// What one file of a run has said, when the run answers in JSON lines.
struct TReport {
  std::vector<std::string> Out, Err;
  std::optional<std::string> Declaration;  // dump: the document on one line
};

// Where the lines of the file being read go: straight out, or into its
// report. With several files and no JSON, each file's lines on either
// stream follow a header that names it.
struct TSink {
  TReport* Report = nullptr;
  std::string Header;  // "==> name <==", empty for one file
  bool OutHeaderDone = false, ErrHeaderDone = false;
} sink;

void WriteRaw(std::FILE* to, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), to); }

void HeaderFor(std::FILE* to, bool& done) {
  if (sink.Header.empty() || done) return;
  done = true;
  WriteRaw(to, sink.Header);
}

// A line of the program's own (UTF-8, names as they are shown).
void Out(const std::string& line) {
  if (sink.Report) return sink.Report->Out.push_back(line);
  HeaderFor(stdout, sink.OutHeaderDone);
  WriteRaw(stdout, line + '\n');
}
void Err(const std::string& line) {
  if (sink.Report) return sink.Report->Err.push_back(line);
  HeaderFor(stderr, sink.ErrHeaderDone);
  WriteRaw(stderr, line + '\n');
}

// A message of core (UTF-8, with file names as their bytes). Some storage
// messages break their line with a bare carriage return, which a terminal
// would print over the first half.
void ErrMessage(const char* utf8) {
  std::string text;
  for (const char* p = utf8; *p; ++p) {
    if (*p == '\r') {
      text += '\n';
      if (p[1] == '\n') ++p;
    } else {
      text += *p;
    }
  }
  Err(Shown(text));
}

// ---- options and commands -----------------------------------------------------

struct TOption {
  // Without the dashes. It is both the name given to the parser and the key by which the runners
  // ask for the value.
  const char* Name;
  // Shown in the help after the name. Being non-empty, it also tells QCommandLineOption that the
  // option takes a value.
  const char* ValueName;
  const char* Description;
};

constexpr TOption kToday{"today", "ДД.ММ.ГГГГ", "дата, с которой сравнивается проверка (по умолчанию — часы компьютера)"};
constexpr TOption kDir{"dir", "DIR", "папка для файла выгрузки (по умолчанию — текущая папка)"};
constexpr TOption kNow{"now", "\"ДД.ММ.ГГГГ ЧЧ:ММ:СС\"", "момент выгрузки (по умолчанию — часы компьютера)"};
// One JSON line per file (see the README); not listed in the help, whose
// text stays as it was.
constexpr TOption kJson{"json", "", ""};

// The command line after the command's name, as the tool has always read it:
// "--name value", "--name=value", "-name" like "--name", "--" ends the
// options and "-" alone is a file.
struct TParsed {
  std::vector<std::string> Files;
  std::vector<std::string> Known;    // the options found, by name, in order
  std::vector<std::string> Unknown;  // names of the options not known, in order
  std::vector<std::pair<const TOption*, std::string>> Values;
  std::string Error;  // the reader's own words, when something is amiss
  bool Failed = false;

  bool IsSet(const char* name) const { return std::find(Known.begin(), Known.end(), name) != Known.end(); }
  const std::string* Value(const TOption& o) const {
    for (const auto& [option, value] : Values)
      if (option == &o) return &value;
    return nullptr;
  }
  std::size_t Count(const TOption& o) const {
    return static_cast<std::size_t>(
        std::count_if(Values.begin(), Values.end(), [&](const auto& v) { return v.first == &o; }));
  }
};

struct TCommand;
using TRunner = int (*)(const TCommand&, const std::vector<std::string>& files, const TParsed& parsed);

struct TCommand {
  const char* Name;
  const char* Synopsis;  // the arguments after the name
  const char* Summary;
  std::span<const TOption* const> Options;
  std::size_t Files;  // positional arguments of one run
  bool Batch;         // takes several runs' worth of files
  TRunner Runner;     // one run, given its files
};

int RunDump(const TCommand&, const std::vector<std::string>& files, const TParsed&);
int RunBuild(const TCommand&, const std::vector<std::string>& files, const TParsed&);
int RunCheck(const TCommand&, const std::vector<std::string>& files, const TParsed&);
int RunTotals(const TCommand&, const std::vector<std::string>& files, const TParsed&);
int RunExport(const TCommand&, const std::vector<std::string>& files, const TParsed&);
int RunPdf(const TCommand&, const std::vector<std::string>& files, const TParsed&);

constexpr const TOption* kCheckOptions[] = {&kToday};
constexpr const TOption* kExportOptions[] = {&kDir, &kNow};

constexpr TCommand kCommands[] = {
    {"dump", "FILE.nrd", "декларация в виде JSON на стандартный вывод", {}, 1, true, RunDump},
    {"build", "INPUT.json OUTPUT.nrd", "записывает файл декларации по описанию в JSON (OUTPUT «-» — на стандартный вывод)",
     {}, 2, false, RunBuild},
    {"check", "FILE.nrd [--today ДД.ММ.ГГГГ]", "проверяет декларацию и выводит строки окна проверки", kCheckOptions, 1,
     true, RunCheck},
    {"totals", "FILE.nrd", "итоговые суммы декларации и показатели бланка, по строке «имя=значение»", {}, 1, true,
     RunTotals},
    {"export", "FILE.nrd [--dir DIR] [--now \"ДД.ММ.ГГГГ ЧЧ:ММ:СС\"]",
     "проверяет декларацию и, если проверка пройдена, записывает файл выгрузки и выводит его полное имя",
     kExportOptions, 1, true, RunExport},
    {"pdf", "FILE.nrd OUTPUT.pdf [--today ДД.ММ.ГГГГ]",
     "проверяет декларацию и, если проверка пройдена, записывает все листы бланка в файл PDF "
     "(дата подтверждения на листе 1 — --today; OUTPUT «-» — на стандартный вывод)",
     kCheckOptions, 2, true, RunPdf},
};

std::string Usage() {
  std::string u = "Использование: tavelia-cli КОМАНДА АРГУМЕНТЫ\n\nКоманды:\n";
  for (const TCommand& c : kCommands)
    u += std::string("  tavelia-cli ") + c.Name + ' ' + c.Synopsis + "\n      " + c.Summary + '\n';
  u +=
      "\nПодробнее о команде: tavelia-cli КОМАНДА --help\n"
      "\nКоды завершения: 0 — выполнено; 1 — декларация не прошла проверку или итоговые суммы\n"
      "превышают допустимые; 2 — ошибка в командной строке или файл не удаётся прочитать или записать.\n"
      "\nВыходной файл записывается только как обычный файл: устройство, канал, сокет или папка на его\n"
      "месте, как и символическая ссылка другого пользователя в общей папке (/tmp), отклоняются с\n"
      "кодом 2. Для вывода в канал build и pdf принимают «-» (стандартный вывод).\n";
  return u;
}

std::string CommandUsage(const TCommand& c) {
  std::string u = std::string("Использование: tavelia-cli ") + c.Name + ' ' + c.Synopsis + '\n' + c.Summary + '\n';
  if (!c.Options.empty()) u += "\nПараметры:\n";
  for (const TOption* o : c.Options)
    u += std::string("  --") + o->Name + ' ' + o->ValueName + "\n      " + o->Description + '\n';
  return u;
}

int UsageError(const std::string& message, const std::string& usage) {
  TSink saved = sink;
  sink = {};  // a usage error is the run's, not a file's
  Err(message);
  Err({});
  WriteRaw(stderr, usage);
  sink = saved;
  return kExitError;
}

// Reads the arguments after the command's name.
TParsed ParseOptions(const TCommand& c, std::span<const char* const> args) {
  TParsed p;
  std::vector<const TOption*> options(c.Options.begin(), c.Options.end());
  if (c.Batch) options.push_back(&kJson);
  auto find = [&](std::string_view name) -> const TOption* {
    for (const TOption* o : options)
      if (name == o->Name) return o;
    return nullptr;
  };
  static constexpr TOption kHelpOption{"help", "", ""};
  auto known = [&](std::string_view name) -> const TOption* {
    if (name == "h" || name == "help") return &kHelpOption;
    return find(name);
  };
  bool positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (positional || arg.empty() || arg[0] != '-' || arg == "-") {
      p.Files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      positional = true;
      continue;
    }
    const std::string_view body = arg.substr(arg.starts_with("--") ? 2 : 1);
    const std::size_t assign = body.find('=');
    const std::string name(body.substr(0, assign));
    const TOption* o = known(name);
    if (!o) {
      p.Unknown.push_back(name);
      p.Failed = true;
      continue;
    }
    p.Known.push_back(o == &kHelpOption ? std::string("help") : name);
    const std::size_t argAssign = arg.find('=');
    if (*o->ValueName) {
      if (argAssign == std::string_view::npos) {
        if (++i == args.size()) {
          p.Error = "Missing value after '" + Shown(arg) + "'.";
          p.Failed = true;
          break;
        }
        p.Values.emplace_back(o, args[i]);
      } else {
        p.Values.emplace_back(o, std::string(arg.substr(argAssign + 1)));
      }
    } else if (argAssign != std::string_view::npos) {
      p.Error = "Unexpected value after '" + Shown(arg.substr(0, argAssign)) + "'.";
      p.Failed = true;
    }
  }
  return p;
}

// ---- shared steps -------------------------------------------------------------

// Loads the declaration and reports a failure as the main window's Open does.
bool Load(const std::string& path, TDeclClass& decl) {
  const TLoadResult result = LoadDeclaration(decl, path);
  if (result.Ok()) return true;
  if (result.Failure == TLoadFailure::NotFound)
    Err("Файл декларации не найден: " + Shown(path));
  else
    ErrMessage(result.Message.c_str());
  if (!result.Detail.empty()) ErrMessage(result.Detail.c_str());
  return false;
}

void PrintCheck(void (*print)(const std::string&), const TCheckCommandResult& result) {
  for (const std::string& line : result.Check.Lines) print(Shown(line));
  if (result.Overflow) print(kOverflowMessage);
}

// ---- commands -------------------------------------------------------------------

int RunDump(const TCommand&, const std::vector<std::string>& files, const TParsed&) {
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  if (sink.Report) {
    sink.Report->Declaration = decljson::CompactJsonText(decl);
    return kExitDone;
  }
  HeaderFor(stdout, sink.OutHeaderDone);
  // Written as it is made; after a failed write (a closed pipe) nothing more
  // is tried, and Run reports it.
  decljson::WriteJsonText(decl, [](std::string_view part) {
    if (!std::ferror(stdout)) std::fwrite(part.data(), 1, part.size(), stdout);
  });
  return kExitDone;
}

// The output replaces its file: never the input, by whatever name or link
// (the same file by device and inode). Reports it and says so.
bool OutputIsInput(const std::string& input, const std::string& output, const char* why) {
  if (!IsSameFile(input, output)) return false;
  Err(Shown(output) + ": " + why);
  return true;
}

// "-" as an output file is standard output, for pipes.
bool IsStandardOutput(const std::string& output) { return output == "-"; }

// The text of build's input, at most decljson::kMaxJsonSize bytes: never more
// is read, whatever the input is (/dev/zero, a pipe). Nullopt after reporting.
std::optional<std::string> ReadJsonInput(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Err(errno == ENOENT ? "Файл не найден: " + Shown(path) : "Невозможно открыть файл: " + Shown(path));
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    Err("Невозможно открыть файл: " + Shown(path));
    return std::nullopt;
  }
  auto tooLong = [&] {
    Err(Shown(path) + ": " + decljson::TooLongMessage());
    return std::nullopt;
  };
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > decljson::kMaxJsonSize) return tooLong();
  // One byte beyond the bound tells a longer input from one of just that length.
  constexpr std::size_t kPiece = 1 << 16;
  std::string text;
  // Room for the last piece asked for and the reader's zeros past the end: no second copy.
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size) + kPiece);
  for (;;) {
    const std::size_t had = text.size();
    const std::size_t want = std::min(kPiece, decljson::kMaxJsonSize + 1 - had);
    text.resize(had + want);
    const ssize_t n = ::read(fd, text.data() + had, want);
    if (n < 0 && errno == EINTR) {
      text.resize(had);
      continue;
    }
    if (n < 0) {
      Err("Невозможно прочитать файл: " + Shown(path));
      return std::nullopt;
    }
    text.resize(had + static_cast<std::size_t>(n));
    if (n == 0) return text;
    if (text.size() > decljson::kMaxJsonSize) return tooLong();
  }
}

int RunBuild(const TCommand&, const std::vector<std::string>& files, const TParsed&) {
  if (!IsStandardOutput(files[1]) &&
      OutputIsInput(files[0], files[1], "это файл описания в JSON; декларация записывается в другой файл."))
    return kExitError;
  std::optional<std::string> input = ReadJsonInput(files[0]);
  if (!input) return kExitError;
  TDeclClass decl;
  try {
    decljson::FromJsonText(*input, decl);
  } catch (const decljson::EJsonInput& e) {
    Err(Shown(files[0]) + ": " + e.what());
    return kExitError;
  }
  // A failed save reaches Run, which reports it and exits with 2.
  if (IsStandardOutput(files[1])) {
    const std::string bytes = SaveDeclarationToBytes(decl);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  } else {
    SaveDeclaration(decl, files[1]);
  }
  return kExitDone;
}

// A date option, or today's date when it is absent; nullopt after reporting a bad one.
std::optional<TDate> TodayOption(const TCommand& c, const TParsed& parsed) {
  const std::string* text = parsed.Value(kToday);
  if (!text) return clock_source::Today();
  if (auto d = ParseDate(*text)) return d;
  UsageError("Неверная дата --today \"" + Shown(*text) + "\": ожидается ДД.ММ.ГГГГ", CommandUsage(c));
  return std::nullopt;
}

int RunCheck(const TCommand&, const std::vector<std::string>& files, const TParsed& parsed) {
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const TCheckCommandResult result = RunCheckCommand(decl, *TodayOption(kCommands[2], parsed));
  PrintCheck(Out, result);
  return decl.CheckPassed ? kExitDone : kExitFailed;
}

int RunTotals(const TCommand&, const std::vector<std::string>& files, const TParsed&) {
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const bool withinLimits = ComputeTotals(decl);
  const TFormFigures f = FormFigures(decl);
  auto money = [](const char* name, Money m) { Out(std::string(name) + '=' + m.ToString()); };
  auto whole = [](const char* name, std::int64_t v) { Out(std::string(name) + '=' + std::to_string(v)); };
  money("TaxTotal", decl.TaxTotal);
  money("TaxPaidTotal", decl.TaxPaidTotal);
  money("TaxToRefund", decl.TaxToRefund);
  money("TaxToPay", decl.TaxToPay);
  whole("SheetCount", decl.SheetCount);
  Out(withinLimits ? "Overflow=false" : "Overflow=true");
  money("Item1_1", f.Item1_1);
  whole("Item1_2", f.Item1_2);
  whole("Item3", f.Item3);
  whole("Item4_1", f.Item4_1);
  whole("Item4_2", f.Item4_2);
  whole("Item4_3", f.Item4_3);
  whole("Item4_4", f.Item4_4);
  money("Item5_1", f.Item5_1);
  whole("Item5_2", f.Item5_2);
  return withinLimits ? kExitDone : kExitFailed;
}

// The folder part as Qt's cleanPath gave it: no empty or "." parts, ".."
// taken back where it can be, no slash at the end but the root's.
std::string CleanPath(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path[0] == '/';
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view part(path.data() + from, slash - from);
    from = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty()) out = absolute ? "/" : ".";
  return out;
}

// The moment of --now, or the clock's; nullopt after reporting a bad one.
std::optional<TDateTime> NowOption(const TCommand& c, const TParsed& parsed) {
  const std::string* text = parsed.Value(kNow);
  if (!text) return clock_source::Now();
  if (auto parsedNow = ParseDateTime(*text)) return parsedNow;
  UsageError("Неверный момент --now \"" + Shown(*text) + "\": ожидается \"ДД.ММ.ГГГГ ЧЧ:ММ:СС\"", CommandUsage(c));
  return std::nullopt;
}

// Without --dir the file goes into the current folder, as a command-line
// tool's output does. A relative folder is taken from the working one, by
// the bytes of both names (a name starting with ':' counts as a full one,
// as it always has).
std::string ExportFolder(const TParsed& parsed) {
  const std::string* dir = parsed.Value(kDir);
  std::string folder = dir ? *dir : ".";
  std::error_code ec;
  const bool relative = folder.empty() || (folder[0] != '/' && folder[0] != ':');
  if (const std::filesystem::path here = std::filesystem::current_path(ec); relative && !ec)
    folder = here.native() + '/' + folder;
  return CleanPath(folder);
}

int RunExport(const TCommand&, const std::vector<std::string>& files, const TParsed& parsed) {
  const TDateTime now = *NowOption(kCommands[4], parsed);
  const std::string folder = ExportFolder(parsed);
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const TCheckCommandResult result = RunCheckCommand(decl, now.Date);
  if (!decl.CheckPassed) {
    PrintCheck(Err, result);
    return kExitFailed;
  }
  // The export file's name comes from the declaration: it may name the declaration itself.
  const std::string target = (folder.ends_with('/') ? folder : folder + '/') + ExportFileName(decl);
  if (OutputIsInput(files[0], target, "это файл самой декларации; выгрузку запишите в другую папку (--dir)."))
    return kExitError;
  // A failed write reaches Run, which reports it and exits with 2. The path
  // goes out as its bytes, for a script to open.
  const std::string path = WriteExportFile(decl, folder, now);
  if (sink.Report) {
    sink.Report->Out.push_back(Shown(path));
  } else {
    HeaderFor(stdout, sink.OutHeaderDone);
    WriteRaw(stdout, path + '\n');
  }
  return kExitDone;
}

TWriteFormPdf formPdfWriter = nullptr;
std::string formPdfMissing;

// The number of characters of a UTF-8 text.
std::size_t Characters(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A large form takes a while (some 2.6 ms a sheet): on a terminal, standard
// error shows which sheet is being written, on one line rewritten in place
// and wiped once done. Written to a file or a pipe, nothing is added.
class TTerminalProgress {
public:
  TTerminalProgress() : FOn(::isatty(STDERR_FILENO) == 1) {}
  ~TTerminalProgress() {
    if (FWidth > 0) WriteRaw(stderr, '\r' + std::string(FWidth, ' ') + '\r');
  }
  TTerminalProgress(const TTerminalProgress&) = delete;
  TTerminalProgress& operator=(const TTerminalProgress&) = delete;

  TProgress Callback() {
    if (!FOn) return {};
    return [this](int sheet, int sheets) {
      Show(sheet, sheets);
      return true;
    };
  }

private:
  void Show(int sheet, int sheets) {
    // Ten times a second is what an eye follows; every sheet would be thousands of writes.
    const auto now = std::chrono::steady_clock::now();
    if (FWidth > 0 && now - FLast < std::chrono::milliseconds(100)) return;
    FLast = now;
    const std::string line = "Лист " + std::to_string(sheet) + " из " + std::to_string(sheets);
    WriteRaw(stderr, '\r' + line);
    std::fflush(stderr);
    FWidth = std::max(FWidth, Characters(line));
  }

  bool FOn;
  std::size_t FWidth = 0;
  std::chrono::steady_clock::time_point FLast;
};

// The Print command without a printer: every sheet of the form into one PDF.
int RunPdf(const TCommand&, const std::vector<std::string>& files, const TParsed& parsed) {
  const TDate today = *TodayOption(kCommands[5], parsed);
  if (!IsStandardOutput(files[1]) &&
      OutputIsInput(files[0], files[1], "это файл самой декларации; бланк PDF записывается в другой файл."))
    return kExitError;
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const TCheckCommandResult result = RunCheckCommand(decl, today);
  if (!decl.CheckPassed) {
    PrintCheck(Err, result);
    return kExitFailed;
  }
  if (!formPdfWriter) {
    Err(formPdfMissing);
    return kExitError;
  }
  // A failed write reaches Run, which reports it and exits with 2, after the
  // progress line is wiped.
  TTerminalProgress progress;
  formPdfWriter(decl, today, files[1], progress.Callback());
  if (sink.Report) sink.Report->Out.push_back(Shown(files[1]));
  return kExitDone;
}

const TCommand* Find(std::string_view name) {
  for (const TCommand& c : kCommands)
    if (name == c.Name) return &c;
  return nullptr;
}

// One run of a command over its files; what it throws is reported as the
// tool has always reported it, and ends only this run.
int RunOne(const TCommand& c, const std::vector<std::string>& files, const TParsed& parsed) {
  try {
    return c.Runner(c, files, parsed);
  } catch (const std::bad_alloc&) {
    Err("Недостаточно ресурсов для программы.");
  } catch (const std::exception& e) {
    ErrMessage(e.what());
  }
  return kExitError;
}

void AddLines(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* key, const std::vector<std::string>& lines) {
  w.Key(key);
  w.StartArray();
  for (const std::string& line : lines) w.String(line.data(), static_cast<rapidjson::SizeType>(line.size()));
  w.EndArray();
}

// {"file":…,"exit":…,"out":[…],"err":[…]}, and for dump "declaration":{…}.
void WriteReportLine(const std::string& file, int code, const TReport& report) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  const std::string shown = Shown(file);
  w.Key("file");
  w.String(shown.data(), static_cast<rapidjson::SizeType>(shown.size()));
  w.Key("exit");
  w.Int(code);
  if (report.Declaration) {
    w.Key("declaration");
    w.RawValue(report.Declaration->data(), report.Declaration->size(), rapidjson::kObjectType);
  } else {
    AddLines(w, "out", report.Out);
  }
  AddLines(w, "err", report.Err);
  w.EndObject();
  WriteRaw(stdout, std::string_view(buffer.GetString(), buffer.GetSize()));
  WriteRaw(stdout, "\n");
}

int Dispatch(int argc, const char* const* argv) {
  if (argc < 2) return UsageError("Не указана команда.", Usage());
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    WriteRaw(stdout, Usage());
    return kExitDone;
  }
  const TCommand* command = Find(name);
  if (!command) return UsageError("Неизвестная команда: " + Shown(name), Usage());

  const TParsed parsed = ParseOptions(*command, std::span<const char* const>(argv + 2, argv + argc));
  if (parsed.Failed) {
    std::string message;
    if (parsed.Unknown.empty()) {
      message = "Ошибка в параметрах команды " + std::string(name) + " (" + parsed.Error + ")";
    } else {
      message = "Неизвестный параметр: ";
      for (std::size_t i = 0; i < parsed.Unknown.size(); ++i)
        message += (i > 0 ? ", " : "") + Shown(parsed.Unknown[i]);
    }
    return UsageError(message, CommandUsage(*command));
  }
  // Of two values the last would quietly win.
  for (const TOption* o : command->Options)
    if (parsed.Count(*o) > 1)
      return UsageError(std::string("Параметр --") + o->Name + " указан больше одного раза", CommandUsage(*command));
  if (parsed.IsSet("help")) {
    WriteRaw(stdout, CommandUsage(*command));
    return kExitDone;
  }
  const std::vector<std::string>& files = parsed.Files;
  const std::size_t per = command->Files;
  if (files.size() < per || (!command->Batch && files.size() > per) || files.size() % per != 0)
    return UsageError(files.size() < per ? "Не хватает аргументов команды " + std::string(name) + '.'
                                         : "Лишние аргументы команды " + std::string(name) + '.',
                      CommandUsage(*command));
  // The options are checked once, before any file is read.
  if (parsed.Value(kToday) && !TodayOption(*command, parsed)) return kExitError;
  if (parsed.Value(kNow) && !NowOption(*command, parsed)) return kExitError;

  const bool json = parsed.IsSet(kJson.Name);
  const std::size_t runs = files.size() / per;
  // Standard output holds the JSON lines then: a PDF there would be mixed into them.
  if (json && command->Runner == RunPdf)
    for (std::size_t r = 0; r < runs; ++r)
      if (IsStandardOutput(files[r * per + 1]))
        return UsageError("С --json PDF не выводится на стандартный вывод («-»): там строки JSON; укажите файл.",
                          CommandUsage(*command));
  int worst = kExitDone;
  for (std::size_t r = 0; r < runs; ++r) {
    const std::vector<std::string> mine(files.begin() + static_cast<std::ptrdiff_t>(r * per),
                                        files.begin() + static_cast<std::ptrdiff_t>((r + 1) * per));
    TReport report;
    sink = {};
    if (json) sink.Report = &report;
    else if (runs > 1) sink.Header = (r > 0 ? "\n==> " : "==> ") + Shown(mine[0]) + " <==\n";
    const int code = RunOne(*command, mine, parsed);
    sink = {};
    if (json) WriteReportLine(mine[0], code, report);
    worst = std::max(worst, code);
  }
  return worst;
}

}  // namespace

void SetFormPdfWriter(TWriteFormPdf writer, const std::string& missing) {
  formPdfWriter = writer;
  formPdfMissing = missing;
}

int Run(int argc, const char* const* argv) {
  int code;
  try {
    code = Dispatch(argc, argv);
  } catch (const std::bad_alloc&) {
    Err("Недостаточно ресурсов для программы.");
    code = kExitError;
  } catch (const std::exception& e) {
    ErrMessage(e.what());
    code = kExitError;
  }
  // Output that did not reach its file (a full disk, a closed pipe) is a failed write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Err("Не удаётся записать стандартный вывод.");
    code = kExitError;
  }
  return code;
}

}  // namespace cli
