// The layout of a declaration in the container and its file operations.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>

#include "model/DeclClass.h"
#include "storage/AtomicFile.h"
#include "storage/FilePath.h"
#include "storage/DeclFile.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"
#include "storage/StorageErrors.h"
#include "storage/ValueRules.h"

namespace {

constexpr const char* kStorageName = "TV_2003";
constexpr const char* kSharedPersonStorageName = "DeclVek";
constexpr std::uint64_t kHeaderSize = mTDocumentStorage::kHeaderSize;
constexpr std::size_t kMaxEntries = 0xFFFF;  // the entry count is a word

std::function<void(std::string_view)>& SaveHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

void Step(std::string_view step) {
  if (SaveHook()) SaveHook()(step);
}

std::uint64_t ValueSize(std::size_t length) { return 4 + length; }

std::size_t DecimalDigits(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// "@Income" and k with at least three digits: @Income000 … @Income999, @Income1000.
struct IncomeStreamName {
  char text[7 + 10];
  std::size_t size;
  explicit IncomeStreamName(std::uint32_t k) {
    std::memcpy(text, "@Income", 7);
    const std::size_t digits = std::max<std::size_t>(3, DecimalDigits(k));
    size = 7 + digits;
    for (std::size_t i = size; i > 7; --i, k /= 10) text[i - 1] = static_cast<char>('0' + k % 10);
  }
  std::string_view view() const { return {text, size}; }
};

struct TextField {
  std::string* text;  // const-ness restored by the const overload below
  const char* label;
};

// The five taxpayer streams with their texts in file order, and the names
// used when one of them cannot be stored.
template <class Visit>
void ForEachPersonStream(TPerson& p, Visit visit) {
  visit("@PersonNaim", {TextField{&p.Info.Surname, "Фамилия"}, {&p.Info.FirstName, "Имя"},
                        {&p.Info.Patronymic, "Отчество"}, {&p.Info.INN, "ИНН"},
                        {&p.Info.BirthDate, "Дата рождения"}});
  visit("@PersonDocument", {TextField{&p.Doc.DocCode, "Код документа"}, {&p.Doc.DocName, "Вид документа"},
                            {&p.Doc.DocSeriesNumber, "Серия и номер документа"},
                            {&p.Doc.DocNumber, "Номер документа"}, {&p.Doc.DocIssueDate, "Дата выдачи документа"}});
  visit("@PersonAddress",
        {TextField{&p.Address.ForeignAddress, "Адрес в стране постоянного проживания"},
         {&p.Address.PostIndex, "Почтовый индекс"}, {&p.Address.RegionCode, "Код региона"},
         {&p.Address.District, "Район"}, {&p.Address.City, "Город"}, {&p.Address.Settlement, "Населенный пункт"},
         {&p.Address.Street, "Улица"}, {&p.Address.House, "Дом"}, {&p.Address.Building, "Корпус"},
         {&p.Address.Flat, "Квартира"}});
  visit("@HomePhone", {TextField{&p.HomePhone.PhoneCode, "Код домашнего телефона"},
                       {&p.HomePhone.PhoneNumber, "Номер домашнего телефона"}});
  visit("@WorkPhone", {TextField{&p.WorkPhone.PhoneCode, "Код служебного телефона"},
                       {&p.WorkPhone.PhoneNumber, "Номер служебного телефона"}});
}

template <class Visit>
void ForEachPersonStream(const TPerson& p, Visit visit) {
  ForEachPersonStream(const_cast<TPerson&>(p), visit);  // the visitor only reads
}

std::size_t EntryCount(const TDeclClass& d) { return d.Incomes30.size() + d.IncomesSpecial.size(); }

// Entries in file order: the 30 % list first, then the special rates.
template <class Visit>
void ForEachEntry(const TDeclClass& d, Visit visit) {
  std::uint32_t k = 0;
  for (const TIncomeList* list : {&d.Incomes30, &d.IncomesSpecial})
    for (std::size_t i = 0; i < list->size(); ++i) visit((*list)[i], list->SourceName(i), k++);
}

[[noreturn]] void TooLong(const std::string& what, std::size_t length) {
  throw mEWriteStorage("Текст " + what + " слишком длинный: " + std::to_string(length) +
                           " байт, а в файле декларации помещается не более 9999 байт. Сократите его.",
                       400);
}

// A text that is exactly the name of one of the file's streams would be taken
// for that stream when the file is read back (names are found by value), and
// the declaration could not be opened again.
bool IsStreamName(std::string_view text) {
  if (text.empty() || text.front() != '@') return false;
  static const char* const kNames[] = {"@PersonNaim", "@PersonDocument", "@PersonAddress", "@HomePhone",
                                       "@WorkPhone",  "@DeclInquiry",    "@Avans"};
  for (const char* name : kNames)
    if (text == name) return true;
  constexpr std::string_view kIncome = "@Income";
  return text.size() > kIncome.size() && text.substr(0, kIncome.size()) == kIncome &&
         text.find_first_not_of("0123456789", kIncome.size()) == std::string_view::npos;
}

// Every text must fit a value and must not pose as a stream name; what()
// names the text, and is called only when it is refused.
template <class What>
void CheckText(std::string_view text, What what) {
  if (text.size() > mTDocumentStorage::kMaxValueLength) TooLong(what(), text.size());
  if (IsStreamName(text))
    throw mEWriteStorage("Текст " + what() + " «" + std::string(text) +
                             "» совпадает с именем раздела файла декларации, и сохраненный файл нельзя было бы "
                             "открыть. Измените его.",
                         402);
}

std::uint64_t AvansSize(const TDeclClass& d);
std::uint64_t PersonSize(const TPerson& p);
void SavePerson(mTDocumentStorage& storage, const TPerson& p);
void SaveEntry(mTDocumentStorage& storage, const TPercent& e, std::string_view sourceName, std::uint16_t k);

// Everything but the entries' streams: the header, the taxpayer, the count and "@Avans".
std::uint64_t FixedSize(const TDeclClass& d) {
  return kHeaderSize + PersonSize(d.Person) + ValueSize(12) + ValueSize(DecimalDigits(EntryCount(d))) + AvansSize(d);
}

// The most an entry's stream takes beside its source name: seven length
// fields, the longest name, integer and amounts.
constexpr std::uint64_t kMostPerEntry =
    7 * storage_value::kLengthWidth + sizeof(IncomeStreamName::text) + 10 + 4 * Money::kMaxTextSize;

// An entry's source name, k counted over both lists as the file does.
void CheckSourceName(const TDeclClass& d, std::string_view name, std::uint32_t k) {
  const bool at30 = k < d.Incomes30.size();
  const std::size_t i = at30 ? k : k - d.Incomes30.size();
  CheckText(name, [&] {
    return std::string("«Наименование источника выплаты» дохода № ") + std::to_string(i + 1) + " " +
           (at30 ? "из доходов по ставке 30 %" : "из доходов по специальным ставкам");
  });
}


// What the file cannot hold is refused before anything is written (the
// entries' source names as they are written into memory: that reads them
// anyway, and a name refused there has still reached no file). Returns room
// enough for the container, counted on the same pass over the entries (the
// exact size would cost as much again as writing the amounts).
std::uint64_t CheckStorable(const TDeclClass& d) {
  std::size_t n = EntryCount(d);
  if (n > kMaxEntries)
    throw mEWriteStorage("Слишком много доходов: " + std::to_string(n) +
                             ", а в одном файле декларации помещается не более 65535. Удалите лишние.",
                         401);
  auto field = [](const char* label) { return [label] { return std::string("поля «") + label + "»"; }; };
  ForEachPersonStream(d.Person, [&](const char*, std::initializer_list<TextField> fields) {
    for (const TextField& f : fields) CheckText(*f.text, field(f.label));
  });
  CheckText(d.InspectionCode, field("Код налогового органа"));
  CheckText(d.ExpenseDocSheets, field("Количество листов подтверждающих документов"));
  std::uint64_t size = FixedSize(d);
  ForEachEntry(d, [&](const TPercent&, std::string_view name, std::uint32_t) { size += kMostPerEntry + name.size(); });
  return size;
}

std::uint64_t AvansSize(const TDeclClass& d) {
  return ValueSize(6) + ValueSize(d.AdvanceTax.TextSize()) + ValueSize(d.ExpectedIncome.TextSize()) +
         ValueSize(d.InspectionCode.size()) + ValueSize(d.ExpenseDocSheets.size()) +
         ValueSize(DecimalDigits(d.SubmitWay)) + ValueSize(DecimalDigits(d.Sex)) +
         ValueSize(DecimalDigits(d.AddressKind));
}

std::uint64_t WriteContainer(const TDeclClass& d, mTFileLoader& loader);

// The whole container in memory, written into room enough and taken at its
// size. The declaration was checked by CheckStorable.
std::string Compose(const TDeclClass& d, std::uint64_t room) {
  try {
    std::string bytes(static_cast<std::size_t>(room), '\0');
    mTFileLoader memory(reinterpret_cast<std::uint8_t*>(bytes.data()), room);
    bytes.resize(static_cast<std::size_t>(WriteContainer(d, memory)));
    return bytes;
  } catch (const std::bad_alloc&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 27);
  } catch (const std::length_error&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 27);
  }
}

// Everything after the checks: the header and every stream, in file order.
// Returns the size written.
std::uint64_t WriteContainer(const TDeclClass& d, mTFileLoader& loader) {
  mTDocumentStorage storage(&loader);
  storage.CreateStorage(kStorageName);
  SavePerson(storage, d.Person);
  storage.BeginStream("@DeclInquiry");
  storage.WriteWord(static_cast<std::uint16_t>(EntryCount(d)));
  ForEachEntry(d, [&](const TPercent& e, std::string_view name, std::uint32_t k) {
    CheckSourceName(d, name, k);
    SaveEntry(storage, e, name, static_cast<std::uint16_t>(k));
  });
  storage.BeginStream("@Avans");
  storage.WriteMoney(d.AdvanceTax);
  storage.WriteMoney(d.ExpectedIncome);
  storage.WriteString(d.InspectionCode);
  storage.WriteString(d.ExpenseDocSheets);
  storage.WriteWord(d.SubmitWay);
  storage.WriteWord(d.Sex);
  storage.WriteWord(d.AddressKind);
  return storage.Position();
}

// Owns nothing but a lock: keeps another loader off the file being replaced.
class TargetLock {
public:
  TargetLock() = default;
  ~TargetLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;
  int fd_ = -1;
};


// A link planted by another user, or something else than a regular file, is
// refused with the reason in words.
void RefuseForeignTarget(const std::string& name) {
  try {
    ResolveSaveTarget(name);
  } catch (const ESaveTargetRefused& e) {
    throw mEBadStorage(storage_msg::kCannotWrite + name + ": " + e.Reason(), 30);
  } catch (const std::system_error&) {
    // A missing folder and the like: CheckTarget says it as before.
  }
}

// Refuses, before anything is written, a target that could not be written in
// place: it would fail there too, and the temporary must not be left behind.
void CheckTarget(const std::string& name, TargetLock& lock) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) {
    // The owner's write bit stands for the read-only attribute, for root too.
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 || ::access(name.c_str(), W_OK) != 0)
      throw CannotOpenError(name);
    lock.fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (lock.fd_ < 0) throw CannotOpenError(name);
    // Readers share the file; a save waits for none of them and says so.
    if (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) throw BusyError(name);
      throw CannotOpenError(name);
    }
    if (::access(FolderOf(name).c_str(), W_OK | X_OK) != 0) throw CannotOpenError(name);
    return;
  }
  if (errno != ENOENT) throw CannotOpenError(name);
  struct stat folder;
  std::string dir = FolderOf(name);
  if (::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || ::access(dir.c_str(), W_OK | X_OK) != 0)
    throw CannotCreateError(name);
}

// ---- the taxpayer and the entries ----

std::uint64_t PersonSize(const TPerson& p) {
  std::uint64_t size = 0;
  ForEachPersonStream(p, [&](std::string_view name, std::initializer_list<TextField> fields) {
    size += ValueSize(name.size());
    for (const TextField& f : fields) size += ValueSize(f.text->size());
  });
  return size;
}

void SavePerson(mTDocumentStorage& storage, const TPerson& p) {
  try {
    ForEachPersonStream(p, [&](std::string_view name, std::initializer_list<TextField> fields) {
      storage.BeginStream(name);
      for (const TextField& f : fields) storage.WriteString(*f.text);
    });
  } catch (mEPrivBase& e) {
    e.ContextCode = 370;
    throw;
  }
}

void LoadPerson(mTDocumentStorage& storage, TPerson& p) {
  try {
    ForEachPersonStream(p, [&](std::string_view name, std::initializer_list<TextField> fields) {
      storage.OpenStream(name);
      for (const TextField& f : fields) *f.text = storage.ReadString();
    });
  } catch (mEPrivBase& e) {
    e.ContextCode = 371;
    throw;
  }
}

void SaveEntry(mTDocumentStorage& storage, const TPercent& e, std::string_view sourceName, std::uint16_t k) {
  const IncomeStreamName name(k);
  // Where there is room for the longest such stream, it is written in one go;
  // otherwise value by value, with their checks.
  constexpr std::size_t kNumbers = 10 + 4 * Money::kMaxTextSize;
  if (sourceName.size() <= mTDocumentStorage::kMaxValueLength) {
    if (std::uint8_t* p = storage.Room(7 * 4 + sizeof name.text + kNumbers + sourceName.size())) {
      using namespace storage_value;
      p = PutText(p, name.view());
      p = PutInteger(p, e.Code);
      p = PutText(p, sourceName);
      p = PutAmount(p, e.Amount);
      p = PutAmount(p, e.TaxWithheld);
      p = PutAmount(p, e.Rate);
      storage.Wrote(PutAmount(p, e.TaxableAmount));
      return;
    }
  }
  try {
    storage.BeginStream(name.view());
    storage.WriteInteger(e.Code);
    storage.WriteString(sourceName);
    storage.WriteMoney(e.Amount);
    storage.WriteMoney(e.TaxWithheld);
    storage.WriteMoney(e.Rate);
    storage.WriteMoney(e.TaxableAmount);
  } catch (mEPrivBase& x) {
    x.ContextCode = 375;
    throw;
  }
}

void LoadEntry(mTDocumentStorage& storage, TPercent& e, std::string& sourceName, std::uint16_t k) {
  try {
    storage.OpenStream(IncomeStreamName(k).view());
    e.Code = storage.ReadInteger();
    sourceName = storage.ReadString();
    e.Amount = storage.ReadMoney();
    e.TaxWithheld = storage.ReadMoney();
    e.Rate = storage.ReadMoney();
    e.TaxableAmount = storage.ReadMoney();
  } catch (mEPrivBase& x) {
    x.ContextCode = 376;
    throw;
  }
}

// Entry k as LoadEntry reads it, where the storage can give its values at
// once (its own files, read in order): false, with nothing read, where it
// cannot or a value is not what LoadEntry takes, and LoadEntry then says why.
// The source name stays in the loader's memory.
bool LoadEntryAtOnce(mTDocumentStorage& storage, TPercent& e, std::string_view& sourceName, std::uint16_t k) {
  std::string_view v[6];
  const std::uint64_t end = storage.PeekIncomeStream(k, v, 6);
  if (end == 0) return false;
  using namespace storage_value;
  if (!Integer(v[0], e.Code) || !Amount(v[2], e.Amount) || !Amount(v[3], e.TaxWithheld) || !Amount(v[4], e.Rate) ||
      !Amount(v[5], e.TaxableAmount))
    return false;
  sourceName = UpToZero(v[1]);
  try {
    storage.TakeIncomeStream(k, end);
  } catch (mEPrivBase& x) {
    x.ContextCode = 376;
    throw;
  }
  return true;
}

}  // namespace

namespace decl_file_testing {
void SetSaveHook(std::function<void(std::string_view step)> hook) { SaveHook() = std::move(hook); }
}  // namespace decl_file_testing

// ---- the declaration ----

// The new container is composed in memory at its exact size, then replaces
// the target through a temporary beside it that is flushed before the
// rename: a save that fails anywhere leaves the previous file as it was and
// no temporary behind.
std::string SaveDeclaration(const TDeclClass& d, const std::string& name) {
  const std::uint64_t room = CheckStorable(d);
  TargetLock lock;
  try {
    // Every refusal of the declaration comes before those of the target.
    std::string bytes = Compose(d, room);
    RefuseForeignTarget(name);
    CheckTarget(name, lock);
    std::unique_ptr<TAtomicFile> file;
    try {
      file = std::make_unique<TAtomicFile>(name, Step);
    } catch (const std::system_error& e) {
      if (IsNoRoom(e.code().value())) throw WriteError(name, e.code().value());
      throw CannotCreateError(name);
    }
    try {
      file->Write(bytes);
      file->Commit();
    } catch (const std::system_error& e) {
      throw WriteError(name, e.code().value());
    }
    return bytes;
  } catch (mEBadStorage& e) {
    if (e.ContextCode == 0) e.ContextCode = 389;
    throw;
  }
}

std::string SaveDeclarationToBytes(const TDeclClass& d) { return Compose(d, CheckStorable(d)); }

std::uint64_t StoredSize(const TDeclClass& d) { return SaveDeclarationToBytes(d).size(); }

void WriteToStorage(const TDeclClass& d, mTFileLoader& loader) {
  CheckStorable(d);
  WriteContainer(d, loader);
}

// The streams are found by name (mTDocumentStorage::OpenStream), wherever
// they lie. They are read in the order this program writes them, so that in
// its own files every stream is the next value and the file is walked once.
// The outcome is that of reading "@Avans" before the entries: a failure
// among the entries waits until "@Avans" was read, and the entries are given
// to the declaration only after it.
void LoadDeclarationFile(TDeclClass& d, const std::string& name) {
  std::unique_ptr<mTFileLoader> loader;
  try {
    loader = std::make_unique<mTFileLoader>(name);
  } catch (mEBadStorage& e) {
    e.ContextCode = 390;
    throw;
  }
  mTDocumentStorage storage(loader.get());
  try {
    storage.OpenStorage();
  } catch (mEBadStorage& e) {
    e.ContextCode = 391;
    throw;
  }
  if (storage.StorageName() == kSharedPersonStorageName) {
    LoadPerson(storage, d.Person);
    return;
  }
  // Any other kind of file loads as an empty declaration.
  if (storage.StorageName() != kStorageName) return;
  LoadPerson(storage, d.Person);
  TIncomeList at30, special;
  std::exception_ptr entriesFailed;
  try {
    storage.OpenStream("@DeclInquiry");
    const std::uint16_t n = storage.ReadCount();
    // Room for either list to take all: pages never touched cost nothing,
    // and the names are not copied again as their buffer grows.
    const auto names = static_cast<std::size_t>(
        std::min<std::uint64_t>(loader->MapSize(), std::uint64_t{n} * mTDocumentStorage::kMaxValueLength));
    at30.reserve(n, names);
    special.reserve(n, names);
    const Money thirty = Money::FromRoubles(30);
    std::string read;
    for (std::uint32_t k = 0; k < n; ++k) {
      TPercent entry;
      std::string_view name;
      if (!LoadEntryAtOnce(storage, entry, name, static_cast<std::uint16_t>(k))) {
        entry = {};
        LoadEntry(storage, entry, read, static_cast<std::uint16_t>(k));
        name = read;
      }
      (entry.Rate == thirty ? at30 : special).Add(entry, name);
    }
  } catch (...) {
    entriesFailed = std::current_exception();
  }
  storage.OpenStream("@Avans");
  d.AdvanceTax = storage.ReadMoney();
  d.ExpectedIncome = storage.ReadMoney();
  d.InspectionCode = storage.ReadString();
  d.ExpenseDocSheets = storage.ReadString();
  d.SubmitWay = storage.ReadWord();
  d.Sex = storage.ReadWord();
  d.AddressKind = storage.ReadWord();
  for (auto [to, from] : {std::pair{&d.Incomes30, &at30}, {&d.IncomesSpecial, &special}}) {
    if (to->empty()) to->swap(*from);
    else for (std::size_t i = 0; i < from->size(); ++i) to->Add((*from)[i], from->SourceName(i));
  }
  if (entriesFailed) std::rethrow_exception(entriesFailed);
}
