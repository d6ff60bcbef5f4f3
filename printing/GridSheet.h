#pragma once
// A page of a grid report (general ledger, detail ledger, journal): a title with a double
// underline, the unit name, a centred subtitle and the page text; the grid as a ruled table whose
// title row is repeated on every page, filled with empty rows to a whole page; a footer line.
// Drawn through the engine on whatever it is bound to, so that preview and paper agree.
#include "app/ReportSheet.h"
#include "printing/PrintRun.h"

#include <QList>
#include <QString>

class CPreViewPrint;

namespace printing {

// The report its window handed over, and what the page adds to it.
struct GridSheet : ReportSheet {
    QString company;                  // the unit name
    QString user;                     // the operator, in the footer
    QString printDate = TodayText();  // the footer's date
};

// The widths of the table's cells on paper: each column's least width, widened to its title and,
// for a column that is never cut, to its widest text, both measured in the paper's body font.
QList<double> PaperColumnWidths(const ReportSheet& sheet);

// Table rows per page under the title row, measured on the target the engine is bound to
// (at least 1). Sets the body font.
int GridLineOf(CPreViewPrint& engine);
// Data rows per `gridLine`, rounded up, at least 1.
int GridPageCount(qsizetype dataRows, int gridLine);
// "第  1页(共  2页)"
QString GridPageText(int page, int count);
QString GridFooterText(const GridSheet& sheet);
// A table wider than a portrait A4 sheet (its columns on paper, the cell gaps and a margin on
// either side) is laid out in landscape.
bool GridNeedsLandscape(const ReportSheet& sheet);

// Draws page `page` (from 1): header, table, footer.
void DrawGridPage(CPreViewPrint& engine, const GridSheet& sheet, int page, int gridLine,
                  const QString& pageText);

// Prints every page on the system printer, asking before each; `pageShown` hears the page text of
// each sheet drawn.
PrintResult PrintGridSheets(CPreViewPrint& engine, const GridSheet& sheet, double zoom,
                            const AcceptSheet& accept,
                            const std::function<void(const QString&)>& pageShown = {});

}  // namespace printing
