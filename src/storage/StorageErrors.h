#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

// Failures of the container and of the declaration file. ErrorCode says where
// the error was raised; ContextCode is 0 when raised and is set by the layer
// that passes it on (370/371/375/376 for the taxpayer and income streams,
// 389 for the file of a save, 390/391 for the file and header of a load).
// Callers tell failures apart by class; the message is UTF-8.
//
// ErrorCode | class            | raised when
// ----------+------------------+---------------------------------------------------------
//  20       | mEBadStorage     | a missing file cannot be created
//  21       | mEBadStorage     | the file cannot be opened in the requested mode: no
//           |                  | permission, its owner has no write bit (read only, even
//           |                  | for root), or not a regular file
//  22       | mEBadStorage     | no file of that name to read (reading never creates one)
//  23       | mEBadStorage     | another program holds the file: a save has it alone, or
//           |                  | readers share it while a save is wanted
//  24       | mEBadStorage     | the name is that of a folder
//  25       | mEMemoryAllocate | the mapping would have 0 bytes
//  26       | mEMemoryAllocate | the file cannot be sized for the mapping
//  27       | mEMemoryAllocate | the view cannot be mapped
//  28       | mEWriteStorage   | no room for the file: the disk is full, the quota or the
//           |                  | file-size limit is reached (the message says so)
//  29       | mEWriteStorage   | the saved bytes cannot be written, flushed or the file
//           |                  | replaced (the message gives the system's reason)
//  30       | mEBadStorage     | a save's target is refused: a symbolic link of another user
//           |                  | in a sticky folder everyone may write to, or not a regular
//           |                  | file (a device, pipe, socket, folder); the message says which
//  50       | mEMemoryAllocate | CreateStorage without a loader
//  51, 81, 150, 160, 170, 180 | mEWriteStorage | a write on a read-only storage
//  52, 69   | mEAlreadyCreated | CreateStorage / OpenStorage on an opened storage
//  53       | mEWriteStorage   | the container is too short for the header
//  61, 91   | mEMemoryAllocate | no memory for the storage name / a text read
//  65       | mEBadStorage     | the container is shorter than its 60-byte header
//  68       | mEBadStorage     | the signature is not "NDFL"
//  82, 93, 102, 112, 122, 151, 161, 171, 181, 211 | mEObjectAccess | use before the header
//  83, 152, 162, 172, 182 | mEWriteStorage | a stream name / text / integer / word /
//           |                  | money value does not fit before the container's end
//  84, 153  | mEWriteStorage   | a stream name / text longer than 9999 bytes
//  94, 103, 113, 123 | mEBadStorage | a text / integer / word / money value would be read
//           |                  | past the container's end
//  210      | mEOpenStream     | no stream of that name
//  213      | mEBadStorage     | walking the values for stream names meets a length field
//           |                  | that is not four digits or that points past the end
//  214      | mEMemoryAllocate | no memory for the index of stream names
//  400      | mEWriteStorage   | a declaration text longer than 9999 bytes (save refused)
//  401      | mEWriteStorage   | more than 65535 income entries (save refused)
//  402      | mEWriteStorage   | a declaration text that is exactly a stream name (save refused)
class mEPrivBase : public std::runtime_error {
public:
  mEPrivBase(const std::string& message, std::uint16_t errorCode)
      : std::runtime_error(message), ErrorCode(errorCode) {}

  std::uint16_t ErrorCode = 0;
  std::uint16_t ContextCode = 0;
};

class mEMemoryAllocate : public mEPrivBase { using mEPrivBase::mEPrivBase; };
class mEWriteStorage : public mEPrivBase { using mEPrivBase::mEPrivBase; };
class mEBadStorage : public mEPrivBase { using mEPrivBase::mEPrivBase; };
class mEAlreadyCreated : public mEPrivBase { using mEPrivBase::mEPrivBase; };
class mEObjectAccess : public mEPrivBase { using mEPrivBase::mEPrivBase; };
class mEOpenStream : public mEPrivBase { using mEPrivBase::mEPrivBase; };

// The fixed messages.
namespace storage_msg {
inline constexpr const char* kCannotOpen = "Невозможно открыть или создать фаил: ";
inline constexpr const char* kReadOnlyHint = "Возможно он с признаком 'read only'";
inline constexpr const char* kNotFound = "Файл не найден: ";
inline constexpr const char* kBusy = "Файл занят другой программой: ";
inline constexpr const char* kBusyHint = ". Повторите, когда она его освободит.";
inline constexpr const char* kFolder = "Указана папка, а не файл: ";
inline constexpr const char* kZeroLength = "Создаваемый фаил отображения не может быть нулевой длины.";
inline constexpr const char* kNoMapping = "Не удается создать отображение файла.";
inline constexpr const char* kCannotWrite = "Не удается записать фаил: ";
inline constexpr const char* kNoLoader = "Не выделена память.";
inline constexpr const char* kReadOnlyWrite = "Попытка записи в память только для чтения";
inline constexpr const char* kAlreadyCreated = "Объект уже был создан.";
inline constexpr const char* kBadFormat = "Ошибка в формате хранилища";
inline constexpr const char* kNotInitialised = "Попытка доступа к неинициализированным данным.";
inline constexpr const char* kNoStream = "Попытка открытия несуществующего потока";
inline constexpr const char* kNoMemory = "Недостаточно свободной памяти.";
inline constexpr const char* kPastEnd = "Попытка записи за пределы хранилища";
inline constexpr const char* kValueTooLong = "Значение длиннее 9999 байт не помещается в хранилище";
}  // namespace storage_msg

// The reason of a failed file operation, in words the user reads (Russian).
std::string SystemReason(int err);
// The disk, the quota or the file-size limit leaves no room.
bool IsNoRoom(int err);
// "Не удается записать фаил: NAME: reason": number 28 when there is no room, else 29.
mEWriteStorage WriteError(const std::string& fileName, int err);

// Number 20, 21, 22, 23 and 24 for a file name.
mEBadStorage CannotCreateError(const std::string& fileName);
mEBadStorage CannotOpenError(const std::string& fileName);
mEBadStorage NotFoundError(const std::string& fileName);
mEBadStorage BusyError(const std::string& fileName);
mEBadStorage FolderError(const std::string& fileName);
