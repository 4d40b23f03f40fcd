// Runs the built tavelia-cli as a user would and checks its output, its
// messages and its exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Poppler.h"

namespace {

const QString kCli = QStringLiteral(TAVELIA_CLI_PATH);
const QString kData = QStringLiteral(TAVELIA_CLI_DATA);

const QString kBadFormat = QStringLiteral("Неправильный формат файла декларации, возможно он поврежден.");
const QString kHeadingFindings = QStringLiteral("Отсутствуют значения следующих обязательных полей:");
const QString kNoErrors = QStringLiteral("Ошибок не обнаружено");
const QString kOverflow =
    QStringLiteral("Итоговые суммы превышают предельнодопустимые и не могут быть корректно напечатаны");

struct TRun {
  int Code = -1;
  QString Out;
  QString Err;
  QStringList OutLines() const { return Lines(Out); }
  QStringList ErrLines() const { return Lines(Err); }
  static QStringList Lines(const QString& text) {
    QStringList l = text.split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
  }
};

std::ostream& operator<<(std::ostream& os, const TRun& r) {
  return os << "exit " << r.Code << "\nstdout:\n" << r.Out.toStdString() << "stderr:\n" << r.Err.toStdString();
}

TRun Cli(const QStringList& args, const QString& program = kCli) {
  QProcess p;
  p.start(program, args);
  TRun r;
  if (!p.waitForStarted() || !p.waitForFinished(60000)) return r;
  r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;  // -2: it crashed
  r.Out = QString::fromUtf8(p.readAllStandardOutput());
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// Runs the tool with its arguments as bytes (file names need not be UTF-8),
// in the locale C.UTF-8, from the folder cwd when one is given.
struct TByteRun {
  int Code = -1;
  QByteArray Out;
  QByteArray Err;
};

std::ostream& operator<<(std::ostream& os, const TByteRun& r) {
  return os << "exit " << r.Code << "\nstdout:\n" << r.Out.toStdString() << "stderr:\n" << r.Err.toStdString();
}

TByteRun CliBytes(const std::vector<std::string>& args, const std::string& cwd = {}) {
  TByteRun r;
  QTemporaryDir spool;
  if (!spool.isValid()) return r;
  const std::string out = QFile::encodeName(spool.filePath("out")).toStdString();
  const std::string err = QFile::encodeName(spool.filePath("err")).toStdString();
  // Everything the child needs is made before it is forked.
  std::vector<std::string> words{kCli.toStdString()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars{"LC_ALL=C.UTF-8"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) vars.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  QFile o(spool.filePath("out")), e(spool.filePath("err"));
  if (o.open(QIODevice::ReadOnly)) r.Out = o.readAll();
  if (e.open(QIODevice::ReadOnly)) r.Err = e.readAll();
  return r;
}

// The names in a folder, as their bytes.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().native());
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The same by a name of bytes.
QByteArray ReadRaw(const std::string& path) {
  QFile f;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return QByteArray();
  return f.readAll();
}

void WriteRaw(const std::string& path, const QByteArray& bytes) {
  QFile f;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_TRUE(fd >= 0 && f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) << path;
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QJsonObject ParseObject(const QByteArray& text) {
  QJsonParseError e;
  QJsonDocument d = QJsonDocument::fromJson(text, &e);
  EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << "\n" << text.toStdString();
  return d.object();
}

QJsonObject Fixture(const char* name) { return ParseObject(ReadBytes(kData + '/' + QLatin1String(name))); }

// What dump gives for a declaration with nothing filled in: every key.
QJsonObject EmptyDeclaration() {
  return ParseObject(R"({
    "Person": {
      "Info": {"Surname": "", "FirstName": "", "Patronymic": "", "INN": "", "BirthDate": ""},
      "Doc": {"DocCode": "", "DocName": "", "DocSeriesNumber": "", "DocNumber": "", "DocIssueDate": ""},
      "Address": {"ForeignAddress": "", "PostIndex": "", "RegionCode": "", "District": "", "City": "",
                  "Settlement": "", "Street": "", "House": "", "Building": "", "Flat": ""},
      "HomePhone": {"PhoneCode": "", "PhoneNumber": ""}, "WorkPhone": {"PhoneCode": "", "PhoneNumber": ""}},
    "AdvanceTax": "0", "ExpectedIncome": "0", "InspectionCode": "", "ExpenseDocSheets": "",
    "SubmitWay": 0, "Sex": 0, "AddressKind": 0, "Incomes30": [], "IncomesSpecial": []})");
}

// Sets one nested key, e.g. Set(o, {"Person", "Info", "INN"}, "").
void Set(QJsonObject& o, QStringList path, const QJsonValue& value) {
  const QString key = path.takeFirst();
  if (path.isEmpty()) {
    o[key] = value;
    return;
  }
  QJsonObject inner = o[key].toObject();
  Set(inner, path, value);
  o[key] = inner;
}

class CliTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const QString& name) const { return dir_.filePath(name); }

  QString WriteJson(const QString& name, const QJsonObject& o) {
    const QString path = Path(name);
    WriteBytes(path, QJsonDocument(o).toJson());
    return path;
  }

  // A declaration file made by build; fails the test when build does.
  QString Build(const QJsonObject& o, const QString& name = QStringLiteral("decl.nrd")) {
    const QString nrd = Path(name);
    const TRun r = Cli({"build", WriteJson(name + ".json", o), nrd});
    EXPECT_EQ(r.Code, 0) << r;
    EXPECT_EQ(r.Err, QString()) << r;
    return nrd;
  }

  QTemporaryDir dir_;
};

// ---- build and dump ----------------------------------------------------------

struct TRoundTrip {
  const char* Name;
  QJsonObject Input;
  QJsonObject Expected;  // what dump gives back
};

QJsonObject WithIncomes(QJsonArray incomes30, QJsonArray special) {
  QJsonObject o = EmptyDeclaration();
  o["Incomes30"] = incomes30;
  o["IncomesSpecial"] = special;
  return o;
}

QJsonObject Income(int code, const char* name, const char* rate, const char* amount = "1") {
  return QJsonObject{{"Code", code},   {"SourceName", QString::fromUtf8(name)}, {"Amount", amount},
                     {"TaxWithheld", "0"}, {"Rate", rate}, {"TaxableAmount", amount}};
}

std::vector<TRoundTrip> RoundTrips() {
  std::vector<TRoundTrip> cases;
  cases.push_back({"complete declaration, Cyrillic, blanks, №, «»", Fixture("complete.json"), Fixture("complete.json")});
  cases.push_back({"declaration without INN", Fixture("petrov.json"), Fixture("petrov.json")});
  cases.push_back({"empty object gives every key", QJsonObject(), EmptyDeclaration()});
  {
    QJsonObject partial{{"Person", QJsonObject{{"Info", QJsonObject{{"Surname", "Ёлкин"}}}}}, {"Sex", 1}};
    QJsonObject expected = EmptyDeclaration();
    Set(expected, {"Person", "Info", "Surname"}, QStringLiteral("Ёлкин"));
    expected["Sex"] = 1;
    cases.push_back({"missing keys are empty or 0", partial, expected});
  }
  {
    // A special-rate entry of rate 30 joins the 30 % list after its entries.
    QJsonObject in = WithIncomes({Income(1010, "А", "30")}, {Income(2000, "Б", "20"), Income(2010, "В", "30")});
    QJsonObject out = WithIncomes({Income(1010, "А", "30"), Income(2010, "В", "30")}, {Income(2000, "Б", "20")});
    cases.push_back({"special rate 30 moves to the 30 % list", in, out});
  }
  {
    QJsonObject in = EmptyDeclaration();
    in["Incomes30"] = QJsonArray{QJsonObject{{"Code", 1010}}};
    cases.push_back({"30 % entry without rate", in, WithIncomes({Income(1010, "", "30", "0")}, {})});
  }
  {
    QJsonObject limits = WithIncomes({Income(-2147483648, "min", "30", "-922337203685477.5808")},
                                     {Income(2147483647, "max", "0.0001", "922337203685477.5807")});
    limits["SubmitWay"] = 65535;
    limits["AddressKind"] = 0;
    limits["AdvanceTax"] = "-0.5";
    cases.push_back({"limits of every number type", limits, limits});
  }
  {
    QJsonObject controls = EmptyDeclaration();
    Set(controls, {"Person", "Address", "ForeignAddress"}, QStringLiteral("строка 1\nстрока 2\t\"кавычки\" \\"));
    Set(controls, {"Person", "Doc", "DocIssueDate"}, QStringLiteral("  .  .    "));
    cases.push_back({"control characters, quotes, empty date mask", controls, controls});
  }
  {
    // dump copies eight plain bytes at a time and the rest a byte at a time:
    // a character to escape or to widen at every place of texts around those
    // steps, and one text longer than the pieces it is written in (U+0098,
    // which Qt's writer leaves as it is, has a test of its own below). The rates
    // and amounts repeat and change, as dump copies a repeated one.
    const QString specials[] = {"\"", "\\", "\n", QString(QChar(0x1F)), QString(QChar(0x7F)), "Ж", "№", "/"};
    const QString plain = "abcdefghijklmnopq";
    QJsonArray special;
    auto add = [&](const QString& name) {
      const int i = static_cast<int>(special.size());
      const char* rate = i % 5 < 3 ? "13" : i % 5 == 3 ? "-922337203685477.5808" : "0.0001";
      const QString amount = QString::number(i % 3) + ".5";
      special.append(QJsonObject{{"Code", i}, {"SourceName", name}, {"Amount", amount}, {"TaxWithheld", "0"},
                                 {"Rate", rate}, {"TaxableAmount", i % 4 ? amount : QStringLiteral("7")}});
    };
    for (qsizetype n = 0; n <= plain.size(); ++n) {
      add(plain.left(n));
      for (const QString& c : specials)
        for (qsizetype at = 0; at < n; ++at) add(plain.left(n).replace(at, 1, c));
    }
    add(QString(5000, 'x') + specials[0] + QString(3000, QChar(0x416)) + specials[3]);
    cases.push_back({"texts escaped at every place of the steps dump takes", WithIncomes({}, special),
                     WithIncomes({}, special)});
  }
  return cases;
}

TEST_F(CliTest, BuildThenDumpGivesTheJsonBack) {
  for (const TRoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.Name);
    const QString nrd = Build(c.Input);
    const TRun r = Cli({"dump", nrd});
    ASSERT_EQ(r.Code, 0) << r;
    EXPECT_EQ(r.Err, QString());
    EXPECT_EQ(ParseObject(r.Out.toUtf8()), c.Expected) << r.Out.toStdString();
    // The text is the document's indented form, byte for byte.
    EXPECT_EQ(r.Out.toUtf8(), QJsonDocument(ParseObject(r.Out.toUtf8())).toJson(QJsonDocument::Indented));
    // dump's own output is input for build, and the next round changes nothing.
    const QString again = Path("again.nrd");
    const QString againJson = Path("again.json");
    WriteBytes(againJson, r.Out.toUtf8());
    ASSERT_EQ(Cli({"build", againJson, again}).Code, 0);
    EXPECT_EQ(Cli({"dump", again}).Out, r.Out);
  }
}

TEST_F(CliTest, DumpOfAHandMadeFile) {
  // Written byte by byte in the file layout, incomes in the order 10 %, 30 %.
  const TRun r = Cli({"dump", kData + "/petrov.nrd"});
  ASSERT_EQ(r.Code, 0) << r;
  EXPECT_EQ(ParseObject(r.Out.toUtf8()), Fixture("petrov.json")) << r.Out.toStdString();
}

// Every byte a text of the file can hold (all but zero, which ends a text)
// comes back through dump and build: 0x98, which Windows-1251 leaves
// undefined, as U+0098.
TEST_F(CliTest, DumpThenBuildKeepsEveryByteOfTheTexts) {
  QByteArray every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  const QString placeholder(every.size(), 'q');
  const struct {
    const char* Name;
    QJsonObject (*Make)(const QString& text);
  } fields[] = {
      {"surname", [](const QString& t) { QJsonObject o; Set(o, {"Person", "Info", "Surname"}, t); return o; }},
      {"address abroad", [](const QString& t) { QJsonObject o; Set(o, {"Person", "Address", "ForeignAddress"}, t); return o; }},
      {"inspection code", [](const QString& t) { return QJsonObject{{"InspectionCode", t}}; }},
      {"source of an income", [](const QString& t) {
         QJsonObject income{{"Code", 1010}, {"SourceName", t}, {"Rate", "10"}};
         return QJsonObject{{"IncomesSpecial", QJsonArray{income}}};
       }},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.Name);
    // A file whose text holds every byte: the placeholder's, replaced.
    QByteArray file = ReadBytes(Build(f.Make(placeholder)));
    ASSERT_EQ(file.count(placeholder.toLatin1()), 1);
    file.replace(placeholder.toLatin1(), every);
    const QString nrd = Path("every.nrd");
    WriteBytes(nrd, file);
    const TRun dumped = Cli({"dump", nrd});
    ASSERT_EQ(dumped.Code, 0) << dumped;
    EXPECT_TRUE(dumped.Out.contains(QStringLiteral("\\u0098"))) << dumped;
    const QString json = Path("every.json");
    WriteBytes(json, dumped.Out.toUtf8());
    const QString back = Path("back.nrd");
    const TRun built = Cli({"build", json, back});
    ASSERT_EQ(built.Code, 0) << built;
    EXPECT_EQ(ReadBytes(back), file);
  }
}

TEST_F(CliTest, BuildWritesWhatTheProgramSaves) {
  // A new, untouched declaration is saved in exactly 300 bytes.
  EXPECT_EQ(ReadBytes(Build(QJsonObject())).size(), 300);
}

// ---- files that cannot be read ----------------------------------------------

struct TDamage {
  const char* Name;
  QByteArray (*Make)(const QByteArray& good);
  const char* FirstLine;   // the main window's message, or null for "the error's own message"
  const char* SecondLine;  // the storage layer's message, or null
};

const TDamage kDamages[] = {
    {"empty file", [](const QByteArray&) { return QByteArray(); },
     "Недостаточно ресурсов для программы.", "Создаваемый фаил отображения не может быть нулевой длины."},
    {"signature in lower case", [](const QByteArray& g) { return QByteArray("ndfl") + g.mid(4); },
     "Неправильный формат файла декларации, возможно он поврежден.", "Ошибка в формате хранилища"},
    {"shorter than the header", [](const QByteArray& g) { return g.left(30); },
     "Неправильный формат файла декларации, возможно он поврежден.", "Ошибка в формате хранилища"},
    {"cut in the middle of a value", [](const QByteArray& g) { return g.left(g.size() - 3); },
     "Неправильный формат файла декларации, возможно он поврежден.", "Ошибка в формате хранилища"},
    {"length field that is not a number",
     [](const QByteArray& g) { QByteArray b = g; b.replace("0011@PersonNaim", "00x1@PersonNaim"); return b; },
     "Неправильный формат файла декларации, возможно он поврежден.", "Ошибка в формате хранилища"},
    {"no @Avans stream", [](const QByteArray& g) { QByteArray b = g; b.replace("0006@Avans", "0006@Avanz"); return b; },
     "Попытка открытия несуществующего потока", nullptr},
    {"amount that is not a number",
     [](const QByteArray& g) { QByteArray b = g; b.replace("0006@Avans00010", "0006@Avans0001x"); return b; },
     nullptr, nullptr},
};

TEST_F(CliTest, DamagedFilesAreRefusedWithTheStorageMessage) {
  const QByteArray good = ReadBytes(Build(QJsonObject()));
  ASSERT_EQ(good.size(), 300);
  for (const TDamage& d : kDamages) {
    SCOPED_TRACE(d.Name);
    const QString path = Path("damaged.nrd");
    const QByteArray bytes = d.Make(good);
    ASSERT_NE(bytes, good);
    WriteBytes(path, bytes);
    for (const char* command : {"dump", "check", "totals", "export"}) {
      SCOPED_TRACE(command);
      QStringList args{command, path};
      if (QString(command) == "export") args << "--dir" << dir_.path();
      const TRun r = Cli(args);
      EXPECT_EQ(r.Code, 2) << r;
      EXPECT_EQ(r.Out, QString()) << r;
      ASSERT_FALSE(r.ErrLines().isEmpty()) << r;
      if (d.FirstLine) {
        EXPECT_EQ(r.ErrLines()[0], QString::fromUtf8(d.FirstLine)) << r;
      }
      if (d.SecondLine) {
        EXPECT_TRUE(r.ErrLines().contains(QString::fromUtf8(d.SecondLine))) << r;
      }
    }
    EXPECT_EQ(ReadBytes(path), bytes) << "reading changed the file";
  }
}

TEST_F(CliTest, MissingFileIsReportedAndNotCreated) {
  const QString path = Path("nowhere.nrd");
  for (const char* command : {"dump", "check", "totals"}) {
    SCOPED_TRACE(command);
    const TRun r = Cli({command, path});
    EXPECT_EQ(r.Code, 2) << r;
    ASSERT_FALSE(r.ErrLines().isEmpty()) << r;
    EXPECT_EQ(r.ErrLines()[0], QStringLiteral("Файл декларации не найден: ") + path);
    EXPECT_FALSE(QFileInfo::exists(path));
  }
}

// Read-only commands on one file at the same time all read it.
TEST_F(CliTest, ParallelReadersOfOneFileAllSucceed) {
  const QString nrd = Build(Fixture("complete.json"));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 12; ++i) {
      runs.push_back(std::make_unique<QProcess>());
      runs.back()->start(kCli, {i % 2 ? "dump" : "totals", nrd});
    }
    for (auto& p : runs) {
      ASSERT_TRUE(p->waitForFinished(60000));
      EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
  }
}

// What is not a damaged file, nor a missing folder, is not called one.
TEST_F(CliTest, ABusyFileAFolderAndAFolderThatTakesNoFilesSayWhatTheyAre) {
  const QString nrd = Build(Fixture("complete.json"));
  struct Case {
    const char* Name;
    QStringList Args;
    bool Hold;  // another program holds the file alone meanwhile
    QString Message;
  };
  const Case cases[] = {
      {"a file held by another program", {"dump", nrd}, true,
       QStringLiteral("Файл занят другой программой: %1. Повторите, когда она его освободит.").arg(nrd)},
      {"a folder as the declaration", {"check", dir_.path(), "--today", "15.06.2004"}, false,
       QStringLiteral("Указана папка, а не файл: %1").arg(dir_.path())},
      {"a folder that takes no files", {"export", nrd, "--dir", "/proc", "--now", "15.06.2004 10:30:05"}, false,
       QStringLiteral("Не удалось записать файл /proc/O5678902.001: нет доступа")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int held = c.Hold ? ::open(nrd.toLocal8Bit().constData(), O_RDONLY) : -1;
    if (c.Hold) {
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    const TRun r = Cli(c.Args);
    if (held >= 0) ::close(held);
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_EQ(r.ErrLines(), QStringList{c.Message}) << r;
    EXPECT_EQ(r.Out, QString()) << r;
  }
}

// ---- JSON that build refuses ----------------------------------------------------

struct TRefusal {
  const char* Json;
  const char* Key;  // named in the message
};

const TRefusal kRefusals[] = {
    {R"({"Foo": 1})", "«Foo»"},
    {R"({"Person": {"Info": {"Nickname": "x"}}})", "«Person.Info.Nickname»"},
    {R"({"Incomes30": [{"Code": 1010, "Percent": "30"}]})", "«Incomes30[0].Percent»"},
    {R"({"Sex": "1"})", "«Sex»"},
    {R"({"Sex": 1.5})", "«Sex»"},
    {R"({"SubmitWay": 65536})", "«SubmitWay»"},
    {R"({"AddressKind": -1})", "«AddressKind»"},
    {R"({"Incomes30": [{"Code": 2147483648}]})", "«Incomes30[0].Code»"},
    {R"({"IncomesSpecial": [{}, {"Code": "1010"}]})", "«IncomesSpecial[1].Code»"},
    {R"({"IncomesSpecial": [{"Code": -2147483649}]})", "«IncomesSpecial[0].Code»"},
    {R"({"AdvanceTax": 100})", "«AdvanceTax»"},
    {R"({"AdvanceTax": "12,5"})", "«AdvanceTax»"},
    {R"({"AdvanceTax": " 5"})", "«AdvanceTax»"},
    {R"({"AdvanceTax": ""})", "«AdvanceTax»"},
    {R"({"AdvanceTax": "5."})", "«AdvanceTax»"},
    {R"({"ExpectedIncome": "1.23456"})", "«ExpectedIncome»"},
    {R"({"IncomesSpecial": [{"Amount": "1e3"}]})", "«IncomesSpecial[0].Amount»"},
    {R"({"IncomesSpecial": [{"TaxWithheld": "922337203685477.5808"}]})", "«IncomesSpecial[0].TaxWithheld»"},
    {R"({"Incomes30": [{"Rate": "15"}]})", "«Incomes30[0].Rate»"},
    {R"({"Person": {"Info": {"Surname": "Müller"}}})", "«Person.Info.Surname»"},
    {R"({"Incomes30": [{"SourceName": "ООО 😀"}]})", "«Incomes30[0].SourceName»"},
    {R"({"Person": {"Doc": {"DocName": "\ud800"}}})", "(байт 32): invalid surrogate pair"},
    {R"({"Person": {"Info": {"Surname": "a\u0000b"}}})", "«Person.Info.Surname»"},
    {R"({"Person": {"Info": {"Surname": null}}})", "«Person.Info.Surname»"},
    {R"({"InspectionCode": 7701})", "«InspectionCode»"},
    {R"({"Person": []})", "«Person»"},
    {R"({"Person": {"WorkPhone": "4951234567"}})", "«Person.WorkPhone»"},
    {R"({"Incomes30": {}})", "«Incomes30»"},
    {R"({"Incomes30": [5]})", "«Incomes30[0]»"},
    {R"([])", "объектом"},
    // The parser would keep only the last of two equal keys.
    {R"({"Person": {}, "Person": {"Info": {}}})", "«Person» повторяется"},
    {R"({"Person": {"Info": {"Surname": "a", "FirstName": "b", "Surname": "c"}}})", "«Person.Info.Surname» повторяется"},
    {R"({"IncomesSpecial": [{}, {"Rate": "1", "Rate": "2"}]})", "«IncomesSpecial[1].Rate» повторяется"},
    {R"({"Sex": 1, "S\u0065x": 1})", "«Sex» повторяется"},
    {R"({"Foo": 1, "Foo": 2})", "«Foo»"},
    {R"({"Sex": 1)", "Ошибка в JSON"},
    {"", "Ошибка в JSON"},
};

TEST_F(CliTest, BuildRefusesBadJsonNamingTheKeyAndKeepsThePreviousFile) {
  const QString out = Path("previous.nrd");
  const QByteArray previous = ReadBytes(Build(QJsonObject(), "previous.nrd"));
  ASSERT_FALSE(previous.isEmpty());
  for (const TRefusal& c : kRefusals) {
    SCOPED_TRACE(c.Json);
    const QString in = Path("bad.json");
    WriteBytes(in, QByteArray(c.Json));
    const TRun r = Cli({"build", in, out});
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Key))) << r;
    EXPECT_EQ(ReadBytes(out), previous);
  }
}

TEST_F(CliTest, BuildSurvivesDeeplyNestedJson) {
  const QString in = Path("deep.json");
  WriteBytes(in, "{\"Person\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
  const TRun r = Cli({"build", in, Path("deep.nrd")});
  EXPECT_EQ(r.Code, 2) << r;
  EXPECT_FALSE(QFileInfo::exists(Path("deep.nrd")));
}

// However many keys an object holds, looking for a repeated one costs about
// as much as reading them: 400 000 keys are done with at once.
TEST_F(CliTest, BuildChecksManyKeysAtOnce) {
  constexpr int kKeys = 400000;
  auto keys = [](const char* prefix, QByteArray last) {
    QByteArray text = "{";
    for (int i = 0; i < kKeys; ++i) text += '"' + QByteArray(prefix) + QByteArray::number(i) + "\": 1, ";
    return text + last + "}";
  };
  QByteArray same = "{";
  for (int i = 0; i < kKeys; ++i) same += "\"Sex\": 1, ";
  same += "\"Sex\": 1}";
  const struct {
    const char* Name;
    QByteArray Json;
    const char* Message;
  } cases[] = {
      {"all different", keys("k", "\"end\": 1"), "Неизвестный ключ «end»"},
      {"the last repeats one in the middle", keys("k", "\"k200000\": 2"), "«k200000» повторяется"},
      {"in an inner object", "{\"Person\": {\"Info\": " + keys("k", "\"k7\": 2") + "}}", "«Person.Info.k7» повторяется"},
      {"one key throughout", same, "«Sex» повторяется"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString in = Path("keys.json");
    WriteBytes(in, c.Json);
    const TRun r = Cli({"build", in, Path("keys.nrd")});
    EXPECT_EQ(r.Code, 2) << r.Err.left(500).toStdString();
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Message))) << r.Err.left(500).toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("keys.nrd")));
  }
}

// The input is read up to a bound far above any declaration's JSON, and no
// further: an endless one is refused at once, naming the bound.
TEST_F(CliTest, BuildReadsItsInputUpToABound) {
  constexpr qint64 kBound = qint64{128} << 20;
  auto sparse = [&](const char* name, qint64 size) {
    const QString path = Path(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
    return path;
  };
  const struct {
    const char* Name;
    QString Input;
    const char* Message;
  } cases[] = {
      {"without end", QStringLiteral("/dev/zero"), "длиннее 128 МиБ (134217728 байт)"},
      {"a byte beyond the bound", sparse("over.json", kBound + 1), "длиннее 128 МиБ (134217728 байт)"},
      {"just the bound, read and refused as JSON", sparse("at.json", kBound), "Ошибка в JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Cli({"build", c.Input, Path("big.nrd")});
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Message))) << r;
    EXPECT_FALSE(QFileInfo::exists(Path("big.nrd")));
  }
}

TEST_F(CliTest, BuildReportsFilesItCannotReadOrWrite) {
  const QString json = WriteJson("ok.json", QJsonObject());
  struct {
    const char* Name;
    QStringList Args;
    const char* Message;
  } cases[] = {
      {"missing input", {"build", Path("none.json"), Path("x.nrd")}, "Файл не найден"},
      {"input is a folder", {"build", dir_.path(), Path("x.nrd")}, "Невозможно открыть файл"},
      {"output folder missing", {"build", json, Path("no/such/folder/x.nrd")}, "Невозможно открыть или создать фаил"},
      {"text too long to store", {"build", WriteJson("long.json", QJsonObject{{"Person", QJsonObject{{"Info",
          QJsonObject{{"Patronymic", QString(10000, 'a')}}}}}}), Path("x.nrd")}, "9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Cli(c.Args);
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Message))) << r;
    EXPECT_FALSE(QFileInfo::exists(Path("x.nrd")));
  }
}

// ---- check --------------------------------------------------------------------

QJsonObject Overflowing() {
  // Passes every test of the record, but the tax due has thirteen rouble digits.
  QJsonObject o = Fixture("complete.json");
  o["Incomes30"] = QJsonArray{Income(1010, "Источник", "30", "9999999999999")};
  o["IncomesSpecial"] = QJsonArray();
  return o;
}

TEST_F(CliTest, CheckPrintsTheWindowLinesAndDecides) {
  struct {
    const char* Name;
    QJsonObject Decl;
    const char* Today;
    int Code;
    QStringList Lines;
  } cases[] = {
      {"complete", Fixture("complete.json"), "01.06.2004", 0, {kNoErrors}},
      {"document issued today", Fixture("complete.json"), "20.05.2001", 0, {kNoErrors}},
      {"document issued tomorrow", Fixture("complete.json"), "19.05.2001", 1,
       {kHeadingFindings, QStringLiteral("Документ не может быть выдан в БУДУЩЕМ!")}},
      {"untouched declaration", QJsonObject(), "01.06.2004", 1,
       {kHeadingFindings, QStringLiteral("Фамилия"), QStringLiteral("Имя"), QStringLiteral("Серия и(или) Номер документа"),
        QStringLiteral("Дата рождения введена с ошибкой"), QStringLiteral("Дата выдачи документа введена с ошибкой"),
        QStringLiteral("Адрес зарубежом"), QStringLiteral("Код и Тип документа")}},
      {"totals out of range", Overflowing(), "01.06.2004", 1, {kNoErrors, kOverflow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Cli({"check", Build(c.Decl), "--today", c.Today});
    EXPECT_EQ(r.Code, c.Code) << r;
    EXPECT_EQ(r.OutLines(), c.Lines) << r;
    EXPECT_EQ(r.Err, QString()) << r;
  }
}

TEST_F(CliTest, CheckWithoutTodayUsesTheClock) {
  // Issued on 01.01.9999: in the future for every clock this test meets.
  QJsonObject o = Fixture("complete.json");
  Set(o, {"Person", "Doc", "DocIssueDate"}, QStringLiteral("01.01.9999"));
  const TRun r = Cli({"check", Build(o)});
  EXPECT_EQ(r.Code, 1) << r;
  EXPECT_TRUE(r.OutLines().contains(QStringLiteral("Документ не может быть выдан в БУДУЩЕМ!"))) << r;
  EXPECT_EQ(Cli({"check", Build(Fixture("complete.json"))}).Code, 0);
}

// ---- totals -------------------------------------------------------------------

TEST_F(CliTest, TotalsPrintsTheFiguresInOrder) {
  struct {
    const char* Name;
    QJsonObject Decl;
    int Code;
    QStringList Lines;
  } cases[] = {
      // 1000.05 at 30 % is 300.015 and 2000 at 15 % is 300: 600 due; 300.5 + 200 + 50 paid.
      {"complete", Fixture("complete.json"), 0,
       {"TaxTotal=600", "TaxPaidTotal=550.5", "TaxToRefund=0", "TaxToPay=49.5", "SheetCount=2", "Overflow=false",
        "Item1_1=1000.05", "Item1_2=301", "Item3=50", "Item4_1=600", "Item4_2=551", "Item4_3=0", "Item4_4=50",
        "Item5_1=150000.5", "Item5_2=45000"}},
      {"nothing filled in", QJsonObject(), 0,
       {"TaxTotal=0", "TaxPaidTotal=0", "TaxToRefund=0", "TaxToPay=0", "SheetCount=2", "Overflow=false",
        "Item1_1=0", "Item1_2=0", "Item3=0", "Item4_1=0", "Item4_2=0", "Item4_3=0", "Item4_4=0", "Item5_1=0",
        "Item5_2=0"}},
      {"out of range", Overflowing(), 1,
       {"TaxTotal=3000000000000", "TaxPaidTotal=50", "TaxToRefund=0", "TaxToPay=2999999999950", "SheetCount=2",
        "Overflow=true", "Item1_1=9999999999999", "Item1_2=0", "Item3=50", "Item4_1=3000000000000", "Item4_2=50",
        "Item4_3=0", "Item4_4=2999999999950", "Item5_1=150000.5", "Item5_2=45000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Cli({"totals", Build(c.Decl)});
    EXPECT_EQ(r.Code, c.Code) << r;
    EXPECT_EQ(r.OutLines(), c.Lines) << r;
  }
}

TEST_F(CliTest, TotalsSheetCountFollowsTheLists) {
  // Three 30 % incomes need two income sheets; seven special ones need three.
  QJsonArray thirty, special;
  for (int i = 0; i < 3; ++i) thirty.append(Income(1010, "a", "30"));
  for (int i = 0; i < 7; ++i) special.append(Income(2000, "b", "10"));
  const TRun r = Cli({"totals", Build(WithIncomes(thirty, special))});
  EXPECT_TRUE(r.OutLines().contains("SheetCount=4")) << r;
}

// ---- export -------------------------------------------------------------------

TEST_F(CliTest, ExportWritesTheFileIntoTheFolderAndPrintsItsPath) {
  QJsonObject noInn = Fixture("complete.json");
  Set(noInn, {"Person", "Info", "INN"}, QString());
  struct {
    const char* Name;
    QJsonObject Decl;
    const char* FileName;
    const char* Stamp;  // what the first line carries after "ИдФайл:"
  } cases[] = {
      {"with INN", Fixture("complete.json"), "O5678902.001", "123456789047*********20030615103005"},
      {"without INN", noInn, "O0000002.001", "000000000000*********20030615103005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir out;
    const TRun r = Cli({"export", Build(c.Decl), "--dir", out.path(), "--now", "15.06.2004 10:30:05"});
    ASSERT_EQ(r.Code, 0) << r;
    const QString expected = QDir(out.path()).absoluteFilePath(c.FileName);
    EXPECT_EQ(r.OutLines(), QStringList{expected}) << r;
    EXPECT_EQ(r.Err, QString()) << r;
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{c.FileName});
    const QByteArray bytes = ReadBytes(expected);
    // Code page 866, CR LF after every line; the stamps come from --now.
    EXPECT_TRUE(bytes.contains(":" + QByteArray(c.Stamp) + "\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(":15.06.2004\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("@@@\r\n===\r\n")) << bytes.toStdString();
  }
}

TEST_F(CliTest, ExportFolderMayBeRelative) {
  const QString nrd = Build(Fixture("complete.json"));
  QProcess p;
  p.setWorkingDirectory(dir_.path());
  ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
  p.start(kCli, {"export", nrd, "--dir", "sub", "--now", "15.06.2004 10:30:05"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), Path("sub/O5678902.001"));
  EXPECT_TRUE(QFileInfo::exists(Path("sub/O5678902.001")));
}

TEST_F(CliTest, ExportWithoutDirWritesIntoTheCurrentFolderNeverBesideTheProgram) {
  // A copy of the program in a folder of its own, run from another folder.
  const QString program = Path("bin/tavelia-cli");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("bin"));
  ASSERT_TRUE(QDir(dir_.path()).mkdir("work"));
  ASSERT_TRUE(QFile::copy(kCli, program));
  QFile::setPermissions(program, QFile::permissions(kCli));
  const QString nrd = Build(Fixture("complete.json"));
  QProcess p;
  p.setWorkingDirectory(Path("work"));
  p.start(program, {"export", nrd, "--now", "15.06.2004 10:30:05"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), Path("work/O5678902.001"));
  EXPECT_TRUE(QFileInfo::exists(Path("work/O5678902.001")));
  EXPECT_FALSE(QFileInfo::exists(Path("bin/O5678902.001")));
}

TEST_F(CliTest, ExportStopsWhenTheCheckFails) {
  struct {
    const char* Name;
    QJsonObject Decl;
    const char* Now;
    QStringList Lines;
  } cases[] = {
      // The date of --now is the check's today.
      {"issued after --now", Fixture("complete.json"), "19.05.2001 23:59:59",
       {kHeadingFindings, QStringLiteral("Документ не может быть выдан в БУДУЩЕМ!")}},
      {"totals out of range", Overflowing(), "15.06.2004 10:30:05", {kNoErrors, kOverflow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir out;
    const TRun r = Cli({"export", Build(c.Decl), "--dir", out.path(), "--now", c.Now});
    EXPECT_EQ(r.Code, 1) << r;
    EXPECT_EQ(r.ErrLines(), c.Lines) << r;
    EXPECT_EQ(r.Out, QString()) << r;
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
  }
}

TEST_F(CliTest, NegativeTotalsBeyondTheLimitsAreOutOfRange) {
  // Two of the smallest amounts: their sum does not fit, and must not be written half.
  const QJsonObject o = [] {
    QJsonObject d = Fixture("complete.json");
    d["Incomes30"] = QJsonArray{Income(1010, "а", "30", "-922337203685477.5808"),
                                Income(1010, "б", "30", "-922337203685477.5808")};
    return d;
  }();
  const QString nrd = Build(o);
  EXPECT_TRUE(Cli({"totals", nrd}).OutLines().contains("Overflow=true"));
  QTemporaryDir out;
  const TRun r = Cli({"export", nrd, "--dir", out.path(), "--now", "15.06.2004 10:30:05"});
  EXPECT_EQ(r.Code, 1) << r;
  EXPECT_TRUE(r.ErrLines().contains(kOverflow)) << r;
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// Runs the tool with its standard output a pipe whose reader is already gone.
TRun IntoClosedPipe(const QStringList& args) {
  int out[2], err[2];
  TRun r;
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  close(out[0]);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(err[0]);
    std::vector<std::string> words{kCli.toStdString()};
    for (const QString& a : args) words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  QByteArray text;
  char buf[4096];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.Err = QString::fromUtf8(text);
  return r;
}

TEST_F(CliTest, AClosedOutputIsAFailedWrite) {
  QJsonArray many;
  for (int i = 0; i < 2000; ++i) many.append(Income(1010, "Источник дохода", "30"));
  const QString nrd = Build(WithIncomes(many, {}));
  for (const char* command : {"dump", "totals"}) {
    SCOPED_TRACE(command);
    const TRun r = IntoClosedPipe({command, nrd});
    EXPECT_EQ(r.Code, 2) << r;  // not 141, killed by the signal
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Не удаётся записать стандартный вывод."))) << r;
  }
}

// Runs the tool under a file-size limit of 4 KiB (the shell's ulimit counts KiB).
TRun UnderFileSizeLimit(const QStringList& args) {
  return Cli(QStringList{"-c", "ulimit -f 4 && exec \"$0\" \"$@\"", kCli} + args, QStringLiteral("/bin/bash"));
}

TEST_F(CliTest, AFileSizeLimitIsNoRoomAndKeepsThePreviousFile) {
  QJsonArray many;
  for (int i = 0; i < 200; ++i) many.append(Income(1010, "Источник дохода", "30"));
  QJsonObject big = Fixture("complete.json");
  big["Incomes30"] = many;
  const QString nrd = Build(big, "big.nrd");
  const QString previous = Build(QJsonObject(), "previous.nrd");
  const QByteArray before = ReadBytes(previous);
  const TRun build = UnderFileSizeLimit({"build", Path("big.nrd.json"), previous});
  EXPECT_EQ(build.Code, 2) << build;  // not 153, killed by the signal
  EXPECT_TRUE(build.Err.contains(QStringLiteral("нет места"))) << build;
  EXPECT_EQ(ReadBytes(previous), before);

  QTemporaryDir out;
  const TRun exported = UnderFileSizeLimit({"export", nrd, "--dir", out.path(), "--now", "15.06.2004 10:30:05"});
  EXPECT_EQ(exported.Code, 2) << exported;
  EXPECT_TRUE(exported.Err.contains(QStringLiteral("нет места"))) << exported;
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(".tavelia-save-"), QStringList());
}

TEST_F(CliTest, ExportIntoAMissingFolderFails) {
  const TRun r = Cli({"export", Build(Fixture("complete.json")), "--dir", Path("no/such"), "--now",
                      "15.06.2004 10:30:05"});
  EXPECT_EQ(r.Code, 2) << r;
  EXPECT_TRUE(r.Err.contains("O5678902.001")) << r;
  EXPECT_EQ(r.Out, QString()) << r;
}

// The system's words for an error come in the user's language, though the
// tool takes the locale only when it first needs them: a folder that is a
// loop of links gives the operating system's own reason.
TEST_F(CliTest, TheSystemsReasonIsInTheUsersLanguage) {
  const std::string loop = QFile::encodeName(Path("loop")).toStdString();
  ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
  const std::string declaration = Build(Fixture("complete.json")).toStdString();
  const char* const languages[] = {"ru", "de", "C"};
  for (const char* language : languages) {
    // What the C library says for it under the child's locale (LC_ALL=C.UTF-8, LANGUAGE).
    ::setenv("LANGUAGE", language, 1);
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string reason = std::strerror(ELOOP);
    std::setlocale(LC_MESSAGES, messages.c_str());
    std::setlocale(LC_CTYPE, ctype.c_str());
    const TByteRun r = CliBytes({"export", declaration, "--dir", loop, "--now", "15.06.2004 10:30:05"});
    ::unsetenv("LANGUAGE");
    EXPECT_EQ(r.Code, 2) << language << '\n' << r;
    EXPECT_TRUE(r.Err.endsWith(QByteArray::fromStdString(": " + reason + "\n"))) << language << ": " << reason << '\n' << r;
  }
}

// ---- pdf --------------------------------------------------------------------------

QString Poppler(const QString& tool, const QStringList& args) { return poppler::Run(tool, args); }
QString PdfInfo(const QString& pdf, const char* key) { return poppler::Info(pdf, key); }

// The tool loads no Qt library: only `pdf` needs one, and the window program
// beside the tool serves it. Without that program, `pdf` still checks the
// declaration, then says what it could not start.
TEST_F(CliTest, TheToolLinksNoQtAndPdfNeedsTheProgramBesideIt) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {kCli});
  if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0) GTEST_SKIP() << "no ldd";
  const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
  EXPECT_FALSE(libraries.contains(QStringLiteral("libQt"))) << libraries.toStdString();

  const QString alone = Path("alone/tavelia-cli");
  ASSERT_TRUE(QDir().mkpath(Path("alone")));
  ASSERT_TRUE(QFile::copy(kCli, alone));
  const QString nrd = Build(Fixture("complete.json"));
  const TRun failing = Cli({"pdf", Build(EmptyDeclaration(), QStringLiteral("empty.nrd")), Path("x.pdf"), "--today",
                            "15.06.2004"},
                           alone);
  EXPECT_EQ(failing.Code, 1) << failing;
  const TRun r = Cli({"pdf", nrd, Path("form.pdf"), "--today", "15.06.2004"}, alone);
  EXPECT_EQ(r.Code, 2) << r;
  EXPECT_EQ(r.Err, "Не удаётся запустить программу, которая пишет бланк PDF: " + Path("alone/tavelia") +
                       ": No such file or directory\n")
      << r;
  EXPECT_FALSE(QFileInfo::exists(Path("form.pdf")));
}

TEST_F(CliTest, PdfWritesEverySheetPageOneFirst) {
  QJsonObject many = Fixture("complete.json");
  QJsonArray thirty, special;
  for (int i = 0; i < 3; ++i) thirty.append(Income(1010 + i, "Источник", "30", "100"));
  for (int i = 0; i < 7; ++i) special.append(Income(2000 + i, "Особый", "10", "100"));
  many["Incomes30"] = thirty;
  many["IncomesSpecial"] = special;
  const struct {
    const char* Name;
    QJsonObject Decl;
    int Sheets;
  } cases[] = {{"the example", Fixture("complete.json"), 2}, {"three and seven incomes", many, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString nrd = Build(c.Decl);
    ASSERT_TRUE(Cli({"totals", nrd}).OutLines().contains(QStringLiteral("SheetCount=%1").arg(c.Sheets)));
    const QString pdf = Path("form.pdf");
    const TRun r = Cli({"pdf", nrd, pdf, "--today", "15.06.2004"});
    ASSERT_EQ(r.Code, 0) << r;
    EXPECT_EQ(r.Out, QString()) << r;
    EXPECT_EQ(r.Err, QString()) << r;
    EXPECT_EQ(PdfInfo(pdf, "Pages"), QString::number(c.Sheets));
    EXPECT_EQ(PdfInfo(pdf, "Page size"), QStringLiteral("595 x 842 pts (A4)"));
    EXPECT_EQ(PdfInfo(pdf, "Title"), QStringLiteral("Налоговая декларация 4-НДФЛ за 2003 г. — Иванов Пётр"));
    // Real text: page 1 is the title sheet with the taxpayer, the others are sheets "02".
    const QString page1 = Poppler("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(page1.contains(QStringLiteral("НАЛОГОВАЯ ДЕКЛАРАЦИЯ"))) << page1.toStdString();
    EXPECT_TRUE(page1.contains(QStringLiteral("Иванов"))) << page1.toStdString();
    EXPECT_TRUE(page1.contains(QStringLiteral("123456789047"))) << page1.toStdString();
    for (int page = 2; page <= c.Sheets; ++page) {
      const QString text = Poppler("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
      EXPECT_TRUE(text.contains(QStringLiteral("Доходы физических лиц"))) << page;
      EXPECT_TRUE(text.contains(QStringLiteral("123456789047"))) << page;
    }
  }
}

TEST_F(CliTest, PdfOfAFailingDeclarationWritesNothing) {
  const struct {
    const char* Name;
    QJsonObject Decl;
    const char* Today;
    QStringList Lines;
  } cases[] = {
      {"issued after --today", Fixture("complete.json"), "19.05.2001",
       {kHeadingFindings, QStringLiteral("Документ не может быть выдан в БУДУЩЕМ!")}},
      {"totals out of range", Overflowing(), "15.06.2004", {kNoErrors, kOverflow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString fresh = Path("fresh.pdf");
    const QString earlier = Path("earlier.pdf");
    WriteBytes(earlier, "%PDF-1.4 an earlier form");
    for (const QString& pdf : {fresh, earlier}) {
      const TRun r = Cli({"pdf", Build(c.Decl), pdf, "--today", c.Today});
      EXPECT_EQ(r.Code, 1) << r;
      EXPECT_EQ(r.ErrLines(), c.Lines) << r;
      EXPECT_EQ(r.Out, QString()) << r;
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(ReadBytes(earlier), QByteArray("%PDF-1.4 an earlier form"));
  }
}

TEST_F(CliTest, PdfThatCannotBeWrittenLeavesTheEarlierOne) {
  const QString nrd = Build(Fixture("complete.json"));
  {
    SCOPED_TRACE("missing folder");
    const TRun r = Cli({"pdf", nrd, Path("no/such/form.pdf"), "--today", "15.06.2004"});
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_TRUE(r.Err.contains(Path("no/such/form.pdf"))) << r;
    EXPECT_TRUE(r.Err.contains(QStringLiteral("папка не существует"))) << r;
  }
  {
    SCOPED_TRACE("file size limit reached half way");
    QTemporaryDir out;
    const QString pdf = QDir(out.path()).filePath("form.pdf");
    ASSERT_EQ(Cli({"pdf", nrd, pdf, "--today", "15.06.2004"}).Code, 0);
    const QByteArray earlier = ReadBytes(pdf);
    ASSERT_GT(earlier.size(), 20 * 512);
    // A file may grow to 10 KB only; the form needs more. The limit's signal is
    // ignored, so the write fails with EFBIG instead of killing the tool.
    QProcess p;
    p.start("sh", {"-c", "trap '' XFSZ; ulimit -f 20; exec \"$0\" \"$@\"", kCli, "pdf", nrd, pdf, "--today",
                   "01.07.2004"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("превышен допустимый размер файла"))) << err.toStdString();
    EXPECT_EQ(ReadBytes(pdf), earlier);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"form.pdf"});
  }
}

// On a terminal, standard error says which sheet is being written, on one
// line rewritten in place and wiped at the end. Written to a pipe (as every
// other test here runs the tool) it adds nothing: see PdfWritesEverySheetPageOneFirst.
TEST_F(CliTest, PdfShowsItsProgressOnATerminalOnly) {
  if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty()) GTEST_SKIP() << "no script(1) to make a terminal";
  QJsonObject many = Fixture("complete.json");
  QJsonArray thirty;
  for (int i = 0; i < 21; ++i) thirty.append(Income(1010, "Источник", "30", "100"));
  many["Incomes30"] = thirty;
  const QString nrd = Build(many);
  const QString pdf = Path("form.pdf");
  const auto quoted = [](const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); };
  // script runs the tool on a terminal of its own and copies what it wrote there.
  QProcess p;
  p.start(QStringLiteral("script"),
          {"-qec", QStringList{quoted(kCli), "pdf", quoted(nrd), quoted(pdf), "--today", "15.06.2004"}.join(' '),
           "/dev/null"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const QString screen = QString::fromUtf8(p.readAllStandardOutput());
  // The first sheet at once, later ones ten times a second, then blanks over the longest line.
  static const QRegularExpression shown(QStringLiteral("^\\rЛист 1 из 12(\\rЛист \\d+ из 12)*\\r {12,13}\\r$"));
  EXPECT_TRUE(shown.match(screen).hasMatch()) << screen.toStdString();
  EXPECT_EQ(PdfInfo(pdf, "Pages"), QStringLiteral("12"));
}

// Neither pdf nor build writes over its own input, by whatever name or link.
TEST_F(CliTest, OutputOverTheInputIsRefused) {
  const QString nrd = Build(Fixture("complete.json"));
  const QString json = nrd + ".json";  // what Build wrote it from
  const struct {
    const char* Command;
    QString Input;
    QString Why;
  } commands[] = {
      {"pdf", nrd, QStringLiteral("это файл самой декларации; бланк PDF записывается в другой файл.")},
      {"build", json, QStringLiteral("это файл описания в JSON; декларация записывается в другой файл.")},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.Command);
    const QString in = command.Input;
    const QByteArray before = ReadBytes(in);
    const QString link = Path(QStringLiteral("link-%1").arg(command.Command));
    const QString hard = Path(QStringLiteral("hard-%1").arg(command.Command));
    ASSERT_TRUE(QFile::link(in, link));
    ASSERT_EQ(::link(QFile::encodeName(in).constData(), QFile::encodeName(hard).constData()), 0);
    const struct {
      const char* Name;
      QString Output;
    } cases[] = {
        {"the same name", in},
        {"another spelling", QFileInfo(in).absolutePath() + "/./" + QFileInfo(in).fileName()},
        {"a symbolic link", link},
        {"a hard link", hard},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      QStringList args{command.Command, in, c.Output};
      if (QLatin1String(command.Command) == QLatin1String("pdf")) args << "--today" << "15.06.2004";
      const TRun r = Cli(args);
      EXPECT_EQ(r.Code, 2) << r;
      EXPECT_EQ(r.ErrLines(), QStringList{c.Output + ": " + command.Why}) << r;
      EXPECT_EQ(ReadBytes(in), before);
    }
  }
  EXPECT_EQ(Cli({"check", nrd, "--today", "15.06.2004"}).Code, 0) << "still a declaration";
  // Other files beside them are written as ever.
  EXPECT_EQ(Cli({"pdf", nrd, Path("decl.pdf"), "--today", "15.06.2004"}).Code, 0);
  EXPECT_EQ(PdfInfo(Path("decl.pdf"), "Pages"), QStringLiteral("2"));
  EXPECT_EQ(Cli({"build", json, Path("other.nrd")}).Code, 0);
  EXPECT_EQ(ReadBytes(Path("other.nrd")), ReadBytes(nrd));
}

// The export file's name comes from the declaration's INN: it may be the declaration itself.
TEST_F(CliTest, ExportNeverWritesOverItsOwnInput) {
  const QString why = QStringLiteral("это файл самой декларации; выгрузку запишите в другую папку (--dir).");
  const QString exported = Path("O5678902.001");
  const struct {
    const char* Name;
    const char* Input;
    const char* HardLinkTo;  // else a symbolic link, else none
    const char* LinkTo;
  } cases[] = {
      {"the declaration carries the export file's name", "O5678902.001", nullptr, nullptr},
      {"the export file's name is a hard link of it", "decl.nrd", "decl.nrd", nullptr},
      {"the export file's name is a symbolic link to it", "decl.nrd", nullptr, "decl.nrd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString nrd = Build(Fixture("complete.json"), QLatin1String(c.Input));
    if (c.HardLinkTo) {
      ASSERT_EQ(::link(QFile::encodeName(nrd).constData(), QFile::encodeName(exported).constData()), 0);
    }
    if (c.LinkTo) {
      ASSERT_TRUE(QFile::link(QLatin1String(c.LinkTo), exported));
    }
    const QByteArray before = ReadBytes(nrd);
    const TRun r = Cli({"export", nrd, "--dir", dir_.path(), "--now", "15.06.2004 10:30:05"});
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_EQ(r.ErrLines(), QStringList{exported + ": " + why}) << r;
    EXPECT_EQ(r.Out, QString()) << r;
    EXPECT_EQ(ReadBytes(nrd), before);
    EXPECT_EQ(Cli({"check", nrd, "--today", "15.06.2004"}).Code, 0) << "still a declaration";
    QFile::remove(exported);
    QFile::remove(nrd);
  }
}

// Runs the tool with standard output into a pipe and gives its bytes as they are.
QByteArray RawOutput(const QStringList& args, int* code) {
  QProcess p;
  p.start(kCli, args);
  *code = -1;
  if (!p.waitForStarted() || !p.waitForFinished(60000)) return {};
  *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  return p.readAllStandardOutput();
}

// "-" is standard output, for pipes; no file of that name is made.
TEST_F(CliTest, DashWritesToStandardOutput) {
  const QString json = WriteJson("decl.json", Fixture("complete.json"));
  const QString nrd = Build(Fixture("complete.json"));
  int code = -1;
  EXPECT_EQ(RawOutput({"build", json, "-"}, &code), ReadBytes(nrd));
  EXPECT_EQ(code, 0);
  const QByteArray pdf = RawOutput({"pdf", nrd, "-", "--today", "15.06.2004"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(20).toStdString();
  WriteBytes(Path("piped.pdf"), pdf);
  EXPECT_EQ(PdfInfo(Path("piped.pdf"), "Pages"), QStringLiteral("2"));
  EXPECT_FALSE(QFileInfo::exists(Path("-")));
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("-")));
}

// An output is a regular file or nothing: a pipe, device, socket or folder in
// its place, or a link another user planted in a shared folder, is refused.
TEST_F(CliTest, OutputsThatAreNotRegularFilesOrArePlantedLinksAreRefused) {
  const QString nrd = Build(Fixture("complete.json"));
  const QString json = nrd + ".json";
  const QString fifo = Path("fifo");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
  // Standard output into a pipe, through a link of the test's own: a fault
  // must never replace the system's /dev/stdout or /dev/null.
  const QString toStdout = Path("to-stdout");
  ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/fd/1"), toStdout));
  const QString device = Path("null");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  const QString folder = Path("folder");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString notRegular = QStringLiteral("это не обычный файл, а %1; записывается только в обычный файл");
  // The export folder with a pipe in the export file's place.
  const QString exportDir = Path("export");
  ASSERT_TRUE(QDir().mkdir(exportDir));
  ASSERT_EQ(mkfifo(QFile::encodeName(exportDir + "/O5678902.001").constData(), 0666), 0);
  // A sticky folder everyone writes to, with another user's link to a victim's file.
  const QString shared = Path("shared");
  const QString victim = Path("victim.txt");
  WriteBytes(victim, "private");
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 01777), 0);
  const QString planted = QStringLiteral("это символическая ссылка другого пользователя в общей папке; запись по ней отменена");
  for (const char* name : {"planted.nrd", "planted.pdf", "O5678902.001"}) {
    const QByteArray link = QFile::encodeName(shared + "/" + QLatin1String(name));
    ASSERT_TRUE(QFile::link(victim, QFile::decodeName(link)));
    if (root) {
      ASSERT_EQ(lchown(link.constData(), 12345, static_cast<gid_t>(-1)), 0);
    }
  }
  const QString pdfToday = QStringLiteral("15.06.2004");
  struct Case {
    const char* Name;
    QStringList Args;
    QString Target;  // what the message names
    QString Reason;
    bool NeedsRoot;
  };
  const Case cases[] = {
      {"build into a pipe", {"build", json, fifo}, fifo, notRegular.arg("именованный канал"), false},
      {"pdf into a pipe", {"pdf", nrd, fifo, "--today", pdfToday}, fifo, notRegular.arg("именованный канал"), false},
      {"build into standard output by its name", {"build", json, toStdout}, toStdout,
       notRegular.arg("именованный канал"), false},
      {"pdf into a device", {"pdf", nrd, device, "--today", pdfToday}, device, notRegular.arg("устройство"), true},
      {"build into a device", {"build", json, device}, device, notRegular.arg("устройство"), true},
      {"pdf into a folder", {"pdf", nrd, folder, "--today", pdfToday}, folder, notRegular.arg("папка"), false},
      {"export over a pipe", {"export", nrd, "--dir", exportDir, "--now", "15.06.2004 10:30:05"},
       exportDir + "/O5678902.001", notRegular.arg("именованный канал"), false},
      {"build through a planted link", {"build", json, shared + "/planted.nrd"}, shared + "/planted.nrd", planted, true},
      {"pdf through a planted link", {"pdf", nrd, shared + "/planted.pdf", "--today", pdfToday},
       shared + "/planted.pdf", planted, true},
      {"export through a planted link", {"export", nrd, "--dir", shared, "--now", "15.06.2004 10:30:05"},
       shared + "/O5678902.001", planted, true},
  };
  for (const Case& c : cases) {
    if (c.NeedsRoot && !root) continue;
    SCOPED_TRACE(c.Name);
    const TRun r = Cli(c.Args);
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_EQ(r.Out, QString()) << r;
    ASSERT_EQ(r.ErrLines().size(), 1) << r;
    EXPECT_TRUE(r.Err.contains(c.Target + ": " + c.Reason)) << r;
  }
  EXPECT_EQ(ReadBytes(victim), QByteArray("private"));
  EXPECT_TRUE(QFileInfo(shared + "/planted.nrd").isSymLink());
  struct stat st;
  ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (root) {
    ASSERT_EQ(stat(QFile::encodeName(device).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  EXPECT_TRUE(QFileInfo(toStdout).isSymLink());
  // The user's own link in the shared folder is followed as ever.
  const QString own = shared + "/own.nrd";
  ASSERT_TRUE(QFile::link(Path("own-target.nrd"), own));
  EXPECT_EQ(Cli({"build", json, own}).Code, 0);
  EXPECT_EQ(ReadBytes(Path("own-target.nrd")), ReadBytes(nrd));
}

// ---- file names -------------------------------------------------------------------

// A name is the bytes it is, UTF-8 or not: here "Иванов" in Windows-1251, in
// a UTF-8 locale. Every command finds and writes exactly those bytes, and a
// message shows the bytes that are not UTF-8 as \xC8.
TEST_F(CliTest, FileNamesAreTheirBytes) {
  const std::string name = "\xC8\xE2\xE0\xED\xEE\xE2";
  const std::string shown = "\\xC8\\xE2\\xE0\\xED\\xEE\\xE2";
  ASSERT_TRUE(QDir(dir_.path()).mkdir("bytes"));
  const std::string base = QFile::encodeName(Path("bytes")).toStdString() + '/';
  const std::string json = base + name + ".json", nrd = base + name + ".nrd", pdf = base + name + ".pdf";
  const std::string folder = base + name;
  WriteRaw(json, ReadBytes(kData + "/complete.json"));
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // What the commands give for a plain name.
  const QString plain = Build(Fixture("complete.json"), "plain.nrd");
  auto plainOut = [](const QStringList& args) { return Cli(args).Out.toUtf8(); };
  const std::string now = "15.06.2004 10:30:05";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Cwd;
    QByteArray Out;
  } cases[] = {
      {"build", {"build", json, nrd}, {}, {}},
      {"dump", {"dump", nrd}, {}, plainOut({"dump", plain})},
      {"check", {"check", nrd, "--today", "01.06.2004"}, {}, plainOut({"check", plain, "--today", "01.06.2004"})},
      {"totals", {"totals", nrd}, {}, plainOut({"totals", plain})},
      {"export into a folder so named", {"export", nrd, "--dir", folder, "--now", now}, {},
       QByteArray::fromStdString(folder + "/O5678902.001\n")},
      {"export from inside it, by relative names", {"export", "../" + name + ".nrd", "--dir", ".", "--now", now},
       folder, QByteArray::fromStdString(folder + "/O5678902.001\n")},
      {"pdf", {"pdf", nrd, pdf, "--today", "15.06.2004"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TByteRun r = CliBytes(c.Args, c.Cwd);
    EXPECT_EQ(r.Code, 0) << r;
    EXPECT_EQ(r.Out, c.Out) << r;
    EXPECT_EQ(r.Err, QByteArray()) << r;
  }
  EXPECT_EQ(Names(base), (std::vector<std::string>{name, name + ".json", name + ".nrd", name + ".pdf"}));
  EXPECT_EQ(Names(folder), std::vector<std::string>{"O5678902.001"});
  EXPECT_EQ(ReadRaw(nrd), ReadBytes(plain));

  // Names in messages: the bytes that are not UTF-8 readable, the rest as it is.
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Message;
  } failures[] = {
      {"missing declaration", {"dump", base + name + "-нет.nrd"},
       "Файл декларации не найден: " + base + shown + "-нет.nrd"},
      {"missing JSON", {"build", base + name + "-нет.json", nrd}, "Файл не найден: " + base + shown + "-нет.json"},
      {"missing folder", {"build", json, base + "no/" + name + ".nrd"}, base + "no/" + shown + ".nrd"},
      {"output over the input", {"build", json, json}, base + shown + ".json: это файл описания в JSON"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.Name);
    const TByteRun r = CliBytes(c.Args);
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_TRUE(r.Err.contains(QByteArray::fromStdString(c.Message))) << r;
    EXPECT_TRUE(QString::fromUtf8(r.Err).toUtf8() == r.Err) << "not UTF-8: " << r;
  }
  EXPECT_EQ(Names(base), (std::vector<std::string>{name, name + ".json", name + ".nrd", name + ".pdf"}));
}

// ---- usage ------------------------------------------------------------------------

TEST_F(CliTest, UsageErrors) {
  const QString nrd = Build(Fixture("complete.json"));
  struct {
    QStringList Args;
    const char* Message;  // on standard error
  } cases[] = {
      {{}, "Не указана команда"},
      {{"frobnicate"}, "Неизвестная команда: frobnicate"},
      {{"pdf", nrd}, "Не хватает аргументов"},
      {{"pdf", nrd, Path("out.pdf"), "--today", "32.01.2004"}, "32.01.2004"},
      {{"pdf", nrd, Path("out.pdf"), "--dir", dir_.path()}, "Неизвестный параметр: dir"},
      {{"dump"}, "Не хватает аргументов"},
      {{"build", nrd, nrd, nrd}, "Лишние аргументы"},
      {{"pdf", nrd, Path("out.pdf"), nrd}, "Лишние аргументы"},
      // The JSON lines go to standard output: a PDF there would be mixed into them.
      {{"pdf", nrd, "-", "--json"}, "С --json PDF не выводится на стандартный вывод"},
      {{"pdf", nrd, Path("out.pdf"), nrd, "-", "--json", "--today", "15.06.2004"},
       "С --json PDF не выводится на стандартный вывод"},
      {{"build", Path("in.json")}, "Не хватает аргументов"},
      {{"dump", nrd, "--today", "01.01.2004"}, "Неизвестный параметр: today"},
      {{"check", nrd, "--today"}, "check"},
      {{"check", nrd, "--today", "32.01.2004"}, "32.01.2004"},
      {{"check", nrd, "--today", "1.1.2004"}, "1.1.2004"},
      {{"check", nrd, "--today", "  .  .    "}, "ДД.ММ.ГГГГ"},
      {{"export", nrd, "--now", "15.06.2004"}, "15.06.2004"},
      {{"export", nrd, "--now", "15.06.2004 24:00:00"}, "24:00:00"},
      {{"export", nrd, "--today", "15.06.2004"}, "Неизвестный параметр: today"},
      {{"totals", nrd, "--bogus"}, "Неизвестный параметр: bogus"},
      {{"check", nrd, "--today", "01.01.2004", "--today", "02.01.2004"}, "--today указан больше одного раза"},
      {{"export", nrd, "--now", "15.06.2004 10:30:05", "--dir", "/tmp", "--now", "15.06.2004 10:30:05"},
       "--now указан больше одного раза"},
      {{"export", nrd, "--dir", "/tmp", "--dir", "/tmp"}, "--dir указан больше одного раза"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun r = Cli(c.Args);
    EXPECT_EQ(r.Code, 2) << r;
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Message))) << r;
    EXPECT_TRUE(r.Err.contains("Использование")) << r;
    EXPECT_EQ(r.Out, QString()) << r;
  }
  EXPECT_FALSE(QFileInfo::exists(Path("out.pdf")));
}

// ---- exact words ------------------------------------------------------------

// The words of build's refusals, byte for byte: the offset and wording of a
// syntax error, what the strict reader refuses ("1.", a raw tab or zero byte
// in a string, "\q", a lone half of a surrogate pair), repeated and unknown
// keys. Scripts match these texts, so they stay as they are.
TEST_F(CliTest, BuildRefusesJsonInTheToolsOwnWords) {
  using namespace std::string_literals;
  struct {
    std::string Input;
    const char* Message;  // after "in.json: "; empty when build succeeds
  } cases[] = {
      {""s,
       "Ошибка в JSON (байт 0): illegal value\n"},
      {"﻿﻿{"s,
       "Ошибка в JSON (байт 0): illegal value\n"},
      {"{"s,
       "Ошибка в JSON (байт 1): unterminated object\n"},
      {"[]"s,
       "Декларация в JSON должна быть объектом\n"},
      {"1"s,
       "Декларация в JSON должна быть объектом\n"},
      {"{}x"s,
       "Ошибка в JSON (байт 2): garbage at the end of the document\n"},
      {"{\"a\"}"s,
       "Ошибка в JSON (байт 4): missing name separator\n"},
      {"{\"a\":}"s,
       "Ошибка в JSON (байт 5): illegal value\n"},
      {"{\"a\":1,}"s,
       "Ошибка в JSON (байт 7): object is missing after a comma\n"},
      {"{\"Sex\":1 x}"s,
       "Ошибка в JSON (байт 9): unterminated object\n"},
      {"{\"Sex\":[1 2]}"s,
       "Ошибка в JSON (байт 10): missing value separator\n"},
      {"{\"Sex\":[1"s,
       "Ошибка в JSON (байт 9): unterminated array\n"},
      {"{\"Sex\":-}"s,
       "Ошибка в JSON (байт 8): illegal value\n"},
      {"{\"Sex\":1e400}"s,
       "Ошибка в JSON (байт 7): illegal number\n"},
      {"{\"Sex\":1e-400}"s,
       "Ошибка в JSON (байт 7): illegal number\n"},
      {"{\"Sex\":nul}"s,
       "Ошибка в JSON (байт 10): illegal value\n"},
      {"{\"Sex\":tru}"s,
       "Ошибка в JSON (байт 10): illegal value\n"},
      {"{\"Se\\"s,
       "Ошибка в JSON (байт 4): invalid escape sequence\n"},
      {"{\"a\":\"\\u12"s,
       "Ошибка в JSON (байт 6): invalid escape sequence\n"},
      {"{\"a\":\"\\t\\"s,
       "Ошибка в JSON (байт 8): invalid escape sequence\n"},
      {"{\"a\":\"\\uZZZZ\"}"s,
       "Ошибка в JSON (байт 6): invalid escape sequence\n"},
      {"{\"a\":\"\377\"}"s,
       "Ошибка в JSON (байт 6): invalid UTF8 string\n"},
      {"{\"a\":\"\355\240\200\"}"s,
       "Ошибка в JSON (байт 6): invalid UTF8 string\n"},
      // The lead byte of a four-byte character as the input's last.
      {"{\"a\":\"\360"s,
       "Ошибка в JSON (байт 6): invalid UTF8 string\n"},
      {std::string(1025, '[') + std::string(1025, ']'),
       "Ошибка в JSON (байт 1025): too deeply nested document\n"},
      {"{\"Sex\":1,\"S\\u0065x\":2}"s,
       "Ключ «Sex» повторяется\n"},
      {"{\"\\ud800\":1,\"\\ud800\":2}"s,
       "Ошибка в JSON (байт 2): invalid surrogate pair\n"},
      {"{\"\\ud800\":1}"s,
       "Ошибка в JSON (байт 2): invalid surrogate pair\n"},
      {"{\"Bad\":1,\"AAA\":2}"s,
       "Неизвестный ключ «AAA»\n"},
      {"{\"Sex\":1.}"s,
       "Ошибка в JSON (байт 9): illegal number\n"},
      {"{\"Sex\":65536}"s,
       "Ключ «Sex»: ожидается целое число от 0 до 65535\n"},
      {"{\"Sex\":1.5}"s,
       "Ключ «Sex»: ожидается целое число от 0 до 65535\n"},
      {"{\"Sex\":1.e0,\"AddressKind\":-0}"s,
       "Ошибка в JSON (байт 9): illegal number\n"},
      {"{\"Sex\":1.0e0,\"AddressKind\":-0,\"SubmitWay\":0e-400}"s,
       ""},
      {"{\"Person\":{\"Info\":{\"Surname\":\"a\\tb\\u0041\\/\\q\"}}}"s,
       "Ошибка в JSON (байт 42): invalid escape sequence\n"},
      {"{\"Person\":{\"Info\":{\"Surname\":\"a\\tb\\u0041\\/\"}}}"s,
       ""},
      {"{\"Person\":{\"Info\":{\"Surname\":\"a\011b\"}}}"s,
       "Ошибка в JSON (байт 31): control character in string\n"},
      {"{\"Person\":{\"Info\":{\"Surname\":\"a\000b\"}}}"s,
       "Ошибка в JSON (байт 31): control character in string\n"},
      {"{\"Person\":{\"Info\":{\"Surname\":\"a\\u0000b\"}}}"s,
       "Ключ «Person.Info.Surname»: в тексте есть нулевой символ\n"},
      {"{}\000x"s,
       "Ошибка в JSON (байт 2): garbage at the end of the document\n"},
      {"{\"Person\":{\"Info\":{\"Surname\":\"\\ud83d\\ude00\"}}}"s,
       "Ключ «Person.Info.Surname»: в тексте есть символ, которого нет в кодировке Windows-1251\n"},
      {"{\"Person\":{\"Info\":{\"Surname\":\"\\q中\"}}}"s,
       "Ошибка в JSON (байт 30): invalid escape sequence\n"},
      {"{\"Person\":{\"Info\":{\"Surname\":\"\\t中\"}}}"s,
       "Ключ «Person.Info.Surname»: в тексте есть символ, которого нет в кодировке Windows-1251\n"},
      {"{\"Incomes30\":[{\"Rate\":\"10\"}]}"s,
       "Ключ «Incomes30[0].Rate»: в списке доходов по ставке 30 % ставка должна быть \"30\"\n"},
      {"{\"Incomes30\":[{\"Amount\":\"1.12345\"}]}"s,
       "Ключ «Incomes30[0].Amount»: неверная сумма \"1.12345\" (ожидаются цифры, точка и не более четырёх знаков после неё, например \"1000.05\")\n"},
      {"{\"Incomes30\":[{\"Amount\":\"99999999999999999999\"}]}"s,
       "Ключ «Incomes30[0].Amount»: сумма \"99999999999999999999\" вне допустимого диапазона\n"},
      {"{\"IncomesSpecial\":[{\"Rate\":\"13\"},{\"Code\":2147483648}]}"s,
       "Ключ «IncomesSpecial[1].Code»: ожидается целое число от -2147483648 до 2147483647\n"},
  };
  const std::string folder = QFile::encodeName(dir_.path()).toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input.substr(0, 80));
    WriteBytes(Path("in.json"), QByteArray::fromStdString(c.Input));
    QFile::remove(Path("out.nrd"));
    const TByteRun r = CliBytes({"build", "in.json", "out.nrd"}, folder);
    const std::string expected = *c.Message ? std::string("in.json: ") + c.Message : std::string();
    EXPECT_EQ(r.Err.toStdString(), expected) << r;
    EXPECT_EQ(r.Code, *c.Message ? 2 : 0) << r;
    EXPECT_EQ(QFileInfo::exists(Path("out.nrd")), !*c.Message);
    EXPECT_EQ(r.Out, QByteArray()) << r;
  }
}

// The first line of a usage error, byte for byte: the command-line reader's
// own words, and names that are not UTF-8 shown by their bytes.
TEST_F(CliTest, UsageErrorsInTheToolsOwnWords) {
  struct {
    std::vector<std::string> Args;
    int Code;
    const char* FirstLine;
  } cases[] = {
      {{"check", "x", "--today"}, 2, "Ошибка в параметрах команды check (Missing value after '--today'.)"},
      {{"check", "x", "-today"}, 2, "Ошибка в параметрах команды check (Missing value after '-today'.)"},
      {{"dump", "x", "--help=1"}, 2, "Ошибка в параметрах команды dump (Unexpected value after '--help'.)"},
      {{"totals", "x", "--a", "-b=1", "--", "--c"}, 2, "Неизвестный параметр: a, b"},
      {{"check", "--\310\342", "x"}, 2, "Неизвестный параметр: \\xC8\\xE2"},
      {{"export", "x", "--dir=a", "--dir", "b"}, 2, "Параметр --dir указан больше одного раза"},
      {{"nosuch\351"}, 2, "Неизвестная команда: nosuch\\xE9"},
      {{"check", "x", "--today", "\310.01.2004"}, 2, "Неверная дата --today \"\\xC8.01.2004\": ожидается ДД.ММ.ГГГГ"},
      {{"export", "x", "--now=1"}, 2, "Неверный момент --now \"1\": ожидается \"ДД.ММ.ГГГГ ЧЧ:ММ:СС\""},
      {{"dump", "x", "--=v"}, 2, "Неизвестный параметр: "},
      {{"build", "a"}, 2, "Не хватает аргументов команды build."},
      // Qt's own flag and its value were always taken out before the tool read the rest.
      {{"totals", "-qmljsdebugger", "x"}, 2, "Не хватает аргументов команды totals."},
      {{"totals", "--qmljsdebugger=port:1"}, 2, "Не хватает аргументов команды totals."},
  };
  const std::string folder = QFile::encodeName(dir_.path()).toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.front());
    const TByteRun r = CliBytes(c.Args, folder);
    EXPECT_EQ(r.Code, c.Code) << r;
    EXPECT_EQ(r.Err.left(r.Err.indexOf('\n')).toStdString(), c.FirstLine) << r;
    EXPECT_EQ(r.Out, QByteArray()) << r;
  }
}

// ---- several files ------------------------------------------------------------

// Each file on its own, after a header that names it; the exit status is the
// worst of them; one file alone has no header.
TEST_F(CliTest, ReadingCommandsTakeSeveralFiles) {
  const QString good = Build(Fixture("complete.json"), QStringLiteral("good.nrd"));
  const QString failing = Build(EmptyDeclaration(), QStringLiteral("failing.nrd"));
  const QString missing = Path("missing.nrd");

  const TRun one = Cli({"totals", good});
  const TRun both = Cli({"totals", good, good});
  EXPECT_EQ(both.Code, 0) << both;
  EXPECT_EQ(both.Out, "==> " + good + " <==\n" + one.Out + "\n==> " + good + " <==\n" + one.Out);

  const TRun checked = Cli({"check", good, failing, "--today", "01.06.2004"});
  EXPECT_EQ(checked.Code, 1) << checked;
  EXPECT_TRUE(checked.Out.startsWith("==> " + good + " <==\n" + kNoErrors + "\n\n==> " + failing + " <==\n" +
                                     kHeadingFindings))
      << checked;

  const TRun worst = Cli({"check", failing, missing, good, "--today", "01.06.2004"});
  EXPECT_EQ(worst.Code, 2) << worst;
  EXPECT_EQ(worst.Err, "\n==> " + missing + " <==\nФайл декларации не найден: " + missing + "\n") << worst;
  EXPECT_TRUE(worst.Out.contains("==> " + good + " <==\n" + kNoErrors)) << worst;

  // export writes one file per declaration that passes.
  QDir().mkpath(Path("out"));
  const TRun exported = Cli({"export", good, failing, "--dir", Path("out"), "--now", "15.06.2004 10:30:05"});
  EXPECT_EQ(exported.Code, 1) << exported;
  EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files).size(), 1) << exported;

  // pdf takes its files in pairs: declaration, then its form.
  const TRun pdfs = Cli({"pdf", good, Path("a.pdf"), good, Path("b.pdf"), "--today", "01.06.2004"});
  EXPECT_EQ(pdfs.Code, 0) << pdfs;
  EXPECT_TRUE(ReadBytes(Path("a.pdf")).startsWith("%PDF"));
  EXPECT_EQ(ReadBytes(Path("a.pdf")).size(), ReadBytes(Path("b.pdf")).size());
}

// With --json, one line per file, in order, each a JSON object that says the
// file, its exit code, its lines and its messages; dump gives the document.
TEST_F(CliTest, JsonGivesALinePerFile) {
  const QString good = Build(Fixture("complete.json"), QStringLiteral("good.nrd"));
  const QString missing = Path("missing.nrd");
  auto lines = [](const TRun& r) {
    std::vector<QJsonObject> objects;
    for (const QString& line : r.OutLines()) {
      QJsonParseError error;
      const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
      EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
      objects.push_back(doc.object());
    }
    return objects;
  };

  const TRun totals = Cli({"totals", good, missing, "--json"});
  EXPECT_EQ(totals.Code, 2) << totals;
  EXPECT_EQ(totals.Err, QString()) << totals;
  const auto t = lines(totals);
  ASSERT_EQ(t.size(), 2u) << totals;
  EXPECT_EQ(t[0]["file"].toString(), good);
  EXPECT_EQ(t[0]["exit"].toInt(), 0);
  QStringList out;
  for (const auto v : t[0]["out"].toArray()) out << v.toString();
  EXPECT_EQ(out, Cli({"totals", good}).OutLines());
  EXPECT_EQ(t[1]["exit"].toInt(), 2);
  EXPECT_EQ(t[1]["err"].toArray().first().toString(), "Файл декларации не найден: " + missing);

  const TRun dumped = Cli({"dump", "--json", good});
  const auto d = lines(dumped);
  ASSERT_EQ(d.size(), 1u) << dumped;
  EXPECT_EQ(d[0]["declaration"].toObject(), QJsonDocument::fromJson(Cli({"dump", good}).Out.toUtf8()).object());
}

TEST_F(CliTest, HelpGoesToStandardOutput) {
  struct {
    QStringList Args;
    QStringList Mentions;
  } cases[] = {
      {{"--help"}, {"dump", "build", "check", "totals", "export", "pdf"}},
      {{"check", "--help"}, {"--today"}},
      {{"pdf", "--help"}, {"OUTPUT.pdf", "--today", "OUTPUT «-» — на стандартный вывод"}},
      {{"build", "--help"}, {"OUTPUT «-» — на стандартный вывод"}},
      {{"export", "--help"}, {"--dir", "--now"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun r = Cli(c.Args);
    EXPECT_EQ(r.Code, 0) << r;
    for (const QString& m : c.Mentions) EXPECT_TRUE(r.Out.contains(m)) << r;
    EXPECT_EQ(r.Err, QString()) << r;
  }
}

}  // namespace
