#include "printing/GridSheet.h"

#include "Version.h"
#include "platform/forms/FlexGrid.h"
#include "platform/preview/Surface.h"
#include "printing/CPreViewPrint.h"

#include <algorithm>
#include <cmath>

namespace printing {

namespace {

// Fixed point of four decimals, as the page arithmetic is done.
double r4(double x) { return std::round(x * 10000.0) / 10000.0; }

void setFontObject(CPreViewPrint& e, const QString& name, double size, bool bold) {
    CPreViewPrint::FontObject font = e.Font();
    font.setName(name);
    font.setSize(size);
    font.setBold(bold);
}

void printHeader(CPreViewPrint& e, const GridSheet& sheet, const QString& pageText) {
    const double T = kMargin, L = kMargin;
    const double PW = e.PaperWidth();
    e.setCurrentX(L);
    e.setCurrentY(T);
    setFontObject(e, kTitleFont, kTitleSize, true);

    const double w = e.TextWidth(sheet.title.trimmed());
    e.setCurrentX((PW - w) / 2);
    e.setCurrentY(T);
    e.PrintPrint(sheet.title);

    const double h = e.TextHeight(QStringLiteral("总"));
    const double from = (PW - w) / 2 - kCm / 2, to = (w + PW) / 2 + kCm / 2;
    e.PrintLine(from, T + h, to, T + h);
    e.PrintLine(from, T + h + 30, to, T + h + 30);

    e.setCurrentX(L);
    e.setCurrentY(T + 50 + e.TextHeight(QString()));
    e.setFontSize(12);
    e.PrintPrint(sheet.company);

    e.setFontSize(18);
    e.setCurrentY(T + 50 + e.TextHeight(QString()));
    e.setFontSize(12);
    if (sheet.hasSubtitle) {
        e.setCurrentX((PW - e.TextWidth(sheet.subtitle.trimmed())) / 2);
        e.PrintPrint(sheet.subtitle);
    }

    e.setCurrentX(PW - e.TextWidth(pageText) - 4 * L);
    e.setCurrentY(T + 50 + e.TextHeight(QString()));
    e.PrintPrint(pageText);
}

void printBody(CPreViewPrint& e, const GridSheet& sheet, int page, int gridLine) {
    const forms::FlexGrid* grid = sheet.grid;
    setFontObject(e, kBodyFont, kBodySize, false);
    e.setCurrentY(2 * kCm);
    if (!grid)
        return;
    const int cols = grid->cols();
    const QString ruled = QStringLiteral("1111");
    int drawn = 0;
    auto row = [&](int r) {
        e.setCurrentX(kMargin);
        e.setCurrentY(e.CurrentY() + 200);
        for (int c = 1; c < cols; ++c) {
            QString text = r >= 0 ? grid->textMatrix(r, c) : QString();
            const bool right = r >= 0 && sheet.rightColumns.contains(c);
            e.BoxOut(text, grid->colWidth(c), right ? QStringLiteral("R") : QStringLiteral("l"), 200, ruled);
        }
        e.NewLineBG(0);
        ++drawn;
    };
    if (grid->rows() > 0)
        row(0);
    // Only the page's rows are visited: a journal holds a hundred thousand of them.
    const qint64 first = qint64(gridLine) * (page - 1) + 1;
    const qint64 last = std::min<qint64>(grid->rows() - 1, qint64(gridLine) * page);
    for (qint64 r = std::max<qint64>(first, 1); r <= last; ++r)
        row(int(r));
    while (drawn < gridLine + 1)
        row(-1);
}

void printFooter(CPreViewPrint& e, const GridSheet& sheet) {
    e.setCurrentX(kMargin);
    e.setCurrentY(e.PaperHeight() - 2 * kMargin - 1.5 * kCm);
    e.PrintPrint(GridFooterText(sheet));
}

}  // namespace

int GridLineOf(CPreViewPrint& engine) {
    setFontObject(engine, kBodyFont, kBodySize, false);
    const double h = engine.TextHeight(QStringLiteral("总"));
    const double usable = r4(r4(engine.PaperHeight() - r4(2 * kMargin)) - r4(4 * kCm));
    double rows = std::floor(r4(usable / r4(h + 200))) - 1;
    // Rows stand TextHeight("AA") + 210 apart, more than the h + 200 counted above: a full page
    // would run into the footer, so rows are taken off until the title row and the data rows end
    // above it.
    const double step = engine.TextHeight(QStringLiteral("AA")) + 210;
    const double lastCell = 200 + engine.TextHeight(QStringLiteral("XX的")) + 210;
    const double footerTop = engine.PaperHeight() - 2 * kMargin - 1.5 * kCm;
    while (rows > 1 && 2 * kCm + rows * step + lastCell > footerTop - 60)
        rows -= 1;
    return int(std::clamp(rows, 1.0, 32767.0));
}

int GridPageCount(int gridRows, int gridLine) {
    const qint64 data = std::max(gridRows - 1, 0);
    const qint64 line = std::max(gridLine, 1);
    return int(std::max<qint64>(1, (data + line - 1) / line));
}

QString GridPageText(int page, int count) {
    return QStringLiteral("第  ") + QString::number(page) + QStringLiteral("页") + QStringLiteral("(共  ") +
           QString::number(count) + QStringLiteral("页)");
}

QString GridFooterText(const GridSheet& sheet) {
    return QStringLiteral("[" QV_APP_TITLE "]") + QStringLiteral("            打印时间： ") + sheet.printDate +
           QStringLiteral("        ") + sheet.user;
}

bool GridNeedsLandscape(const forms::FlexGrid* grid) {
    if (!grid)
        return false;
    double width = kMargin;
    for (int c = 1; c < grid->cols(); ++c)
        width += grid->colWidth(c) + 10;
    return width > preview::kA4Width;
}

void DrawGridPage(CPreViewPrint& engine, const GridSheet& sheet, int page, int gridLine, const QString& pageText) {
    printHeader(engine, sheet, pageText);
    printBody(engine, sheet, page, std::max(gridLine, 1));
    printFooter(engine, sheet);
}

PrintResult PrintGridSheets(CPreViewPrint& engine, const GridSheet& sheet, double zoom, const AcceptSheet& accept,
                            const std::function<void(const QString&)>& pageShown) {
    int gridLine = 1;
    SheetRun run;
    run.report = sheet.title.trimmed();
    run.landscape = GridNeedsLandscape(sheet.grid);
    run.zoom = zoom;
    run.count = [&] {
        gridLine = GridLineOf(engine);
        return GridPageCount(sheet.grid ? sheet.grid->rows() : 0, gridLine);
    };
    run.accept = accept;
    run.pageText = GridPageText;
    run.pageShown = pageShown;
    run.draw = [&](int page, int, const QString& text) { DrawGridPage(engine, sheet, page, gridLine, text); };
    return PrintSheets(engine, run);
}

}  // namespace printing
