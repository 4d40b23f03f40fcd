#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/IncomeList.h"
#include "model/Money.h"

// Texts of the declaration are Windows-1251 bytes, exactly as typed.

struct TPersonInfo {
  std::string Surname;
  std::string FirstName;
  std::string Patronymic;
  std::string INN;
  std::string BirthDate;
};

struct TPersonDoc {
  std::string DocCode;
  std::string DocName;
  std::string DocSeriesNumber;
  std::string DocNumber;  // kept in the file, shown nowhere
  std::string DocIssueDate;
};

struct TPersonAddress {
  std::string ForeignAddress;
  std::string PostIndex;
  std::string RegionCode;
  std::string District;
  std::string City;
  std::string Settlement;
  std::string Street;
  std::string House;
  std::string Building;
  std::string Flat;
};

struct TPersonPhone {
  std::string PhoneCode;
  std::string PhoneNumber;
};

// The taxpayer: a passive record, no trimming and no validation.
class TPerson {
public:
  TPersonInfo Info;
  TPersonDoc Doc;
  TPersonAddress Address;
  TPersonPhone HomePhone;
  TPersonPhone WorkPhone;
};

// The declaration being edited. Fields are read and written directly; the
// class validates nothing (the editors and the check do).
class TDeclClass {
public:
  TDeclClass() = default;
  TDeclClass(const TDeclClass&) = delete;
  TDeclClass& operator=(const TDeclClass&) = delete;

  Money AdvanceTax;
  Money TaxTotal;      // derived
  Money TaxPaidTotal;  // derived
  Money TaxToPay;      // derived
  Money TaxToRefund;   // derived
  std::uint16_t SubmitWay = 0;
  std::uint16_t Sex = 0;
  std::uint16_t AddressKind = 0;
  std::int32_t SheetCount = 2;  // derived
  Money ExpectedIncome;
  std::string InspectionCode;
  std::string ExpenseDocSheets;
  bool CheckPassed = false;  // derived
  TIncomeList Incomes30;
  TIncomeList IncomesSpecial;
  TPerson Person;

  // Both lists: Add returns the new entry's index; an index outside the list
  // throws std::out_of_range.
  int AddIncome30(std::string_view sourceName = {});
  int AddIncomeSpecial(std::string_view sourceName = {});
  int Income30Count() const { return static_cast<int>(Incomes30.size()); }
  int IncomeSpecialCount() const { return static_cast<int>(IncomesSpecial.size()); }
  TPercent& Income30(int index);
  TPercent& IncomeSpecial(int index);
  const TPercent& Income30(int index) const;
  const TPercent& IncomeSpecial(int index) const;
  void DeleteIncome30(int index);
  void DeleteIncomeSpecial(int index);
  // Replaces the entry at index by the given one.
  void PutIncome30(int index, const TPercent& entry, std::string_view sourceName);
  void PutIncomeSpecial(int index, const TPercent& entry, std::string_view sourceName);

  // TaxToPay and TaxToRefund from TaxTotal and TaxPaidTotal.
  void SettleBalance();
  // The same rule on figures that are not the declaration's.
  static void SettleBalance(Money taxTotal, Money taxPaidTotal, Money& taxToPay, Money& taxToRefund);

  // Its file is storage's (storage/DeclFile.h).
};
