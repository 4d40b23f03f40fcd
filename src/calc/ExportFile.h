#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Date.h"
#include "model/DeclClass.h"

// Replaces every "," by a blank, in place.
void CommasToSpaces(std::string& text);
// "," to "."; no "." gets ".00"; one decimal gets a "0". In place.
void TwoDecimals(std::string& text);

// The lines of the export file in Windows-1251, without line ends. Uses the
// stored totals: run the Check command (which computes them) first.
std::vector<std::string> BuildExportLines(const TDeclClass& decl, const TDateTime& now);

// "O" + INN characters 5..9 (when they are five decimal digits, else "00000") + "02.001".
std::string ExportFileName(const TDeclClass& decl);

// Raised when the export file cannot be written; the message names the file and the reason.
class EExportWrite : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Converts the lines to code page 866, ends each with CR LF and replaces
// folder/ExportFileName(decl) atomically. Returns the full path.
std::string WriteExportFile(const TDeclClass& decl, const std::string& folder, const TDateTime& now);
