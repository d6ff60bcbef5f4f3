// Building the two ledgers into their work tables and reading them back: the general ledger of a
// chart of 5,000 accounts at level 6, and the detail ledger of one account with 20,000 lines in
// the month (and as many in the month before, which the query must pass over).
#include "app/SqlScripts.h"
#include "ledgers/Ledgers.h"
#include "platform/engine/Engine.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

constexpr int kTop = 50;     // 3-digit accounts
constexpr int kSecond = 9;   // 5-digit accounts under each
constexpr int kThird = 10;   // 7-digit detail accounts under each of those: 5,000 in all
constexpr int kLines = 20000;
const QString kBusyAccount = QStringLiteral("10101");

struct Ledger {
    QTemporaryDir dir;
    engine::Database db;

    static Ledger& get() {
        static Ledger ledger;
        return ledger;
    }

private:
    Ledger() {
        engine::setHashCost(engine::HashCost::Minimum);
        db = engine::createDatabase(dir.filePath(QStringLiteral("samples.mdb")), QStringLiteral("bench"));
        RunSqlScripts(db, {ReadSqlScript(QStringLiteral(QV_SCHEMA))});
        engine::Transaction t(db);
        db.execute(QStringLiteral("insert into Status (Year, Month, StartMonth, Company, HyName, IniInfo, IsHsxm, "
                                  "IsHssl, IsCompany) values ('2024', '6', '1', '基准测试单位', '', 1, 0, 0, 0)"));
        QRandomGenerator random(7);
        auto amount = [&] { return Money::fromRaw(qint64(random.bounded(100000000))); };
        auto add = [&](const QString& code, bool detail) {
            db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx, M05_Jfye, M06_Jffs, M06_Dffs, "
                                      "M06_Jflj, M06_Dflj, M06_Jfye) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {code, QStringLiteral("科目") + code, detail, amount(), amount(), amount(), amount(), amount(),
                        amount()});
        };
        for (int a = 0; a < kTop; ++a) {
            const QString top = QString::number(100 + a);
            add(top, false);
            for (int b = 1; b <= kSecond; ++b) {
                const QString second = top + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
                add(second, false);
                for (int c = 1; c <= kThird; ++c)
                    add(second + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')), true);
            }
        }
        // May's vouchers first, then June's: one line on the busy account and one against it each.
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
