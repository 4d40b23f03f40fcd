// Arbitrary bytes as the JSON of `tavelia-cli build`, the whole road to a
// saved declaration in a temporary folder: the input is refused with a
// message that names the key (or the byte of a syntax error, within the
// input), or the file it gives loads back to the same JSON. Nothing else may
// happen. What Qt's reader refuses, the tool refuses too: its reader is the
// stricter of the two.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "cli/DeclJson.h"
#include "model/DeclClass.h"
#include "storage/StorageErrors.h"
#include "storage/DeclFile.h"

namespace {

std::string folder;

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

const std::string& Folder() {
  if (folder.empty()) {
    // Memory-backed when there is such a folder: a disk makes each run far slower.
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
    std::string pattern = (base / "tavelia-fuzz-build-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) abort();
    folder = pattern;
    std::atexit(RemoveFolder);
  }
  return folder;
}

[[noreturn]] void Fault(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s %s\n", what, detail.c_str());
  abort();
}

// A special-rate entry with the rate 30 joins the 30 % list when the file is
// read, after the entries that were there: what the file is meant to give back.
QJsonObject AsLoaded(QJsonObject o) {
  QJsonArray thirty = o["Incomes30"].toArray();
  QJsonArray special;
  for (const QJsonValue& e : o["IncomesSpecial"].toArray()) {
    if (e.toObject()["Rate"].toString() == QLatin1String("30")) thirty.append(e);
    else special.append(e);
  }
  o["Incomes30"] = thirty;
  o["IncomesSpecial"] = special;
  return o;
}

// The declaration as dump writes it, read back.
QJsonObject Dumped(const TDeclClass& decl) {
  std::string dumped;
  decljson::WriteJsonText(decl, [&](std::string_view part) { dumped.append(part); });
  QJsonParseError error;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(dumped), &error).object();
  if (error.error != QJsonParseError::NoError) Fault("dump is no JSON:", dumped.substr(0, 400));
  return o;
}

// Whether Qt's reader refuses the text after one byte order mark.
bool QtRefuses(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  QJsonParseError error;
  QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  return error.error != QJsonParseError::NoError;
}

// The byte a syntax error names, or -1 when the message is not one.
long long SyntaxErrorByte(const std::string& message) {
  static const std::string head = "Ошибка в JSON (байт ";
  if (!message.starts_with(head)) return -1;
  std::size_t end = 0;
  const long long at = std::stoll(message.substr(head.size()), &end);
  if (message.compare(head.size() + end, 3, "): ") != 0 || message.size() <= head.size() + end + 3)
    Fault("syntax error without its words:", message);
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const bool qtRefuses = QtRefuses(text);
  const std::size_t bom = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  TDeclClass decl;
  try {
    decljson::FromJsonText(text, decl);
  } catch (const decljson::EJsonInput& e) {
    const std::string message = e.what();
    const long long at = SyntaxErrorByte(message);
    // A refusal says where: a key in «», or the byte of a syntax error.
    if (message.find("«") == std::string::npos && at < 0 && message.find("объектом") == std::string::npos)
      Fault("refusal without a key:", message);
    if (at > static_cast<long long>(size - bom)) Fault("syntax error past the input:", message);
    // Qt refuses a lone number or string at the top, which is no object to the tool either.
    if (qtRefuses && at < 0 && message.find("объектом") == std::string::npos)
      Fault("Qt's reader refuses what the tool read:", message);
    return 0;
  }
  if (qtRefuses) Fault("read what Qt refuses:", std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 400)));
  const std::string path = Folder() + "/built.nrd";
  try {
    SaveDeclaration(decl, path);
  } catch (const mEWriteStorage& e) {
    // What the file cannot hold (too long, too many, a stream name) is refused by name.
    if (e.ErrorCode < 400 || e.ErrorCode > 402) Fault("save failed:", e.what());
    return 0;
  }
  TDeclClass back;
  try {
    LoadDeclarationFile(back, path);
  } catch (const std::exception& e) {
    Fault("saved file does not load:", e.what());
  }
  const QJsonObject expected = AsLoaded(Dumped(decl));
  const QJsonObject got = Dumped(back);
  if (got != expected)
    Fault("loaded back differently:", QJsonDocument(got).toJson(QJsonDocument::Compact).left(400).toStdString());
  return 0;
}
