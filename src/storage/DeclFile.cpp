// The layout of a declaration in the container and its file operations.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "model/DeclClass.h"
#include "storage/AtomicFile.h"
#include "storage/FilePath.h"
#include "storage/DeclFile.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"
#include "storage/SequentialReader.h"
#include "storage/StorageErrors.h"
#include "storage/ValueRules.h"

namespace {

constexpr const char* kStorageName = "TV_2003";
constexpr const char* kSharedPersonStorageName = "DeclVek";
constexpr std::uint64_t kHeaderSize = mTDocumentStorage::kHeaderSize;
constexpr std::size_t kMaxEntries = 0xFFFF;  // the entry count is a word

bool inFileOrderAllowed = true;
std::uint64_t inFileOrderLoads = 0;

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
  return text.size() > kIncome.size() && text.compare(0, kIncome.size(), kIncome) == 0 &&
         text.find_first_not_of("0123456789", kIncome.size()) == std::string::npos;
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

// Everything but the entries' streams: the header, the taxpayer, the count and "@Avans".
std::uint64_t FixedSize(const TDeclClass& d) {
  return kHeaderSize + d.Person.StoredSize() + ValueSize(12) + ValueSize(DecimalDigits(EntryCount(d))) + AvansSize(d);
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

// When the entries' source names are checked: here, or by the writing into
// memory as it comes to each (it reads them anyway, and a name refused there
// has still reached no file).
enum class TSourceNames { Here, WhileComposing };

// What the file cannot hold is refused before anything is written. Returns
// room enough for the container, counted on the same pass over the entries
// (the exact size would cost as much again as writing the amounts).
std::uint64_t CheckStorable(const TDeclClass& d, TSourceNames sourceNames = TSourceNames::Here) {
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
  ForEachEntry(d, [&](const TPercent&, std::string_view name, std::uint32_t k) {
    if (sourceNames == TSourceNames::Here) CheckSourceName(d, name, k);
    size += kMostPerEntry + name.size();
  });
  return size;
}

std::uint64_t AvansSize(const TDeclClass& d) {
  return ValueSize(6) + ValueSize(d.AdvanceTax.TextSize()) + ValueSize(d.ExpectedIncome.TextSize()) +
         ValueSize(d.InspectionCode.size()) + ValueSize(d.ExpenseDocSheets.size()) +
         ValueSize(DecimalDigits(d.SubmitWay)) + ValueSize(DecimalDigits(d.Sex)) +
         ValueSize(DecimalDigits(d.AddressKind));
}

std::uint64_t WriteContainer(const TDeclClass& d, mTFileLoader& loader, TSourceNames sourceNames);

// The whole container in memory, written into room enough and taken at its
// size. The declaration was checked with TSourceNames::WhileComposing.
std::string Compose(const TDeclClass& d, std::uint64_t room) {
  try {
    std::string bytes(static_cast<std::size_t>(room), '\0');
    mTFileLoader memory(reinterpret_cast<std::uint8_t*>(bytes.data()), room);
    bytes.resize(static_cast<std::size_t>(WriteContainer(d, memory, TSourceNames::WhileComposing)));
    return bytes;
  } catch (const std::bad_alloc&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 27);
  } catch (const std::length_error&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 27);
  }
}

// Everything after the checks: the header and every stream, in file order.
// Returns the size written.
std::uint64_t WriteContainer(const TDeclClass& d, mTFileLoader& loader, TSourceNames sourceNames) {
  mTDocumentStorage storage(&loader);
  storage.CreateStorage(kStorageName);
  d.Person.SaveToStorage(storage);
  storage.BeginStream("@DeclInquiry");
  storage.WriteWord(static_cast<std::uint16_t>(EntryCount(d)));
  ForEachEntry(d, [&](const TPercent& e, std::string_view name, std::uint32_t k) {
    if (sourceNames == TSourceNames::WhileComposing) CheckSourceName(d, name, k);
    e.SaveToStorage(storage, static_cast<std::uint16_t>(k), name);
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

// A file as this program writes it, read in one pass in file order: the
// taxpayer, the count, the entries, "@Avans". What the streams hold is read
// into the side and given to the declaration only when all of it was there,
// exactly as the search by name would have read it (mTSequentialReader says
// why); for any other file this returns false with the declaration untouched,
// and the file is read the general way.
bool LoadInFileOrder(const mTFileLoader& loader, TDeclClass& d) {
  try {
    mTSequentialReader in(loader);
    std::string storageName;
    if (!in.Header(storageName) || storageName != kStorageName) return false;
    TPerson person;
    bool ok = true;
    ForEachPersonStream(person, [&](std::string_view name, std::initializer_list<TextField> fields) {
      ok = ok && in.Stream(name);
      for (const TextField& f : fields) ok = ok && in.Text(*f.text);
    });
    std::uint16_t n = 0;
    if (!ok || !in.Stream("@DeclInquiry") || !in.Count(n)) return false;
    TIncomeList at30, special;
    // Room for either list to take all: pages never touched cost nothing,
    // and the names are not copied again as their buffer grows.
    const auto names = static_cast<std::size_t>(
        std::min<std::uint64_t>(loader.FileSize(), std::uint64_t{n} * mTDocumentStorage::kMaxValueLength));
    at30.reserve(n, names);
    special.reserve(n, names);
    const Money thirty = Money::FromRoubles(30);
    std::string name;
    for (std::uint32_t k = 0; k < n; ++k) {
      TPercent e;
      if (!in.Stream(IncomeStreamName(k).view()) || !in.Integer(e.Code) || !in.Text(name) ||
          !in.Amount(e.Amount) || !in.Amount(e.TaxWithheld) || !in.Amount(e.Rate) || !in.Amount(e.TaxableAmount))
        return false;
      (e.Rate == thirty ? at30 : special).Add(e, name);
    }
    Money advanceTax, expectedIncome;
    std::string inspectionCode, expenseDocSheets;
    std::uint16_t submitWay = 0, sex = 0, addressKind = 0;
    if (!in.Stream("@Avans") || !in.Amount(advanceTax) || !in.Amount(expectedIncome) || !in.Text(inspectionCode) ||
        !in.Text(expenseDocSheets) || !in.Word(submitWay) || !in.Word(sex) || !in.Word(addressKind))
      return false;
    // Room first, so that nothing below can fail half-way.
    for (auto [to, from] : {std::pair{&d.Incomes30, &at30}, {&d.IncomesSpecial, &special}})
      if (!to->empty()) to->reserve(to->size() + from->size(), from->SourceNameBytes());
    d.Person = std::move(person);
    d.AdvanceTax = advanceTax;
    d.ExpectedIncome = expectedIncome;
    d.InspectionCode = std::move(inspectionCode);
    d.ExpenseDocSheets = std::move(expenseDocSheets);
    d.SubmitWay = submitWay;
    d.Sex = sex;
    d.AddressKind = addressKind;
    for (auto [to, from] : {std::pair{&d.Incomes30, &at30}, {&d.IncomesSpecial, &special}}) {
      if (to->empty()) to->swap(*from);
      else for (std::size_t i = 0; i < from->size(); ++i) to->Add((*from)[i], from->SourceName(i));
    }
  } catch (const std::bad_alloc&) {
    return false;  // the general way meets it too, and reports it as it does
  }
  ++inFileOrderLoads;
  return true;
}

}  // namespace

namespace decl_file_testing {
void SetSaveHook(std::function<void(std::string_view step)> hook) { SaveHook() = std::move(hook); }
void AllowLoadingInFileOrder(bool allowed) { inFileOrderAllowed = allowed; }
std::uint64_t LoadsInFileOrder() { return inFileOrderLoads; }
}  // namespace decl_file_testing

// ---- TPerson ----

std::uint64_t TPerson::StoredSize() const {
  std::uint64_t size = 0;
  ForEachPersonStream(*this, [&](std::string_view name, std::initializer_list<TextField> fields) {
    size += ValueSize(name.size());
    for (const TextField& f : fields) size += ValueSize(f.text->size());
  });
  return size;
}

void TPerson::SaveToStorage(mTDocumentStorage& storage) const {
  try {
    ForEachPersonStream(*this, [&](std::string_view name, std::initializer_list<TextField> fields) {
      storage.BeginStream(name);
      for (const TextField& f : fields) storage.WriteString(*f.text);
    });
  } catch (mEPrivBase& e) {
    e.ContextCode = 370;
    throw;
  }
}

void TPerson::LoadFromStorage(mTDocumentStorage& storage) {
  try {
    ForEachPersonStream(*this, [&](std::string_view name, std::initializer_list<TextField> fields) {
      storage.OpenStream(name);
      for (const TextField& f : fields) *f.text = storage.ReadString();
    });
  } catch (mEPrivBase& e) {
    e.ContextCode = 371;
    throw;
  }
}

// ---- TPercent ----

std::uint64_t TPercent::StoredSize(std::uint32_t k, std::string_view SourceName) const {
  return ValueSize(IncomeStreamName(k).size) + ValueSize(DecimalDigits(static_cast<std::uint32_t>(Code))) +
         ValueSize(SourceName.size()) + ValueSize(Amount.TextSize()) + ValueSize(TaxWithheld.TextSize()) +
         ValueSize(Rate.TextSize()) + ValueSize(TaxableAmount.TextSize());
}

void TPercent::SaveToStorage(mTDocumentStorage& storage, std::uint16_t k, std::string_view SourceName) const {
  const IncomeStreamName name(k);
  // Where there is room for the longest such stream, it is written in one go;
  // otherwise value by value, with their checks.
  constexpr std::size_t kNumbers = 10 + 4 * Money::kMaxTextSize;
  if (SourceName.size() <= mTDocumentStorage::kMaxValueLength) {
    if (std::uint8_t* p = storage.Room(7 * 4 + sizeof name.text + kNumbers + SourceName.size())) {
      using namespace storage_value;
      p = PutText(p, name.view());
      p = PutInteger(p, Code);
      p = PutText(p, SourceName);
      p = PutAmount(p, Amount);
      p = PutAmount(p, TaxWithheld);
      p = PutAmount(p, Rate);
      storage.Wrote(PutAmount(p, TaxableAmount));
      return;
    }
  }
  try {
    storage.BeginStream(name.view());
    storage.WriteInteger(Code);
    storage.WriteString(SourceName);
    storage.WriteMoney(Amount);
    storage.WriteMoney(TaxWithheld);
    storage.WriteMoney(Rate);
    storage.WriteMoney(TaxableAmount);
  } catch (mEPrivBase& e) {
    e.ContextCode = 375;
    throw;
  }
}

void TPercent::LoadFromStorage(mTDocumentStorage& storage, std::uint16_t k, std::string& SourceName) {
  try {
    storage.OpenStream(IncomeStreamName(k).view());
    Code = storage.ReadInteger();
    SourceName = storage.ReadString();
    Amount = storage.ReadMoney();
    TaxWithheld = storage.ReadMoney();
    Rate = storage.ReadMoney();
    TaxableAmount = storage.ReadMoney();
  } catch (mEPrivBase& e) {
    e.ContextCode = 376;
    throw;
  }
}

// ---- TDeclClass ----

std::uint64_t TDeclClass::StoredSize() const {
  std::uint64_t size = FixedSize(*this);
  ForEachEntry(*this, [&](const TPercent& e, std::string_view name, std::uint32_t k) { size += e.StoredSize(k, name); });
  return size;
}

void TDeclClass::WriteToStorage(mTFileLoader& loader) const {
  CheckStorable(*this);
  WriteContainer(*this, loader, TSourceNames::Here);
}

// The new container is composed in memory at its exact size, then replaces
// the target through a temporary beside it that is flushed before the
// rename: a save that fails anywhere leaves the previous file as it was and
// no temporary behind.
void TDeclClass::SaveToFile(const std::string& name) const {
  const std::uint64_t room = CheckStorable(*this, TSourceNames::WhileComposing);
  TargetLock lock;
  try {
    // Every refusal of the declaration comes before those of the target.
    const std::string bytes = Compose(*this, room);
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
  } catch (mEBadStorage& e) {
    if (e.ContextCode == 0) e.ContextCode = 389;
    throw;
  }
}

std::string TDeclClass::SaveToBytes() const {
  return Compose(*this, CheckStorable(*this, TSourceNames::WhileComposing));
}

void TDeclClass::LoadFromFile(const std::string& name) {
  std::unique_ptr<mTFileLoader> loader;
  try {
    loader = std::make_unique<mTFileLoader>(name, mTFileLoader::TUnread{});
  } catch (mEBadStorage& e) {
    e.ContextCode = 390;
    throw;
  }
  if (inFileOrderAllowed && LoadInFileOrder(*loader, *this)) return;
  loader->ReadAll();
  mTDocumentStorage storage(loader.get());
  try {
    storage.OpenStorage();
  } catch (mEBadStorage& e) {
    e.ContextCode = 391;
    throw;
  }
  if (storage.StorageName() == kStorageName) {
    Person.LoadFromStorage(storage);
    storage.OpenStream("@Avans");
    AdvanceTax = storage.ReadMoney();
    ExpectedIncome = storage.ReadMoney();
    InspectionCode = storage.ReadString();
    ExpenseDocSheets = storage.ReadString();
    SubmitWay = storage.ReadWord();
    Sex = storage.ReadWord();
    AddressKind = storage.ReadWord();
    storage.OpenStream("@DeclInquiry");
    const std::uint16_t n = storage.ReadCount();
    const Money thirty = Money::FromRoubles(30);
    std::string name;
    for (std::uint32_t k = 0; k < n; ++k) {
      TPercent entry;
      entry.LoadFromStorage(storage, static_cast<std::uint16_t>(k), name);
      (entry.Rate == thirty ? Incomes30 : IncomesSpecial).Add(entry, name);
    }
  } else if (storage.StorageName() == kSharedPersonStorageName) {
    Person.LoadFromStorage(storage);
  }
  // Any other kind of file loads as an empty declaration.
}
