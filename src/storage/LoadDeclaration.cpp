#include "storage/LoadDeclaration.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "model/DeclClass.h"
#include "storage/StorageErrors.h"

namespace {
constexpr const char* kBadFormat = "Неправильный формат файла декларации, возможно он поврежден.";
constexpr const char* kNoResources = "Недостаточно ресурсов для программы.";
constexpr const char* kNotFound = "Файл декларации не найден: ";
}  // namespace

TLoadResult LoadDeclaration(TDeclClass& decl, const std::string& fileName) {
  // Opening creates a missing file before it finds it empty; a name that
  // points nowhere must not leave such a file behind. The empty name is no
  // file at all and goes on to be refused as one.
  struct stat st;
  if (!fileName.empty() && ::stat(fileName.c_str(), &st) != 0 && errno == ENOENT)
    return {TLoadFailure::NotFound, kNotFound + fileName, {}};
  try {
    decl.LoadFromFile(fileName);
    return {};
  } catch (const mEBadStorage& e) {
    return {TLoadFailure::BadFormat, kBadFormat, e.what()};
  } catch (const mEMemoryAllocate& e) {
    return {TLoadFailure::NoResources, kNoResources, e.what()};
  } catch (const std::bad_alloc&) {
    return {TLoadFailure::NoResources, kNoResources, {}};
  } catch (const std::exception& e) {
    return {TLoadFailure::Other, e.what(), {}};
  }
}
