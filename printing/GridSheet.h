#pragma once
// A page of a grid report (general ledger, detail ledger, journal): a title with a double
// underline, the unit name, a centred subtitle and the page text; the grid as a ruled table whose
// title row is repeated on every page, filled with empty rows to a whole page; a footer line.
// Drawn through the engine on whatever it is bound to, so that preview and paper agree.
#include "printing/PrintRun.h"

#include <QList>
#include <QString>

class CPreViewPrint;
namespace forms {
class FlexGrid;
}

namespace printing {

struct GridSheet {
    QString title;
    QString subtitle;
    bool hasSubtitle = true;               // the journal has none
    const forms::FlexGrid* grid = nullptr; // column 0 is never printed
    QList<int> rightColumns;               // columns aligned right (amounts)
    QString company;                       // the unit name
    QString user;                          // the operator, in the footer
    QString printDate = TodayText();       // the footer's date
};

// Table rows per page under the title row, measured on the target the engine is bound to
// (at least 1). Sets the body font.
int GridLineOf(CPreViewPrint& engine);
// Data rows (the grid's rows less the title row) per `gridLine`, rounded up, at least 1.
int GridPageCount(int gridRows, int gridLine);
// "第  1页(共  2页)"
QString GridPageText(int page, int count);
QString GridFooterText(const GridSheet& sheet);
// A table wider than a portrait A4 sheet (its printed columns, the cell gaps and the left margin)
// is laid out in landscape.
bool GridNeedsLandscape(const forms::FlexGrid* grid);

// Draws page `page` (from 1): header, table, footer.
void DrawGridPage(CPreViewPrint& engine, const GridSheet& sheet, int page, int gridLine,
                  const QString& pageText);

// Prints every page on the system printer, asking before each; `pageShown` hears the page text of
// each sheet drawn.
PrintResult PrintGridSheets(CPreViewPrint& engine, const GridSheet& sheet, double zoom,
                            const AcceptSheet& accept,
                            const std::function<void(const QString&)>& pageShown = {});

}  // namespace printing
