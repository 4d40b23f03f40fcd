#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/Date.h"
#include "model/DeclClass.h"

// Replaces every "," by a blank, in place.
void CommasToSpaces(std::string& text);
// "," to "."; no "." gets ".00"; one decimal gets a "0". In place.
void TwoDecimals(std::string& text);

// The bytes of the export file, code page 866 with CR LF after every line,
// made in one pass and handed to sink in pieces of up to 128 KB as they fill.
// Uses the stored totals: run the Check command (which computes them) first.
using TExportSink = std::function<void(std::string_view piece)>;
void BuildExportText(const TDeclClass& decl, const TDateTime& now, const TExportSink& sink);

// "O" + INN characters 5..9 (when they are five decimal digits, else "00000") + "02.001".
std::string ExportFileName(const TDeclClass& decl);

// Raised when the export file cannot be written; the message names the file and the reason.
class EExportWrite : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Replaces folder/ExportFileName(decl) atomically with the bytes of
// BuildExportText, written as they are made. Returns the full path.
std::string WriteExportFile(const TDeclClass& decl, const std::string& folder, const TDateTime& now);
