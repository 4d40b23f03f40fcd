#pragma once
// A declaration file loads the same whichever way the loader reads it: in one
// pass in file order (files as this program writes them) or by searching its
// streams by name (every file). Loads one way and says what came of it, to
// the byte: the error with its codes and words, and everything the
// declaration then holds, a half-loaded one included.

#include <string>
#include <typeinfo>

#include "model/ConvertError.h"
#include "model/DeclClass.h"
#include "storage/DeclFile.h"
#include "storage/StorageErrors.h"

namespace load_ways {

inline std::string Held(const TDeclClass& d) {
  std::string s;
  auto text = [&](const std::string& t) { s += std::to_string(t.size()) + ':' + t + '|'; };
  auto number = [&](long long v) { s += std::to_string(v) + '|'; };
  auto amount = [&](Money m) { s += m.ToString() + '|'; };
  const TPerson& p = d.Person;
  for (const std::string* t :
       {&p.Info.Surname, &p.Info.FirstName, &p.Info.Patronymic, &p.Info.INN, &p.Info.BirthDate, &p.Doc.DocCode,
        &p.Doc.DocName, &p.Doc.DocSeriesNumber, &p.Doc.DocNumber, &p.Doc.DocIssueDate, &p.Address.ForeignAddress,
        &p.Address.PostIndex, &p.Address.RegionCode, &p.Address.District, &p.Address.City, &p.Address.Settlement,
        &p.Address.Street, &p.Address.House, &p.Address.Building, &p.Address.Flat, &p.HomePhone.PhoneCode,
        &p.HomePhone.PhoneNumber, &p.WorkPhone.PhoneCode, &p.WorkPhone.PhoneNumber, &d.InspectionCode,
        &d.ExpenseDocSheets})
    text(*t);
  for (Money m : {d.AdvanceTax, d.ExpectedIncome, d.TaxTotal, d.TaxPaidTotal, d.TaxToPay, d.TaxToRefund}) amount(m);
  for (long long v : {static_cast<long long>(d.SubmitWay), static_cast<long long>(d.Sex),
                      static_cast<long long>(d.AddressKind), static_cast<long long>(d.SheetCount)})
    number(v);
  for (const TIncomeList* list : {&d.Incomes30, &d.IncomesSpecial}) {
    s += "list|";
    for (std::size_t i = 0; i < list->size(); ++i) {
      const TPercent& e = (*list)[i];
      number(e.Code);
      text(std::string(list->SourceName(i)));
      for (Money m : {e.Amount, e.TaxWithheld, e.Rate, e.TaxableAmount}) amount(m);
    }
  }
  return s;
}

inline std::string Outcome(const std::string& path, bool inFileOrder) {
  decl_file_testing::AllowLoadingInFileOrder(inFileOrder);
  TDeclClass d;
  std::string what = "loaded";
  try {
    d.LoadFromFile(path);
  } catch (const mEPrivBase& e) {
    what = std::string(typeid(e).name()) + ' ' + std::to_string(e.ErrorCode) + '/' + std::to_string(e.ContextCode) +
           ' ' + e.what();
  } catch (const EConvertError& e) {
    what = std::string("EConvertError ") + e.what();
  }
  decl_file_testing::AllowLoadingInFileOrder(true);
  return what + "\n" + Held(d);
}

// Both ways, as one text each.
struct TBoth {
  std::string InFileOrder, ByName;
  bool Same() const { return InFileOrder == ByName; }
};
inline TBoth BothWays(const std::string& path) { return {Outcome(path, true), Outcome(path, false)}; }

}  // namespace load_ways
