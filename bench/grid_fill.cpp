// Filling, sizing and drawing the data grid at the size of a large journal: 100,000 rows of
// 11 columns.
#include "platform/forms/FlexGrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Data rows only: the grids hold kRows + 1 rows because row 0 carries the titles.
constexpr int kRows = 100000;
// Must match both the number of texts in each line of journalLines and the number of titles in
// setUpJournal, since the fills index lines[r][c] up to this bound.
constexpr int kCols = 11;

// Texts of one journal line, already made (as a record set hands them over).
std::vector<QStringList> journalLines() {
    std::vector<QStringList> lines;
    lines.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        // Three neighbouring rows share an ID, as the lines of one voucher do: r = 0, 1, 2 give "1
        // " and r = 3 gives "2 ". The merged ID column therefore has short runs of equal text,
        // while the merged columns before it hold one text all the way down.
        const QString id = QString::number(r / 3 + 1) + ' ';
        lines.push_back({QString(), "2024-01-05 ", "张三 ", "李四 ", "未过帐", id,
                         "支付办公用品费用 " + QString::number(r), "550201 ", "办公费 ",
                         QString::number(100 + r % 997) + ".00", QString()});
    }
    return lines;
}

void setUpJournal(forms::FlexGrid& grid) {
    grid.setFormatString("\t日期\t制单\t审核\t过帐\tID\t摘要\t科目代码\t科目名称\t借方金额\t贷方金额");
    // Columns 0 to 5 are fixed, from the untitled one through ID; merging below covers 1 to 5 and
    // leaves column 0 out.
    grid.setFixedCols(6);
    for (int c = 1; c <= 5; ++c)
        grid.setMergeCol(c, true);
    grid.setMergeCells(true);
}

void BM_FillTextMatrix(benchmark::State& state) {
    // Made before the loop, so that building the texts is not timed; the grid's construction,
    // set-up and destruction are inside it.
    const auto lines = journalLines();
    for (auto _ : state) {
        forms::FlexGrid grid;
        setUpJournal(grid);
        grid.setRows(kRows + 1);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                grid.setTextMatrix(r + 1, c, lines[r][c]);
        // Reads the debit amount of the last row, "399.00" for r = 99999 (100 + 99999 % 997), so
        // the fill has a result that is used.
        benchmark::DoNotOptimize(grid.textMatrix(kRows, 9));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillTextMatrix)->Unit(benchmark::kMillisecond);

// The journal's fill as written: every cell reached by moving the current cell.
void BM_FillThroughCurrentCell(benchmark::State& state) {
    const auto lines = journalLines();
    for (auto _ : state) {
        forms::FlexGrid grid;
        setUpJournal(grid);
        grid.setRows(kRows + 1);
        for (int r = 0; r < kRows; ++r) {
            // setText and setCellAlignment take no coordinates, so row and column must be set
            // before them. The alignment is one more call per cell than BM_FillTextMatrix makes.
            grid.setRow(r + 1);
            for (int c = 0; c < kCols; ++c) {
                grid.setCol(c);
                grid.setText(lines[r][c]);
                grid.setCellAlignment(forms::FlexGrid::AlignLeftCenter);
            }
        }
        benchmark::DoNotOptimize(grid.textMatrix(kRows, 9));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillThroughCurrentCell)->Unit(benchmark::kMillisecond);

void BM_FillRowTexts(benchmark::State& state) {
    const auto lines = journalLines();
    for (auto _ : state) {
        forms::FlexGrid grid;
        setUpJournal(grid);
        grid.setRows(kRows + 1);
        for (int r = 0; r < kRows; ++r)
            grid.setRowTexts(r + 1, lines[r]);
        benchmark::DoNotOptimize(grid.textMatrix(kRows, 9));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillRowTexts)->Unit(benchmark::kMillisecond);

void BM_AddItem(benchmark::State& state) {
    const auto lines = journalLines();
    std::vector<QString> items;
    items.reserve(kRows);
    // Joined outside the timing. A tab separates the cells, so no text may contain one; the empty
    // first text becomes a leading tab.
    for (const QStringList& l : lines)
        items.push_back(l.join('\t'));
    for (auto _ : state) {
        forms::FlexGrid grid;
        setUpJournal(grid);
        // Only the title row exists at the start; the items bring the data rows.
        grid.setRows(1);
        for (const QString& item : items)
            grid.addItem(item);
        benchmark::DoNotOptimize(grid.rows());
    }
    // Counts rows, where the fills above count cells (11 per row), so the items per second are not
    // directly comparable.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AddItem)->Unit(benchmark::kMillisecond);

void BM_RowHeightsOneByOne(benchmark::State& state) {
    // One grid serves all passes, so from the second pass on each row is given the height it
    // already has.
    forms::FlexGrid grid;
    setUpJournal(grid);
    grid.setRows(kRows + 1);
    for (auto _ : state) {
        for (int r = 0; r <= kRows; ++r)
            grid.setRowHeight(r, 315);
        benchmark::DoNotOptimize(grid.rowIsVisible(kRows));  // sums every height once
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RowHeightsOneByOne)->Unit(benchmark::kMillisecond);

// One screen of the filled grid after a jump to a far row, as a scroll step draws it.
void BM_DrawAfterScroll(benchmark::State& state) {
    const auto lines = journalLines();
    forms::FlexGrid grid;
    setUpJournal(grid);
    grid.setRows(kRows + 1);
    for (int r = 0; r < kRows; ++r)
        grid.setRowTexts(r + 1, lines[r]);
    grid.setAllRowHeights(315);
    grid.resize(1000, 700);
    grid.show();
    // Takes its size from the grid, so the resize has to come first.
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    int top = 1;
    for (auto _ : state) {
        // Moves on by 7,920 rows and wraps: 1, 7921, 15841, and later 95041 is followed by 3011.
        // The result stays within 1 to 99,950, so the title row is never chosen and at least 50
        // rows follow the top one.
        top = (top + 7919) % (kRows - 50) + 1;
        grid.setTopRow(top);
        // Lives for one pass only: an image accepts one active painter at a time, and this one
        // ends before the next begins.
        QPainter painter(&image);
        grid.render(&painter);
    }
}
BENCHMARK(BM_DrawAfterScroll)->Unit(benchmark::kMicrosecond);

}  // namespace
