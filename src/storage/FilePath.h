#pragma once
#include <string>

// The folder part of a path: "." for a bare name, "/" for a file in the root.
inline std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
