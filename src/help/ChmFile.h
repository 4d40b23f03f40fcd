#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A compiled help file (.chm), read whole into memory. No Qt: the help
// window sits on top of it, tests and tools use it alone.
namespace help {

enum class TChmError {
  None,
  CannotRead,  // missing, unreadable, or not a compiled help file at all
  Damaged,     // looks like one, but its directory or contents are broken
  TooLarge,    // more than a help file can sensibly hold
};

class TChmFile {
public:
  // Reads every object of the file. chmlib trusts the file's own offsets and
  // lengths, and a damaged file can make it crash or loop; so it runs in a
  // child process under a time and size limit, and this process only ever
  // sees the bytes it sends back. Null on failure, with the reason in *error.
  static std::unique_ptr<TChmFile> Open(const std::string& fileName, TChmError* error = nullptr);

  // Object paths as stored: "/" first, UTF-8 ("/запускпрограммы.htm").
  // Lookup is exact first, then ignoring the case of Latin letters, as the
  // help files' own links expect.
  const std::string* Find(std::string_view path) const;
  bool Contains(std::string_view path) const { return Find(path) != nullptr; }
  // Every object of the file that a topic could name, sorted; the compiler's
  // own records ("/#SYSTEM", "/$OBJINST") are left out.
  std::vector<std::string> Paths() const;

  // From the file's "/#SYSTEM" record; empty when it names none.
  const std::string& Title() const { return FTitle; }
  const std::string& DefaultTopic() const { return FDefaultTopic; }   // as a path, "/" first
  const std::string& ContentsFile() const { return FContentsFile; }   // as a path, "/" first

private:
  TChmFile() = default;
  void ReadSystem();

  std::map<std::string, std::string, std::less<>> FObjects;
  std::string FTitle;
  std::string FDefaultTopic;
  std::string FContentsFile;
};

// The "/#SYSTEM" record of a compiled help file: a version, then entries of
// a 16-bit code, a 16-bit length and that many bytes. A broken record gives
// what could be read before the break.
struct TChmSystem {
  std::string ContentsFile;  // code 0
  std::string DefaultTopic;  // code 2
  std::string Title;         // code 3
};
TChmSystem ParseChmSystem(std::string_view record);

// "/" + path, with "./" and "dir/../" resolved; what Find() expects.
std::string NormalChmPath(std::string_view path);

}  // namespace help
