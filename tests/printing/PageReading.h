#pragma once
// Reading a drawn page back: its texts in the order drawn, and where its table rows begin.
#include "app/ReportSheet.h"
#include "platform/preview/Surface.h"
#include "printing/PrintRun.h"

#include <QStringList>
#include <ostream>
#include <cmath>
#include <vector>

namespace page_reading {

inline QStringList texts(const preview::Page& page) {
    QStringList out;
    for (const preview::PageItem& item : page.items)
        if (item.kind == preview::PageItem::Text)
            out << item.text;
    return out;
}

inline const preview::PageItem* findText(const preview::Page& page, const QString& text) {
    for (const preview::PageItem& item : page.items)
        if (item.kind == preview::PageItem::Text && item.text == text)
            return &item;
    return nullptr;
}

// Every table row begins with its first cell's left edge at the left margin.
inline std::vector<const preview::PageItem*> rowEdges(const preview::Page& page) {
    std::vector<const preview::PageItem*> rows;
    for (const preview::PageItem& item : page.items)
        if (item.kind == preview::PageItem::Line && item.x1 == printing::kMargin && item.x2 == printing::kMargin &&
            item.y2 > item.y1)
            rows.push_back(&item);
    return rows;
}
inline int tableRows(const preview::Page& page) { return int(rowEdges(page).size()); }

// A sheet of `dataRows` rows: column 1 "D<n>", column 2 "S<n>", column 3 an amount; further
// columns (by `widths`) are empty.
inline ReportSheet sheetOf(int dataRows, const QList<int>& widths = {1500, 2500, 1500}) {
    ReportSheet sheet;
    const QStringList titles{QStringLiteral("日期"), QStringLiteral("摘要"), QStringLiteral("借方")};
    for (qsizetype c = 0; c < widths.size(); ++c)
        sheet.columns << ReportColumn{titles.value(c), widths[c], c == 2};
    sheet.rows = dataRows;
    sheet.row = [](qsizetype i) {
        const qsizetype n = i + 1;
        return QStringList{QStringLiteral("D%1").arg(n), QStringLiteral("S%1").arg(n), QStringLiteral("%1.00").arg(n)};
    };
    return sheet;
}

}  // namespace page_reading

// Readable text lists in failed expectations.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '"' << list.join("\", \"").toStdString() << '"'; }
