#include "cli/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include "calc/DeclCheck.h"
#include "common/Clock.h"
#include "common/Text1251.h"
#include "calc/ExportFile.h"
#include "calc/MyRound1.h"
#include "cli/DeclJson.h"
#include "model/Date.h"
#include "model/DeclClass.h"
#include "model/Money.h"
#include "storage/FilePath.h"
#include "storage/LoadDeclaration.h"
#include "storage/DeclFile.h"

namespace cli {
namespace {

// ---- output ---------------------------------------------------------------

// A file name that is not UTF-8 shows its stray bytes as \xC8 (see Text1251.h).
void Write(std::FILE* to, const QString& text) {
  const QByteArray bytes = text1251::Readable(text).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
}

void Out(const QString& line) { Write(stdout, line + '\n'); }
void Err(const QString& line) { Write(stderr, line + '\n'); }

// A message of core (UTF-8, with file names as their bytes). Some storage
// messages break their line with a bare carriage return, which a terminal
// would print over the first half.
void ErrMessage(const char* utf8) {
  QString text = text1251::FromFileName(utf8);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace('\r', '\n');
  Err(text);
}

using text1251::FileName;
using text1251::FromFileName;

// ---- options and commands -------------------------------------------------

struct TOption {
  const char* Name;
  const char* ValueName;
  const char* Description;
};

constexpr TOption kToday{"today", "ДД.ММ.ГГГГ", "дата, с которой сравнивается проверка (по умолчанию — часы компьютера)"};
constexpr TOption kDir{"dir", "DIR", "папка для файла выгрузки (по умолчанию — текущая папка)"};
constexpr TOption kNow{"now", "\"ДД.ММ.ГГГГ ЧЧ:ММ:СС\"", "момент выгрузки (по умолчанию — часы компьютера)"};

struct TCommand;
using TRunner = int (*)(const TCommand&, const QStringList& files, const QCommandLineParser& parser);

struct TCommand {
  const char* Name;
  const char* Synopsis;  // the arguments after the name
  const char* Summary;
  std::span<const TOption* const> Options;
  qsizetype Files;  // positional arguments, exactly
  TRunner Runner;
};

int RunDump(const TCommand&, const QStringList& files, const QCommandLineParser&);
int RunBuild(const TCommand&, const QStringList& files, const QCommandLineParser&);
int RunCheck(const TCommand&, const QStringList& files, const QCommandLineParser&);
int RunTotals(const TCommand&, const QStringList& files, const QCommandLineParser&);
int RunExport(const TCommand&, const QStringList& files, const QCommandLineParser&);
int RunPdf(const TCommand&, const QStringList& files, const QCommandLineParser&);

constexpr const TOption* kCheckOptions[] = {&kToday};
constexpr const TOption* kExportOptions[] = {&kDir, &kNow};

constexpr TCommand kCommands[] = {
    {"dump", "FILE.nrd", "декларация в виде JSON на стандартный вывод", {}, 1, RunDump},
    {"build", "INPUT.json OUTPUT.nrd", "записывает файл декларации по описанию в JSON (OUTPUT «-» — на стандартный вывод)",
     {}, 2, RunBuild},
    {"check", "FILE.nrd [--today ДД.ММ.ГГГГ]", "проверяет декларацию и выводит строки окна проверки", kCheckOptions, 1,
     RunCheck},
    {"totals", "FILE.nrd", "итоговые суммы декларации и показатели бланка, по строке «имя=значение»", {}, 1,
     RunTotals},
    {"export", "FILE.nrd [--dir DIR] [--now \"ДД.ММ.ГГГГ ЧЧ:ММ:СС\"]",
     "проверяет декларацию и, если проверка пройдена, записывает файл выгрузки и выводит его полное имя",
     kExportOptions, 1, RunExport},
    {"pdf", "FILE.nrd OUTPUT.pdf [--today ДД.ММ.ГГГГ]",
     "проверяет декларацию и, если проверка пройдена, записывает все листы бланка в файл PDF "
     "(дата подтверждения на листе 1 — --today; OUTPUT «-» — на стандартный вывод)",
     kCheckOptions, 2, RunPdf},
};

QString Usage() {
  QString u = QStringLiteral("Использование: tavelia-cli КОМАНДА АРГУМЕНТЫ\n\nКоманды:\n");
  for (const TCommand& c : kCommands)
    u += QStringLiteral("  tavelia-cli %1 %2\n      %3\n")
             .arg(QString::fromUtf8(c.Name), QString::fromUtf8(c.Synopsis), QString::fromUtf8(c.Summary));
  u += QStringLiteral(
      "\nПодробнее о команде: tavelia-cli КОМАНДА --help\n"
      "\nКоды завершения: 0 — выполнено; 1 — декларация не прошла проверку или итоговые суммы\n"
      "превышают допустимые; 2 — ошибка в командной строке или файл не удаётся прочитать или записать.\n"
      "\nВыходной файл записывается только как обычный файл: устройство, канал, сокет или папка на его\n"
      "месте, как и символическая ссылка другого пользователя в общей папке (/tmp), отклоняются с\n"
      "кодом 2. Для вывода в канал build и pdf принимают «-» (стандартный вывод).\n");
  return u;
}

QString CommandUsage(const TCommand& c) {
  QString u = QStringLiteral("Использование: tavelia-cli %1 %2\n%3\n")
                  .arg(QString::fromUtf8(c.Name), QString::fromUtf8(c.Synopsis), QString::fromUtf8(c.Summary));
  if (!c.Options.empty()) u += QStringLiteral("\nПараметры:\n");
  for (const TOption* o : c.Options)
    u += QStringLiteral("  --%1 %2\n      %3\n")
             .arg(QString::fromUtf8(o->Name), QString::fromUtf8(o->ValueName), QString::fromUtf8(o->Description));
  return u;
}

int UsageError(const QString& message, const QString& usage) {
  Err(message);
  Err(QString());
  Write(stderr, usage);
  return kExitError;
}

// ---- shared steps -----------------------------------------------------------

// Loads the declaration and reports a failure as the main window's Open does.
bool Load(const QString& path, TDeclClass& decl) {
  const std::string name = text1251::FileName(path);
  const TLoadResult result = LoadDeclaration(decl, name);
  if (result.Ok()) return true;
  if (result.Failure == TLoadFailure::NotFound)
    Err(QStringLiteral("Файл декларации не найден: %1").arg(path));
  else
    ErrMessage(result.Message.c_str());
  if (!result.Detail.empty()) ErrMessage(result.Detail.c_str());
  return false;
}

void PrintCheck(void (*print)(const QString&), const TCheckCommandResult& result) {
  for (const std::string& line : result.Check.Lines) print(QString::fromStdString(line));
  if (result.Overflow) print(QString::fromUtf8(kOverflowMessage));
}

// ---- commands ---------------------------------------------------------------

int RunDump(const TCommand&, const QStringList& files, const QCommandLineParser&) {
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  // Written as it is made; after a failed write (a closed pipe) nothing more
  // is tried, and Run reports it.
  decljson::WriteJsonText(decl, [](std::string_view part) {
    if (!std::ferror(stdout)) std::fwrite(part.data(), 1, part.size(), stdout);
  });
  return kExitDone;
}

// The output replaces its file: never the input, by whatever name or link
// (the same file by device and inode). Reports it and says so.
bool OutputIsInput(const QString& input, const QString& output, const QString& why) {
  if (!IsSameFile(FileName(input), FileName(output))) return false;
  Err(QStringLiteral("%1: %2").arg(output, why));
  return true;
}

// "-" as an output file is standard output, for pipes.
bool IsStandardOutput(const QString& output) { return output == QLatin1String(pdf_module::kStandardOutput); }

// The text of build's input, at most decljson::kMaxJsonSize bytes: never more
// is read, whatever the input is (/dev/zero, a pipe). Nullopt after reporting.
std::optional<QByteArray> ReadJsonInput(const QString& path) {
  const int fd = ::open(FileName(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Err(errno == ENOENT ? QStringLiteral("Файл не найден: %1").arg(path)
                        : QStringLiteral("Невозможно открыть файл: %1").arg(path));
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    Err(QStringLiteral("Невозможно открыть файл: %1").arg(path));
    return std::nullopt;
  }
  auto tooLong = [&] {
    Err(QStringLiteral("%1: %2").arg(path, QString::fromStdString(decljson::TooLongMessage())));
    return std::nullopt;
  };
  if (S_ISREG(st.st_mode) && st.st_size > decljson::kMaxJsonSize) return tooLong();
  QByteArray text;
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<qsizetype>(st.st_size));
  // One byte beyond the bound tells a longer input from one of just that length.
  constexpr qsizetype kPiece = 1 << 16;
  for (;;) {
    const qsizetype had = text.size();
    const qsizetype want = std::min(kPiece, decljson::kMaxJsonSize + 1 - had);
    text.resize(had + want);
    const ssize_t n = ::read(fd, text.data() + had, static_cast<std::size_t>(want));
    if (n < 0 && errno == EINTR) {
      text.resize(had);
      continue;
    }
    if (n < 0) {
      Err(QStringLiteral("Невозможно прочитать файл: %1").arg(path));
      return std::nullopt;
    }
    text.resize(had + n);
    if (n == 0) return text;
    if (text.size() > decljson::kMaxJsonSize) return tooLong();
  }
}

int RunBuild(const TCommand&, const QStringList& files, const QCommandLineParser&) {
  if (!IsStandardOutput(files[1]) &&
      OutputIsInput(files[0], files[1], QStringLiteral("это файл описания в JSON; декларация записывается в другой файл.")))
    return kExitError;
  const std::optional<QByteArray> input = ReadJsonInput(files[0]);
  if (!input) return kExitError;
  const QByteArray& text = *input;
  TDeclClass decl;
  try {
    decljson::FromJsonText(text, decl);
  } catch (const decljson::EJsonInput& e) {
    Err(QStringLiteral("%1: %2").arg(files[0], QString::fromUtf8(e.what())));
    return kExitError;
  }
  // A failed save reaches Run, which reports it and exits with 2.
  if (IsStandardOutput(files[1])) {
    const std::string bytes = SaveDeclarationToBytes(decl);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  } else {
    SaveDeclaration(decl, FileName(files[1]));
  }
  return kExitDone;
}

// A date option, or today's date when it is absent; nullopt after reporting a bad one.
std::optional<TDate> TodayOption(const TCommand& c, const QCommandLineParser& parser) {
  if (!parser.isSet(kToday.Name)) return clock_source::Today();
  const QString text = parser.value(kToday.Name);
  if (auto d = ParseDate(text.toStdString())) return d;
  UsageError(QStringLiteral("Неверная дата --today \"%1\": ожидается ДД.ММ.ГГГГ").arg(text), CommandUsage(c));
  return std::nullopt;
}

int RunCheck(const TCommand& c, const QStringList& files, const QCommandLineParser& parser) {
  const auto today = TodayOption(c, parser);
  if (!today) return kExitError;
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const TCheckCommandResult result = RunCheckCommand(decl, *today);
  PrintCheck(Out, result);
  return decl.CheckPassed ? kExitDone : kExitFailed;
}

int RunTotals(const TCommand&, const QStringList& files, const QCommandLineParser&) {
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const bool withinLimits = ComputeTotals(decl);
  const TFormFigures f = FormFigures(decl);
  auto money = [](const char* name, Money m) { Out(QStringLiteral("%1=%2").arg(QLatin1String(name), QString::fromStdString(m.ToString()))); };
  auto whole = [](const char* name, std::int64_t v) { Out(QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(v)); };
  money("TaxTotal", decl.TaxTotal);
  money("TaxPaidTotal", decl.TaxPaidTotal);
  money("TaxToRefund", decl.TaxToRefund);
  money("TaxToPay", decl.TaxToPay);
  whole("SheetCount", decl.SheetCount);
  Out(withinLimits ? QStringLiteral("Overflow=false") : QStringLiteral("Overflow=true"));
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

int RunExport(const TCommand& c, const QStringList& files, const QCommandLineParser& parser) {
  TDateTime now = clock_source::Now();
  if (parser.isSet(kNow.Name)) {
    const QString text = parser.value(kNow.Name);
    auto parsed = ParseDateTime(text.toStdString());
    if (!parsed)
      return UsageError(QStringLiteral("Неверный момент --now \"%1\": ожидается \"ДД.ММ.ГГГГ ЧЧ:ММ:СС\"").arg(text),
                        CommandUsage(c));
    now = *parsed;
  }
  // Without --dir the file goes into the current folder, as a command-line
  // tool's output does. A relative folder is taken from the working one, by
  // the bytes of both names.
  QString folder = parser.isSet(kDir.Name) ? parser.value(kDir.Name) : QStringLiteral(".");
  std::error_code ec;
  if (const std::filesystem::path here = std::filesystem::current_path(ec); QDir::isRelativePath(folder) && !ec)
    folder = FromFileName(here.native()) + '/' + folder;
  folder = QDir::cleanPath(folder);
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const TCheckCommandResult result = RunCheckCommand(decl, now.Date);
  if (!decl.CheckPassed) {
    PrintCheck(Err, result);
    return kExitFailed;
  }
  // The export file's name comes from the declaration: it may name the declaration itself.
  if (OutputIsInput(files[0], QDir(folder).filePath(FromFileName(ExportFileName(decl))),
                    QStringLiteral("это файл самой декларации; выгрузку запишите в другую папку (--dir).")))
    return kExitError;
  // A failed write reaches Run, which reports it and exits with 2. The path
  // goes out as its bytes, for a script to open.
  const std::string path = WriteExportFile(decl, FileName(folder), now) + '\n';
  std::fwrite(path.data(), 1, path.size(), stdout);
  return kExitDone;
}

pdf_module::TWriteFormPdf formPdfWriter = nullptr;
QString formPdfMissing;

// A large form takes a while (some 2.6 ms a sheet): on a terminal, standard
// error shows which sheet is being written, on one line rewritten in place
// and wiped once done. Written to a file or a pipe, nothing is added.
class TTerminalProgress {
public:
  TTerminalProgress() : FOn(::isatty(STDERR_FILENO) == 1) {}
  ~TTerminalProgress() {
    if (FWidth > 0) Write(stderr, '\r' + QString(FWidth, ' ') + '\r');
  }
  TTerminalProgress(const TTerminalProgress&) = delete;
  TTerminalProgress& operator=(const TTerminalProgress&) = delete;

  pdf_module::TProgress Callback() {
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
    const QString line = QStringLiteral("Лист %1 из %2").arg(sheet).arg(sheets);
    Write(stderr, '\r' + line);
    std::fflush(stderr);
    FWidth = std::max(FWidth, line.size());
  }

  bool FOn;
  qsizetype FWidth = 0;
  std::chrono::steady_clock::time_point FLast;
};

// The Print command without a printer: every sheet of the form into one PDF.
int RunPdf(const TCommand& c, const QStringList& files, const QCommandLineParser& parser) {
  const auto today = TodayOption(c, parser);
  if (!today) return kExitError;
  if (!IsStandardOutput(files[1]) &&
      OutputIsInput(files[0], files[1], QStringLiteral("это файл самой декларации; бланк PDF записывается в другой файл.")))
    return kExitError;
  TDeclClass decl;
  if (!Load(files[0], decl)) return kExitError;
  const TCheckCommandResult result = RunCheckCommand(decl, *today);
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
  formPdfWriter(decl, *today, FileName(files[1]), progress.Callback());
  return kExitDone;
}

const TCommand* Find(const QString& name) {
  for (const TCommand& c : kCommands)
    if (name == QLatin1String(c.Name)) return &c;
  return nullptr;
}

int Dispatch(const QStringList& args) {
  if (args.size() < 2) return UsageError(QStringLiteral("Не указана команда."), Usage());
  const QString name = args[1];
  if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
    Write(stdout, Usage());
    return kExitDone;
  }
  const TCommand* command = Find(name);
  if (!command) return UsageError(QStringLiteral("Неизвестная команда: %1").arg(name), Usage());

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  parser.addOption(help);
  for (const TOption* o : command->Options)
    parser.addOption(QCommandLineOption(QString::fromUtf8(o->Name), QString(), QString::fromUtf8(o->ValueName)));
  // The parser skips the first element as the program's name; here that is the command.
  if (!parser.parse(args.mid(1))) {
    const QStringList unknown = parser.unknownOptionNames();
    const QString message = unknown.isEmpty()
                                ? QStringLiteral("Ошибка в параметрах команды %1 (%2)").arg(name, parser.errorText())
                                : QStringLiteral("Неизвестный параметр: %1").arg(unknown.join(QStringLiteral(", ")));
    return UsageError(message, CommandUsage(*command));
  }
  // The parser would quietly take the last of two values.
  for (const TOption* o : command->Options)
    if (parser.values(QString::fromUtf8(o->Name)).size() > 1)
      return UsageError(QStringLiteral("Параметр --%1 указан больше одного раза").arg(QString::fromUtf8(o->Name)),
                        CommandUsage(*command));
  if (parser.isSet(help)) {
    Write(stdout, CommandUsage(*command));
    return kExitDone;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() != command->Files)
    return UsageError(files.size() < command->Files ? QStringLiteral("Не хватает аргументов команды %1.").arg(name)
                                                    : QStringLiteral("Лишние аргументы команды %1.").arg(name),
                      CommandUsage(*command));
  return command->Runner(*command, files, parser);
}

}  // namespace

void SetFormPdfWriter(pdf_module::TWriteFormPdf writer, const QString& missing) {
  formPdfWriter = writer;
  formPdfMissing = missing;
}

int Run(const QStringList& args) {
  int code;
  try {
    code = Dispatch(args);
  } catch (const std::bad_alloc&) {
    Err(QStringLiteral("Недостаточно ресурсов для программы."));
    code = kExitError;
  } catch (const std::exception& e) {
    ErrMessage(e.what());
    code = kExitError;
  }
  // Output that did not reach its file (a full disk, a closed pipe) is a failed write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Err(QStringLiteral("Не удаётся записать стандартный вывод."));
    code = kExitError;
  }
  return code;
}

}  // namespace cli
