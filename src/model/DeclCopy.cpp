/*
 * Duplicates a declaration field by field into a new object the caller owns, since TDeclClass
 * forbids copying. A field added to that class must be added here too, or the copy keeps its
 * default.
 */
#include "model/DeclCopy.h"

#include "model/DeclClass.h"

std::unique_ptr<TDeclClass> CopyDeclaration(const TDeclClass& d) {
  auto c = std::make_unique<TDeclClass>();
  c->AdvanceTax = d.AdvanceTax;
  c->TaxTotal = d.TaxTotal;
  c->TaxPaidTotal = d.TaxPaidTotal;
  c->TaxToPay = d.TaxToPay;
  c->TaxToRefund = d.TaxToRefund;
  c->SubmitWay = d.SubmitWay;
  c->Sex = d.Sex;
  c->AddressKind = d.AddressKind;
  c->SheetCount = d.SheetCount;
  c->ExpectedIncome = d.ExpectedIncome;
  c->InspectionCode = d.InspectionCode;
  c->ExpenseDocSheets = d.ExpenseDocSheets;
  // Derived values, this flag included, are carried over as they stand, not recalculated.
  c->CheckPassed = d.CheckPassed;
  c->Incomes30 = d.Incomes30;
  c->IncomesSpecial = d.IncomesSpecial;
  c->Person = d.Person;
  return c;
}
