#pragma once
#include <optional>
#include <vector>

#include "calc/MyRound1.h"
#include "model/Date.h"
#include "model/DeclClass.h"
#include "report/MyQRClasses.h"

class QPainter;

// Lays out page 1 of the form on the sheet's band and marks it built; the
// declaration is only read (an empty InspectionCode prints as blanks). today is
// the date of the taxpayer's confirmation.
void MakeFirstList(TMyQR& sheet, const TDeclClass& decl, const TDate& today);

// Lays out sheet s (1 to SheetCount - 1) of page 2 and marks it built. The figures
// are those of FormFigures(decl), taken once for all sheets.
void MakeSecondList(TMyQR& sheet, const TDeclClass& decl, int s, const TFormFigures& figures);
void MakeSecondList(TMyQR& sheet, const TDeclClass& decl, int s);

// The sheets of one declaration's form, as a report window holds them: SheetCount
// sheet reports made up front at almost no cost, each laid out the first time it is
// asked for and kept so until this object goes. Run ComputeTotals first: SheetCount
// and the stored totals are read as they are.
class TFormSheets {
public:
  TFormSheets(TDeclClass& decl, const TDate& today);

  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // The sheet report as it is, laid out or not; std::out_of_range outside 0..SheetCount-1.
  TMyQR& Sheet(int index);
  bool IsBuilt(int index) const;
  // Lays sheet index out unless it already is.
  TMyQR& Build(int index);
  // Builds sheet index if needed and renders it (see RenderSheet).
  void Render(int index, QPainter& painter);
  // Renders sheet index without keeping a layout that was not there: writing
  // thirty thousand sheets to a file does not hold them all at once.
  void RenderOnce(int index, QPainter& painter);

  TDeclClass& Decl() { return decl_; }

private:
  void Lay(TMyQR& sheet, int index);

  TDeclClass& decl_;
  TDate today_;
  std::vector<TMyQR> sheets_;
  std::optional<TFormFigures> figures_;
};
