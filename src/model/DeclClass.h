#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// One income from one source. A declaration may hold 65 535 of them, made
// and freed together: they come from a pool of their own (DeclClass.cpp).
class TPercent {
public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  std::int32_t Code = 0;
  Money TaxWithheld;
  Money Amount;
  std::string SourceName;
  Money Rate;  // percent; 30 for every entry of the 30 % list
  Money TaxableAmount;
};

using TIncomeList = std::vector<std::unique_ptr<TPercent>>;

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
  int AddIncome30();
  int AddIncomeSpecial();
  int Income30Count() const { return static_cast<int>(Incomes30.size()); }
  int IncomeSpecialCount() const { return static_cast<int>(IncomesSpecial.size()); }
  TPercent& Income30(int index);
  TPercent& IncomeSpecial(int index);
  const TPercent& Income30(int index) const;
  const TPercent& IncomeSpecial(int index) const;
  void DeleteIncome30(int index);
  void DeleteIncomeSpecial(int index);
  // Replaces the entry at index by the given one; an empty pointer deletes it.
  void PutIncome30(int index, std::unique_ptr<TPercent> entry);
  void PutIncomeSpecial(int index, std::unique_ptr<TPercent> entry);

  // TaxToPay and TaxToRefund from TaxTotal and TaxPaidTotal.
  void SettleBalance();

  // Its file is storage's (storage/DeclFile.h).
};
