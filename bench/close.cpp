// Closing one period of a chart of 5,000 accounts: every account's year-to-date turnover and
// balance carried into the next period, and the status row moved on, in one transaction.
#include "bench/ChartBooks.h"
#include "users/Rights.h"
#include "vouchers/Periods.h"

#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// Closing does not read the current period from the books, so period 6 can be closed again and again.
void BM_ClosePeriod(benchmark::State& state) {
    static chartbooks::ChartBooks books;
    engine::Database db = books.db;
    const vouchers::PeriodContext ctx{2024, 6, 1, QStringLiteral("何文涛"), Rights::kAdministrator};
    for (auto _ : state) {
        if (vouchers::Close(db, ctx) != vouchers::CloseResult::Closed)
            throw std::runtime_error("closing refused");
    }
}
BENCHMARK(BM_ClosePeriod)->Unit(benchmark::kMillisecond);

}  // namespace
