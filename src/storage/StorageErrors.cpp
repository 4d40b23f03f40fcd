#include "storage/StorageErrors.h"

mEBadStorage CannotCreateError(const std::string& fileName) {
  return mEBadStorage(storage_msg::kCannotOpen + fileName, 20);
}

mEBadStorage CannotOpenError(const std::string& fileName) {
  return mEBadStorage(storage_msg::kCannotOpen + fileName + "\r" + storage_msg::kReadOnlyHint, 21);
}
