#include "printing/GridSheet.h"

#include "Version.h"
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

// Prints the text at (x, y) in the current font, made smaller until it is no wider than `room`;
// returns where it ends.
double printFitted(CPreViewPrint& e, const QString& text, double x, double y, double room) {
    const double size = e.FontSize();
    double fitted = size;
    while (fitted > 6 && e.TextWidth(text) > room) {
        fitted -= 0.5;
        e.setFontSize(fitted);
    }
    e.setCurrentX(x);
    e.setCurrentY(y);
    e.PrintPrint(text);
    const double right = x + e.TextWidth(text);
    e.setFontSize(size);
    return right;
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
    const double companyY = T + 50 + e.TextHeight(QString());
    e.setFontSize(12);

    // The unit name, the subtitle and the page text share one line and never overprint one
    // another: the subtitle stands centred on the page, else centred between the other two, else
    // on a line of its own; a unit name too long for its room is printed smaller.
    const double gap = kCm / 2;
    const double pageX = PW - e.TextWidth(pageText) - 4 * L;
    const double companyRight = printFitted(e, sheet.company, L, companyY, pageX - gap - L);

    e.setFontSize(18);
    const double lineY = T + 50 + e.TextHeight(QString());
    e.setFontSize(12);
    if (sheet.hasSubtitle) {
        const QString subtitle = sheet.subtitle.trimmed();
        const double w = e.TextWidth(subtitle);
        const double from = companyRight + gap, to = pageX - gap;
        double x = (PW - w) / 2;
        double y = lineY;
        double room = w;
        if (x < from || x + w > to) {
            if (to - from >= w) {
                x = from + (to - from - w) / 2;
            } else {
                y = std::max(lineY, companyY) + e.TextHeight(subtitle);
                room = PW - 2 * L;
                x = std::max(L, (PW - w) / 2);
            }
        }
        printFitted(e, subtitle, x, y, room);
    }

    e.setCurrentX(pageX);
    e.setCurrentY(T + 50 + e.TextHeight(QString()));
    e.PrintPrint(pageText);
}

void printBody(CPreViewPrint& e, const GridSheet& sheet, int page, int gridLine) {
    setFontObject(e, kBodyFont, kBodySize, false);
    e.setCurrentY(2 * kCm);
    if (sheet.columns.isEmpty())
        return;
    const QList<double> widths = PaperColumnWidths(sheet);
    const QString ruled = QStringLiteral("1111");
    int drawn = 0;
    auto row = [&](const QStringList& texts) {
        e.setCurrentX(kMargin);
        e.setCurrentY(e.CurrentY() + 200);
        for (qsizetype c = 0; c < sheet.columns.size(); ++c) {
            QString text = c < texts.size() ? texts[c] : QString();
            const bool right = !texts.isEmpty() && sheet.columns[c].amount;
            e.BoxOut(text, widths[c], right ? QStringLiteral("R") : QStringLiteral("l"), 200, ruled);
        }
        e.NewLineBG(0);
        ++drawn;
    };
    QStringList titles;
    for (const ReportColumn& column : sheet.columns)
        titles << column.title;
    row(titles);
    // Only the page's rows are asked for: a journal holds a hundred thousand of them.
    const qint64 first = qint64(gridLine) * (page - 1);
    const qint64 last = std::min<qint64>(sheet.rows, qint64(gridLine) * page);
    for (qint64 r = std::max<qint64>(first, 0); r < last && sheet.row; ++r)
        row(sheet.row(r));
    while (drawn < gridLine + 1)
        row({});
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

QList<double> PaperColumnWidths(const ReportSheet& sheet) {
    const preview::FontSpec body{kBodyFont, kBodySize, false};
    QList<double> widths;
    for (const ReportColumn& column : sheet.columns) {
        double width = column.width;
        // The text ends a cell gap before the cell's right edge.
        for (const QString& text : {column.title, column.fit ? column.widest : QString()})
            if (!text.isEmpty())
                width = std::max(width, std::ceil(preview::MeasureTextWidth(body, text)) + 10);
        widths << width;
    }
    return widths;
}

int GridPageCount(qsizetype dataRows, int gridLine) {
    const qint64 data = std::max<qint64>(dataRows, 0);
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

bool GridNeedsLandscape(const ReportSheet& sheet) {
    double width = 2 * kMargin;  // as much room on the right as on the left
    for (double w : PaperColumnWidths(sheet))
        width += w + 10;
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
    run.landscape = GridNeedsLandscape(sheet);
    run.zoom = zoom;
    run.count = [&] {
        gridLine = GridLineOf(engine);
        return GridPageCount(sheet.rows, gridLine);
    };
    run.accept = accept;
    run.pageText = GridPageText;
    run.pageShown = pageShown;
    run.draw = [&](int page, int, const QString& text) { DrawGridPage(engine, sheet, page, gridLine, text); };
    return PrintSheets(engine, run);
}

}  // namespace printing
