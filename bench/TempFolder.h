/*
 * Ties a uniquely named scratch folder to one object's lifetime and builds paths inside it.
 */
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

// A fresh folder for one benchmark program, removed at the end.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelia-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    // Filesystem errors land here instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would remove the folder under the other object.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string File(const char* name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};
