/*
 * Builds the storage exceptions that concern a file name and puts errno values into words for the
 * user. The builders return the exception instead of throwing it, so a caller may also take just
 * its text. WriteError joins the two helpers: SystemReason supplies the wording and IsNoRoom picks
 * the number.
 */
#include "storage/StorageErrors.h"

#include <cerrno>
#include <cstring>

mEBadStorage CannotCreateError(const std::string& fileName) {
  return mEBadStorage(storage_msg::kCannotOpen + fileName, 20);
}

mEBadStorage CannotOpenError(const std::string& fileName) {
  return mEBadStorage(storage_msg::kCannotOpen + fileName + "\r" + storage_msg::kReadOnlyHint, 21);
}

// LoadDeclaration tells 22, 23 and 24 apart by value, so a number changed here must change there
// too.
mEBadStorage NotFoundError(const std::string& fileName) { return mEBadStorage(storage_msg::kNotFound + fileName, 22); }

mEBadStorage BusyError(const std::string& fileName) {
  return mEBadStorage(storage_msg::kBusy + fileName + storage_msg::kBusyHint, 23);
}

mEBadStorage FolderError(const std::string& fileName) { return mEBadStorage(storage_msg::kFolder + fileName, 24); }

std::string SystemReason(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "нет доступа";
    case ENOENT: return "папка не существует";
    case ENOTDIR: return "путь не является папкой";
    case EISDIR: return "на месте файла находится папка";
    case EROFS: return "файловая система доступна только для чтения";
    case ENOSPC: return "на диске нет места";
#ifdef EDQUOT
    case EDQUOT: return "нет места: превышена дисковая квота";
#endif
    case EFBIG: return "нет места: превышен допустимый размер файла";
    case EIO: return "ошибка ввода-вывода";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    // On Linux EAGAIN has this same value, so a separate case for it would not compile.
    case EWOULDBLOCK: return "файл занят другой программой";
    case EPIPE: return "программа, читавшая вывод, закрыла канал";
    // Only a save in place meets it: a journal of its own name lies there already.
    case EEXIST:
      return "рядом с ним лежит журнал прерванного сохранения (.tavelia-journal-…), который нельзя завершить "
             "от имени этого пользователя";
    // The text follows the C library's locale; returning std::string copies it out of strerror's
    // buffer.
    default: return std::strerror(err);
  }
}

bool IsNoRoom(int err) {
#ifdef EDQUOT
  if (err == EDQUOT) return true;
#endif
  return err == ENOSPC || err == EFBIG;
}

mEWriteStorage WriteError(const std::string& fileName, int err) {
  // ENOSPC gives number 28, EACCES gives 29. An errno added to IsNoRoom needs matching words in
  // SystemReason.
  return mEWriteStorage(storage_msg::kCannotWrite + fileName + ": " + SystemReason(err), IsNoRoom(err) ? 28 : 29);
}
