/*
 * Turns the result of loading a file into plain strings, so that two loads can be compared with
 * ==. Load runs LoadDeclarationFile, puts a caught error into words with the help of ClassOf, and
 * then stores Held of the declaration whether or not the load threw. Exceptions outside mEPrivBase
 * and EConvertError pass on to the caller, and no outcome is returned.
 */
#pragma once
// What a load of a declaration file came to, to the byte: the error with its
// numbers and words, and everything the declaration then holds, a half-loaded
// one included.

#include <string>

#include "model/ConvertError.h"
#include "model/DeclClass.h"
#include "storage/DeclFile.h"
#include "storage/StorageErrors.h"

namespace decl_held {

// Strings are written with their length, so neighbours cannot run together: "ab" and "c" give
// 2:ab|1:c|, while "a" and "bc" give 1:a|2:bc|. The fields are listed by hand, so one added to the
// declaration is not compared until it is added here.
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
    // Marks where each list starts, so an income that moved from one list to the other changes the
    // text.
    s += "list|";
    for (std::size_t i = 0; i < list->size(); ++i) {
      const TPercent& e = (*list)[i];
      number(e.Code);
      // The source name is kept by the list and not by the income, so it is fetched by the same
      // index.
      text(std::string(list->SourceName(i)));
      for (Money m : {e.Amount, e.TaxWithheld, e.Rate, e.TaxableAmount}) amount(m);
    }
  }
  return s;
}

// The error a load raised, by its class and numbers; "loaded" when none.
struct TOutcome {
  // Stays as it is unless a catch in Load replaces it.
  std::string Error = "loaded";
  std::string Words;  // the error's own message
  std::string Held;   // Held() of the declaration afterwards
};

// The first matching cast wins and a cast also matches derived classes, so a class must be asked
// about before its base. One not listed comes out as mEPrivBase.
inline std::string ClassOf(const mEPrivBase& e) {
  if (dynamic_cast<const mEMemoryAllocate*>(&e)) return "mEMemoryAllocate";
  if (dynamic_cast<const mEWriteStorage*>(&e)) return "mEWriteStorage";
  if (dynamic_cast<const mEBadStorage*>(&e)) return "mEBadStorage";
  if (dynamic_cast<const mEAlreadyCreated*>(&e)) return "mEAlreadyCreated";
  if (dynamic_cast<const mEObjectAccess*>(&e)) return "mEObjectAccess";
  if (dynamic_cast<const mEOpenStream*>(&e)) return "mEOpenStream";
  return "mEPrivBase";
}

inline TOutcome Load(const std::string& path, TDeclClass& d) {
  TOutcome o;
  try {
    LoadDeclarationFile(d, path);
  } catch (const mEPrivBase& e) {
    // Gives, for example, "mEBadStorage 30/389" for error code 30 and context code 389.
    o.Error = ClassOf(e) + ' ' + std::to_string(e.ErrorCode) + '/' + std::to_string(e.ContextCode);
    o.Words = e.what();
  } catch (const EConvertError& e) {
    o.Error = "EConvertError";
    o.Words = e.what();
  }
  // Outside the try, so the fields filled before an error are recorded too.
  o.Held = Held(d);
  return o;
}

inline TOutcome Load(const std::string& path) {
  TDeclClass d;
  return Load(path, d);
}

}  // namespace decl_held
