// One preview page of a ruled table, 30 rows of 7 cells, as a print window draws it: recorded
// through the print engine, then painted at 100% and 200%.
#include "platform/preview/ctlPreViewPrint.h"
#include "printing/CPreViewPrint.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 30;
constexpr int kCols = 7;
constexpr double kWidths[kCols] = {1100, 900, 2600, 1500, 1500, 500, 1600};

void drawTable(CPreViewPrint& engine, preview::ctlPreViewPrint& ctl, double zoom) {
    engine.PrintStartDoc(&ctl, zoom);
    engine.Font().setName(QStringLiteral("Times New Roman"));
    engine.Font().setSize(12);
    engine.setCurrentY(1134);
    for (int r = 0; r < kRows; ++r) {
        const QStringList texts{QStringLiteral("2026-12-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0')),
                                QString::number(100000 + r),
                                QStringLiteral("支付办公用品费用 %1").arg(r),
                                QStringLiteral("12,345.%1").arg(r % 100, 2, 10, QLatin1Char('0')),
                                QString(),
                                QStringLiteral("借"),
                                QStringLiteral("1,234,567.89")};
        engine.setCurrentX(283);
        engine.setCurrentY(engine.CurrentY() + 200);
        for (int c = 0; c < kCols; ++c) {
            QString text = texts[c];
            engine.BoxOut(text, kWidths[c], c == 3 || c == 4 || c == 6 ? QStringLiteral("R") : QStringLiteral("l"), 200,
                          QStringLiteral("1111"));
        }
        engine.NewLineBG(0);
    }
}

void BM_DrawTablePage(benchmark::State& state) {
    preview::ctlPreViewPrint ctl;
    CPreViewPrint engine;
    for (auto _ : state) {
        drawTable(engine, ctl, 1);
        benchmark::DoNotOptimize(ctl.page().items.size());
    }
}
BENCHMARK(BM_DrawTablePage)->Unit(benchmark::kMillisecond);

// Painting the recorded page into an image of the sheet; the argument is the zoom in percent.
void BM_PaintTablePage(benchmark::State& state) {
    preview::ctlPreViewPrint ctl;
    CPreViewPrint engine;
    drawTable(engine, ctl, state.range(0) / 100.0);
    for (auto _ : state) {
        const QImage sheet = ctl.renderSheet();
        benchmark::DoNotOptimize(sheet.constBits());
    }
}
BENCHMARK(BM_PaintTablePage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
