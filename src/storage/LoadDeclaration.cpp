/*
 * Settles a rewrite that was stopped part-way, then loads the file and turns whatever happens into
 * a TLoadResult. Recovery has to come first, since the loader would otherwise parse a file that is
 * part old and part new. None, Cleared and Finished go on to the load; Busy and Unfinished return
 * before decl is touched.
 */
#include "storage/LoadDeclaration.h"

#include <new>

#include "model/DeclClass.h"
#include "storage/InPlaceJournal.h"
#include "storage/StorageErrors.h"
#include "storage/DeclFile.h"

namespace {
constexpr const char* kBadFormat = "Неправильный формат файла декларации, возможно он поврежден.";
constexpr const char* kNoResources = "Недостаточно ресурсов для программы.";
constexpr const char* kNotFound = "Файл декларации не найден: ";

std::string InterruptedMessage(const std::string& fileName, const std::string& journal) {
  return "Файл декларации сохранялся, когда программа была остановлена, и записан не до конца: " + fileName +
         ". Прежнее и новое содержимое файла целиком сохранены рядом с ним, в файле " + journal +
         ". Откройте декларацию от имени пользователя, которому разрешено ее изменять, и сохранение будет "
         "завершено.";
}
}  // namespace

TLoadResult LoadDeclaration(TDeclClass& decl, const std::string& fileName) {
  // The empty name is no file at all and goes on to be refused as one.
  if (!fileName.empty()) {
    const TRewriteRecovery r = RecoverInPlaceRewrite(fileName);
    // BusyError is built here for its text alone and not thrown, so the wording matches code 23
    // from the load below.
    if (r.State == TRewriteState::Busy) return {TLoadFailure::Busy, BusyError(fileName).what(), {}};
    if (r.State == TRewriteState::Unfinished)
      return {TLoadFailure::Interrupted, InterruptedMessage(fileName, r.Journal), {}};
  }
  try {
    LoadDeclarationFile(decl, fileName);
    return {};
  } catch (const mEBadStorage& e) {
    // Reading never creates a file, so a missing one is found missing here.
    if (e.ErrorCode == 22 && !fileName.empty()) return {TLoadFailure::NotFound, kNotFound + fileName, {}};
    if (e.ErrorCode == 23) return {TLoadFailure::Busy, e.what(), {}};
    if (e.ErrorCode == 24) return {TLoadFailure::NotAFile, e.what(), {}};
    // Codes without a branch above, such as 65 or 68, share one message, so Detail carries the
    // storage layer's own words.
    return {TLoadFailure::BadFormat, kBadFormat, e.what()};
  } catch (const mEMemoryAllocate& e) {
    return {TLoadFailure::NoResources, kNoResources, e.what()};
  } catch (const std::bad_alloc&) {
    return {TLoadFailure::NoResources, kNoResources, {}};
  } catch (const std::exception& e) {
    // Must stay the last handler: the classes caught above derive from std::exception too.
    // mEOpenStream, for one, ends here.
    return {TLoadFailure::Other, e.what(), {}};
  }
}
