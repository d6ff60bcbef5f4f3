#pragma once
// Reading a drawn page back: its texts in the order drawn, and where its table rows begin.
#include "platform/forms/FlexGrid.h"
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

// A grid of `dataRows` rows under a title row: column 0 numbers the rows (never printed),
// column 1 "D<n>", column 2 "S<n>", column 3 an amount.
inline void fillGrid(forms::FlexGrid& grid, int dataRows, const QList<int>& widths = {1500, 2500, 1500}) {
    grid.setCols(int(widths.size()) + 1);
    grid.setRows(dataRows + 1);
    grid.setTextMatrix(0, 1, QStringLiteral("日期"));
    grid.setTextMatrix(0, 2, QStringLiteral("摘要"));
    grid.setTextMatrix(0, 3, QStringLiteral("借方"));
    for (int c = 0; c < widths.size(); ++c)
        grid.setColWidth(c + 1, widths[c]);
    for (int r = 1; r <= dataRows; ++r) {
        grid.setTextMatrix(r, 0, QStringLiteral("#%1").arg(r));
        grid.setTextMatrix(r, 1, QStringLiteral("D%1").arg(r));
        grid.setTextMatrix(r, 2, QStringLiteral("S%1").arg(r));
        grid.setTextMatrix(r, 3, QStringLiteral("%1.00").arg(r));
    }
}

}  // namespace page_reading

// Readable text lists in failed expectations.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '"' << list.join("\", \"").toStdString() << '"'; }
