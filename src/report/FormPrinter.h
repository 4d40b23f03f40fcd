#pragma once
#include <QString>

class QPrinter;
class TFormSheets;

// Sets a printer up for the form: A4 portrait, the sheet placed from the paper's
// corner (full page), one copy. A print preview's own printer wants the same.
void PrepareFormPrinter(QPrinter& printer, const QString& documentName);

// Prints sheet index as one job of one page, laying it out first if needed.
// False when the printer could not start (none installed, a stopped queue).
bool PrintSheet(TFormSheets& sheets, int index, QPrinter& printer);
