/*
 * Sets up a printer for the form and prints single sheets; PrintSheet() uses TFormSheets::Build(),
 * so a sheet laid out for printing is kept for later use.
 */
#include "report/FormPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "report/FormSheets.h"
#include "report/ReportRender.h"

void PrepareFormPrinter(QPrinter& printer, const QString& documentName) {
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setCopyCount(1);
  printer.setDocName(documentName);
}

bool PrintSheet(TFormSheets& sheets, int index, QPrinter& printer) {
  return PaintSheet(sheets.Build(index), printer);
}
