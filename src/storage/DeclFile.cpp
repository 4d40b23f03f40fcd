// The layout of a declaration in the container and its file operations.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "model/DeclClass.h"
#include "storage/AtomicFile.h"
#include "storage/FilePath.h"
#include "storage/DeclFile.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"
#include "storage/StorageErrors.h"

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

// "@Income" and k with at least three digits: @Income000 … @Income999, @Income1000.
std::string IncomeStreamName(std::uint32_t k) {
  std::string digits = std::to_string(k);
  std::string name = "@Income";
  if (digits.size() < 3) name.append(3 - digits.size(), '0');
  return name + digits;
}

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
  for (const auto& e : d.Incomes30) visit(*e, k++);
  for (const auto& e : d.IncomesSpecial) visit(*e, k++);
}

[[noreturn]] void TooLong(const std::string& what, std::size_t length) {
  throw mEWriteStorage("Текст " + what + " слишком длинный: " + std::to_string(length) +
                           " байт, а в файле декларации помещается не более 9999 байт. Сократите его.",
                       400);
}

// A text that is exactly the name of one of the file's streams would be taken
// for that stream when the file is read back (names are found by value), and
// the declaration could not be opened again.
bool IsStreamName(const std::string& text) {
  static const char* const kNames[] = {"@PersonNaim", "@PersonDocument", "@PersonAddress", "@HomePhone",
                                       "@WorkPhone",  "@DeclInquiry",    "@Avans"};
  for (const char* name : kNames)
    if (text == name) return true;
  constexpr std::string_view kIncome = "@Income";
  return text.size() > kIncome.size() && text.compare(0, kIncome.size(), kIncome) == 0 &&
         text.find_first_not_of("0123456789", kIncome.size()) == std::string::npos;
}

// Every text must fit a value and must not pose as a stream name.
void CheckText(const std::string& text, const std::string& what) {
  if (text.size() > mTDocumentStorage::kMaxValueLength) TooLong(what, text.size());
  if (IsStreamName(text))
    throw mEWriteStorage("Текст " + what + " «" + text +
                             "» совпадает с именем раздела файла декларации, и сохраненный файл нельзя было бы "
                             "открыть. Измените его.",
                         402);
}

// What the file cannot hold is refused before anything is written.
void CheckStorable(const TDeclClass& d) {
  std::size_t n = EntryCount(d);
  if (n > kMaxEntries)
    throw mEWriteStorage("Слишком много доходов: " + std::to_string(n) +
                             ", а в одном файле декларации помещается не более 65535. Удалите лишние.",
                         401);
  ForEachPersonStream(d.Person, [](const char*, std::initializer_list<TextField> fields) {
    for (const TextField& f : fields) CheckText(*f.text, std::string("поля «") + f.label + "»");
  });
  CheckText(d.InspectionCode, "поля «Код налогового органа»");
  CheckText(d.ExpenseDocSheets, "поля «Количество листов подтверждающих документов»");
  auto checkList = [](const TIncomeList& list, const char* listName) {
    for (std::size_t i = 0; i < list.size(); ++i)
      CheckText(list[i]->SourceName,
                std::string("«Наименование источника выплаты» дохода № ") + std::to_string(i + 1) + " " + listName);
  };
  checkList(d.Incomes30, "из доходов по ставке 30 %");
  checkList(d.IncomesSpecial, "из доходов по специальным ставкам");
}

std::uint64_t AvansSize(const TDeclClass& d) {
  return ValueSize(6) + ValueSize(d.AdvanceTax.ToString().size()) + ValueSize(d.ExpectedIncome.ToString().size()) +
         ValueSize(d.InspectionCode.size()) + ValueSize(d.ExpenseDocSheets.size()) +
         ValueSize(std::to_string(d.SubmitWay).size()) + ValueSize(std::to_string(d.Sex).size()) +
         ValueSize(std::to_string(d.AddressKind).size());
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


// Refuses, before anything is written, a target that could not be written in
// place: it would fail there too, and the temporary must not be left behind.
void CheckTarget(const std::string& name, TargetLock& lock) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) {
    // The owner's write bit stands for the read-only attribute, for root too.
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 || ::access(name.c_str(), W_OK) != 0)
      throw CannotOpenError(name);
    lock.fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (lock.fd_ < 0 || ::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) throw CannotOpenError(name);
    if (::access(FolderOf(name).c_str(), W_OK | X_OK) != 0) throw CannotOpenError(name);
    return;
  }
  if (errno != ENOENT) throw CannotOpenError(name);
  struct stat folder;
  std::string dir = FolderOf(name);
  if (::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || ::access(dir.c_str(), W_OK | X_OK) != 0)
    throw CannotCreateError(name);
}

}  // namespace

namespace decl_file_testing {
void SetSaveHook(std::function<void(std::string_view step)> hook) { SaveHook() = std::move(hook); }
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

std::uint64_t TPercent::StoredSize(std::uint32_t k) const {
  return ValueSize(IncomeStreamName(k).size()) + ValueSize(std::to_string(static_cast<std::uint32_t>(Code)).size()) +
         ValueSize(SourceName.size()) + ValueSize(Amount.ToString().size()) +
         ValueSize(TaxWithheld.ToString().size()) + ValueSize(Rate.ToString().size()) +
         ValueSize(TaxableAmount.ToString().size());
}

void TPercent::SaveToStorage(mTDocumentStorage& storage, std::uint16_t k) const {
  try {
    storage.BeginStream(IncomeStreamName(k));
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

void TPercent::LoadFromStorage(mTDocumentStorage& storage, std::uint16_t k) {
  try {
    storage.OpenStream(IncomeStreamName(k));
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
  std::uint64_t size = kHeaderSize + Person.StoredSize();
  size += ValueSize(12) + ValueSize(std::to_string(EntryCount(*this)).size());  // "@DeclInquiry" and n
  ForEachEntry(*this, [&](const TPercent& e, std::uint32_t k) { size += e.StoredSize(k); });
  return size + AvansSize(*this);
}

void TDeclClass::WriteToStorage(mTFileLoader& loader) const {
  CheckStorable(*this);
  mTDocumentStorage storage(&loader);
  storage.CreateStorage(kStorageName);
  Person.SaveToStorage(storage);
  storage.BeginStream("@DeclInquiry");
  storage.WriteWord(static_cast<std::uint16_t>(EntryCount(*this)));
  ForEachEntry(*this, [&](const TPercent& e, std::uint32_t k) { e.SaveToStorage(storage, static_cast<std::uint16_t>(k)); });
  storage.BeginStream("@Avans");
  storage.WriteMoney(AdvanceTax);
  storage.WriteMoney(ExpectedIncome);
  storage.WriteString(InspectionCode);
  storage.WriteString(ExpenseDocSheets);
  storage.WriteWord(SubmitWay);
  storage.WriteWord(Sex);
  storage.WriteWord(AddressKind);
}

// The new container goes into a temporary beside the target, mapped at its
// exact size, is flushed, and only then renamed over the target: a save that
// fails anywhere leaves the previous file as it was and no temporary behind.
void TDeclClass::SaveToFile(const std::string& name) const {
  CheckStorable(*this);
  const std::uint64_t size = StoredSize();
  TargetLock lock;
  std::unique_ptr<TAtomicFile> temp;
  try {
    CheckTarget(name, lock);
    try {
      temp = std::make_unique<TAtomicFile>(name);
    } catch (const std::system_error&) {
      throw CannotCreateError(name);
    }
    Step("temporary");
    {
      mTFileLoader loader(temp->Fd(), name, size);
      Step("mapped");
      WriteToStorage(loader);
      Step("written");
      loader.Flush();
    }
    Step("flushed");
  } catch (mEBadStorage& e) {
    if (e.ContextCode == 0) e.ContextCode = 389;
    throw;
  }
  try {
    temp->Commit();
  } catch (const std::system_error&) {
    throw mEWriteStorage(storage_msg::kCannotWrite + name, 29);
  }
}

std::string TDeclClass::SaveToBytes() const {
  CheckStorable(*this);
  const std::uint64_t size = StoredSize();
  // An anonymous file in memory takes the same road as a save.
  const int fd = ::memfd_create("tavelia-declaration", MFD_CLOEXEC);
  if (fd < 0) throw mEMemoryAllocate(storage_msg::kNoMemory, 27);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  mTFileLoader loader(fd, "", size);
  WriteToStorage(loader);
  return std::string(reinterpret_cast<const char*>(loader.View()), static_cast<std::size_t>(size));
}

void TDeclClass::LoadFromFile(const std::string& name) {
  std::unique_ptr<mTFileLoader> loader;
  try {
    loader = std::make_unique<mTFileLoader>(name, 0, true);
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
    const std::uint16_t n = storage.ReadWord();
    const Money thirty = Money::FromRoubles(30);
    for (std::uint32_t k = 0; k < n; ++k) {
      auto entry = std::make_unique<TPercent>();
      entry->LoadFromStorage(storage, static_cast<std::uint16_t>(k));
      (entry->Rate == thirty ? Incomes30 : IncomesSpecial).push_back(std::move(entry));
    }
  } else if (storage.StorageName() == kSharedPersonStorageName) {
    Person.LoadFromStorage(storage);
  }
  // Any other kind of file loads as an empty declaration.
}
