// Building the two ledgers into their work tables and reading them back: the general ledger of a
// chart of 5,000 accounts at level 6, and the detail ledger of one account with 20,000 lines in
// the month (and as many in the month before, which the query must pass over).
#include "bench/ChartBooks.h"
#include "ledgers/Ledgers.h"

#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

constexpr int kLines = 20000;
const QString kBusyAccount = QStringLiteral("10101");

// The chart's books with May's vouchers, then June's: one line on the busy account and one
// against it each.
struct Ledger : chartbooks::ChartBooks {
    static Ledger& get() {
        static Ledger ledger;
        return ledger;
    }

private:
    Ledger() {
        engine::Transaction t(db);
        int id = 0;
        for (int month : {5, 6}) {
            for (int i = 0; i < kLines; ++i) {
                ++id;
                const QDate date(2024, month, 1 + i % 28);
                db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz) values (?, ?, ?, ?, ?)"),
                           {id, date, QStringLiteral("许慧敏"), QStringLiteral("邓立新"), QStringLiteral("何文涛")});
                const Money m = amount();
                const bool debit = i % 3 != 0;
                db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) "
                                          "values (?, ?, ?, ?, ?, ?)"),
                           {id, kBusyAccount, QStringLiteral("人民币"), QStringLiteral("收款"), debit ? m : Money(),
                            debit ? Money() : m});
                db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) "
                                          "values (?, ?, ?, ?, ?, ?)"),
                           {id, QStringLiteral("20101"), QStringLiteral("借入款项"), QStringLiteral("收款"),
                            debit ? Money() : m, debit ? m : Money()});
            }
        }
        t.commit();
    }
};

const ledgers::LedgerContext kJune{2024, 6, 1};

void BM_GeneralLedgerBuild(benchmark::State& state) {
    engine::Database db = Ledger::get().db;
    for (auto _ : state) {
        if (ledgers::BuildGeneralLedger(db, kJune, 6, 6) != ledgers::LedgerResult::Built)
            throw std::runtime_error("general ledger refused");
    }
}
BENCHMARK(BM_GeneralLedgerBuild)->Unit(benchmark::kMillisecond);

void BM_GeneralLedgerRead(benchmark::State& state) {
    engine::Database db = Ledger::get().db;
    ledgers::BuildGeneralLedger(db, kJune, 6, 6);
    for (auto _ : state)
        benchmark::DoNotOptimize(ledgers::ReadGeneralLedger(db));
    state.counters["rows"] = double(ledgers::ReadGeneralLedger(db).size());
}
BENCHMARK(BM_GeneralLedgerRead)->Unit(benchmark::kMillisecond);

void BM_DetailLedgerBuild(benchmark::State& state) {
    engine::Database db = Ledger::get().db;
    for (auto _ : state) {
        if (ledgers::BuildDetailLedger(db, kJune, {6, kBusyAccount, false}) != ledgers::LedgerResult::Built)
            throw std::runtime_error("detail ledger refused");
    }
}
BENCHMARK(BM_DetailLedgerBuild)->Unit(benchmark::kMillisecond);

void BM_DetailLedgerRead(benchmark::State& state) {
    engine::Database db = Ledger::get().db;
    ledgers::BuildDetailLedger(db, kJune, {6, kBusyAccount, false});
    for (auto _ : state)
        benchmark::DoNotOptimize(ledgers::ReadDetailLedger(db));
    state.counters["rows"] = double(ledgers::ReadDetailLedger(db).size());
}
BENCHMARK(BM_DetailLedgerRead)->Unit(benchmark::kMillisecond);

}  // namespace
