#pragma once
#include <QString>
#include <QStringList>

#include <optional>

#include "editors/MaskedDocEdit.h"

class QWidget;

// The four pick lists: the two the program carries (regions, identity
// document types), the two files beside it (income codes, tax offices), and
// what a caller takes from a chosen line.
namespace reference_lists {

inline const QString kIncomeCodesFile = QStringLiteral("Sourse2.r5r");
inline const QString kTaxOfficesFile = QStringLiteral("Sourse3.r5r");

// The lines of a list file of the program's data folder, read anew. A file
// that is missing or cannot be read is named in one error message shown over
// `parent`, and gives no lines.
QStringList ReadListFile(QWidget* parent, const QString& fileName);

// What a pick list shows of a line: the whole line, or, for a line longer
// than any screen, its first kShownChars characters and "…". Laying out a
// line of megabytes would hold the program for seconds. The code is still
// taken from the whole line.
inline constexpr qsizetype kShownChars = 500;
QString ShownLine(const QString& line);

// Region lines: two-digit code, six blanks, name.
const QStringList& RegionLines();
// Identity document lines: two-digit code, ten blanks, name; some names end in blanks.
const QStringList& DocTypeLines();
// Mask of the series and number box for the document type at a position of DocTypeLines().
TDocumentMaskEnum DocMaskAt(int position);
// Mask for a document type code of the list ("21"); none for a code it lacks.
std::optional<TDocumentMaskEnum> DocMaskOf(const QString& code);

// What the callers take from a chosen line.
QString RegionCodeOf(const QString& line);     // characters 1-2, blanks removed
QString DocCodeOf(const QString& line);        // characters 1-2
QString DocNameOf(const QString& line);        // characters 13-112, untrimmed
QString TaxOfficeCodeOf(const QString& line);  // trimmed, cut to 4, trimmed again
QString IncomeCodeOf(const QString& line);     // characters 1-4

}  // namespace reference_lists
