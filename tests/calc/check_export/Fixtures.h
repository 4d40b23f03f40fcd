#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Codepage.h"
#include "model/DeclClass.h"

namespace fixtures {

// A UTF-8 literal as the declaration keeps it (Windows-1251).
inline std::string Cp(const std::string& utf8) {
  auto t = codepage::Utf8ToCp1251(utf8);
  if (!t) throw std::invalid_argument("not representable in 1251: " + utf8);
  return *t;
}

inline std::vector<std::string> ToUtf8(const std::vector<std::string>& cp1251) {
  std::vector<std::string> out;
  for (const auto& line : cp1251) out.push_back(codepage::Cp1251ToUtf8(line));
  return out;
}

// A taxpayer record that passes every test of the check (no INN).
inline void FillComplete(TDeclClass& d) {
  TPerson& p = d.Person;
  p.Info.Surname = Cp("Иванов");
  p.Info.FirstName = Cp("Иван");
  p.Info.Patronymic = Cp("Семёнович");
  p.Info.BirthDate = "15.03.1970";
  p.Doc.DocCode = "21";
  p.Doc.DocName = Cp("Паспорт гражданина Российской Федерации");
  p.Doc.DocSeriesNumber = "45 03 123456";
  p.Doc.DocIssueDate = "20.05.2000";
  p.Address.ForeignAddress = "10115 Berlin, Unter den Linden 5";
}

}  // namespace fixtures
