/*
 * Builds sample data for tests: the taxpayer's part of a declaration, and income entries to put in
 * a list. An entry is made by Income and handed to Push, with its source name beside it because
 * the list takes the two separately.
 */
#pragma once
// Declarations the sheet tests print. Texts are typed in UTF-8 and stored as
// the declaration keeps them, in Windows-1251.
#include <memory>
#include <string>

#include "calc/MyRound1.h"
#include "model/Codepage.h"
#include "model/DeclClass.h"

namespace testdecl {

inline std::string W(const char* utf8) { return codepage::Utf8ToCp1251(utf8).value(); }

struct TNamedIncome {
  TPercent Entry;
  std::string SourceName;
};

// Amounts come as text and are parsed here. Without the last two arguments the rate is 30 and the
// whole amount is taxable: an amount of "100" gives a taxable amount of 100 too.
inline TNamedIncome Income(int code, const char* source, const char* amount, const char* withheld,
                           const char* rate = "30", const char* taxable = nullptr) {
  TNamedIncome e;
  e.Entry.Code = code;
  e.SourceName = W(source);
  e.Entry.Amount = Money::Parse(amount).value();
  e.Entry.TaxableAmount = Money::Parse(taxable ? taxable : amount).value();
  e.Entry.TaxWithheld = Money::Parse(withheld).value();
  e.Entry.Rate = Money::Parse(rate).value();
  return e;
}

inline void Push(TIncomeList& list, const TNamedIncome& e) { list.Add(e.Entry, e.SourceName); }

// Every field of the taxpayer filled in.
inline void FillPerson(TDeclClass& d) {
  TPerson& p = d.Person;
  p.Info = {W("Иванов"), W("Пётр"), W("Сергеевич"), "123456789047", "15.03.1970"};
  p.Doc = {"21", W("Паспорт гражданина РФ"), "45 03 123456", "", "20.05.2001"};
  p.Address = {W("Германия, Берлин"), "123456", "77", W("Центральный"), W("Москва"), W("Зеленоград"),
               W("Тверская"), "1", "2", "15"};
  p.HomePhone = {"495", "1234567"};
  p.WorkPhone = {"8495", "7654321"};
  d.InspectionCode = "7701";
  d.ExpenseDocSheets = "12";
}

}  // namespace testdecl
