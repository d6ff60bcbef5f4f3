// Closing one period of a chart of 5,000 accounts: every account's year-to-date turnover and
// balance carried into the next period, and the status row moved on, in one transaction.
#include "app/SqlScripts.h"
#include "platform/engine/Engine.h"
#include "users/Rights.h"
#include "vouchers/Periods.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

constexpr int kTop = 50;     // 3-digit accounts
constexpr int kSecond = 9;   // 5-digit accounts under each
constexpr int kThird = 10;   // 7-digit detail accounts under each of those: 5,000 in all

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
            db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx, M06_Jflj, M06_Dflj, M06_Jfye) "
                                      "values (?, ?, ?, ?, ?, ?)"),
                       {code, QStringLiteral("科目") + code, detail, amount(), amount(), amount()});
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
        t.commit();
    }
};

// Closing does not read the current period from the books, so period 6 can be closed again and again.
void BM_ClosePeriod(benchmark::State& state) {
    engine::Database db = Ledger::get().db;
    const vouchers::PeriodContext ctx{2024, 6, 1, QStringLiteral("何文涛"), Rights::kAdministrator};
    for (auto _ : state) {
        if (vouchers::Close(db, ctx) != vouchers::CloseResult::Closed)
            throw std::runtime_error("closing refused");
    }
}
BENCHMARK(BM_ClosePeriod)->Unit(benchmark::kMillisecond);

}  // namespace
