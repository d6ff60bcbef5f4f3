#pragma once
// A report as a print preview draws it: a title, a subtitle, and a table of columns over rows of
// cell texts. A window that prints builds it from its own typed rows and hands it over when its
// preview asks (`Q_INVOKABLE QVariant PrintSheet() const`, reached through WindowRegistry::Ask),
// so that the preview never reads the window's widgets.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct ReportColumn {
    QString title;
    int width = 0;        // the least width of its cells on paper, in twips
    bool amount = false;  // aligned right
    bool fit = false;     // never cut (dates, numbers, amounts): paper widens it to its widest text
    QString widest;       // that text
};

struct ReportSheet {
    QString title;
    QString subtitle;  // centred under the title
    bool hasSubtitle = true;
    QList<ReportColumn> columns;
    qsizetype rows = 0;
    // The cell texts of data row i (0 <= i < rows), one per column; only a page's rows are asked
    // for, so a journal of a hundred thousand lines is never copied whole.
    std::function<QStringList(qsizetype i)> row;
};
Q_DECLARE_METATYPE(ReportSheet)

// The operation a printable window offers its preview.
inline constexpr char kPrintSheetOperation[] = "PrintSheet";

// A sheet over typed rows, which it keeps: `texts(row)` gives a row's cells, and the widest text of
// every fitted column (by length) is found once here.
template <typename Row, typename Texts>
ReportSheet SheetOfRows(QString title, QList<ReportColumn> columns, std::vector<Row> rows, Texts texts) {
    auto kept = std::make_shared<const std::vector<Row>>(std::move(rows));
    for (const Row& r : *kept) {
        const QStringList cells = texts(r);
        for (qsizetype c = 0; c < columns.size() && c < cells.size(); ++c)
            if (columns[c].fit && cells[c].size() > columns[c].widest.size())
                columns[c].widest = cells[c];
    }
    ReportSheet sheet;
    sheet.title = std::move(title);
    sheet.columns = std::move(columns);
    sheet.rows = qsizetype(kept->size());
    sheet.row = [kept, texts](qsizetype i) { return texts((*kept)[size_t(i)]); };
    return sheet;
}
