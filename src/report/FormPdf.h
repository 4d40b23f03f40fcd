#pragma once
#include <functional>
#include <stdexcept>
#include <string>

#include "model/Date.h"
#include "model/DeclClass.h"

class TFormSheets;

// A PDF that could not be written; the message names the file and the reason (UTF-8).
class EPdfWrite : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The title a PDF of this declaration's form carries.
std::string FormPdfTitle(const TDeclClass& decl);

// Told before each sheet is written: its number (from 1) and how many there
// are. Returning false stops the writing.
using TPdfProgress = std::function<bool(int sheet, int sheets)>;

// Writes every sheet of the form, page 1 first, as A4 portrait pages of one PDF
// with real, searchable text. The pages go into a temporary file beside the target,
// renamed over it only once complete, so a failure leaves an earlier file as it was.
// Sheets not yet laid out are laid out for this and not kept. Throws EPdfWrite.
// Returns false when `progress` stopped it: then no file is written either.
bool WriteFormPdf(TFormSheets& sheets, const std::string& path, const TPdfProgress& progress = {});
// The same pages written as they are made into an open file, a pipe for
// instance; name (e.g. "стандартный вывод") is what a failure names.
bool WriteFormPdfTo(TFormSheets& sheets, int fd, const std::string& name, const TPdfProgress& progress = {});
// The same for a declaration whose totals were just computed.
bool WriteFormPdf(TDeclClass& decl, const TDate& today, const std::string& path, const TPdfProgress& progress = {});
