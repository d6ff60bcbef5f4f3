// The database engine on a large ledger: opening record sets, finding accounts, edit loops and
// additions inside a transaction, as posting and voucher saving use them.
#include "app/SqlScripts.h"
#include "platform/engine/Engine.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace engine;

namespace {

// The three sizes multiply to 50 + 450 + 4,500 = 5,000 accounts, of which the 4,500 seven-digit
// ones carry lines.
constexpr int kTop = 50;        // 3-digit accounts
constexpr int kSecond = 9;      // 5-digit accounts under each
constexpr int kThird = 10;      // 7-digit detail accounts under each of those
constexpr int kVouchers = 30000;
constexpr int kLinesPerVoucher = 10;  // 300,000 lines

// One generated ledger for the whole run: 5,000 accounts, 30,000 vouchers, 300,000 lines.
struct Ledger {
    // Declared before db, so it is destroyed after it: the database handle goes first, then the
    // folder with the file is removed.
    QTemporaryDir dir;
    Database db;
    QStringList details;  // detail account codes
    QStringList all;      // every account code

    // The ledger is built on the first call and kept until the program exits. The benchmarks share
    // it, so one that writes has to roll back, or the row counts and values the later ones meet
    // would change.
    static Ledger& get() {
        static Ledger ledger;
        return ledger;
    }

private:
    Ledger() {
        // Set before the database is created, so that the creation already runs at the minimum
        // cost.
        setHashCost(HashCost::Minimum);
        db = createDatabase(dir.filePath(QStringLiteral("samples.mdb")), QStringLiteral("bench"));
        RunSqlScripts(db, {ReadSqlScript(QStringLiteral(QV_SCHEMA))});
        // One transaction spans all 335,000 inserts (5,000 accounts, 30,000 vouchers, 300,000
        // lines), which are committed once at the end.
        Transaction t(db);
        // A fixed seed repeats the same draws on every run, so timings are taken on equal data.
        // Changing the number or order of draws changes the ledger.
        QRandomGenerator random(7);
        for (int a = 0; a < kTop; ++a) {
            const QString top = QString::number(100 + a);
            all << top;
            for (int b = 1; b <= kSecond; ++b) {
                // Each level appends two digits padded with zero, so the length tells the level:
                // "100", then "10002", then "1000208". Without the padding a code cut to 3 or 5
                // characters would not be its ancestor.
                const QString second = top + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
                all << second;
                for (int c = 1; c <= kThird; ++c) {
                    const QString code = second + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
                    all << code;
                    details << code;
                }
            }
        }
        // Only seven-character codes are flagged as detail accounts. The opening balance is drawn
        // below 100,000,000 raw units, at 10,000 raw units to 1.00, so it stays under 10,000.00.
        for (const QString& code : all)
            db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx, M00_Jfye) values (?, ?, ?, ?)"),
                       {code, QStringLiteral("科目") + code, code.size() == 7,
                        QVariant::fromValue(Money::fromRaw(qint64(random.bounded(100000000))))});
        for (int v = 1; v <= kVouchers; ++v) {
            // Integer division spreads the vouchers evenly, 2,500 to a month: voucher 2500 gives 1
            // + 29988 / 30000 = 1 and voucher 2501 gives 1 + 30000 / 30000 = 2. Days run from 1 to
            // 28, so the date is valid in February too.
            const QDate date(2024, 1 + (v - 1) * 12 / kVouchers, 1 + v % 28);
            // pz_jz holds one blank and pz_sh a name; the query for vouchers to post trims both,
            // so it takes these vouchers as reviewed and not yet posted.
            db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) "
                                      "values (?, ?, ?, ?, ' ', 2)"),
                       {v, date, QStringLiteral("许慧敏"), QStringLiteral("邓立新")});
            for (int l = 0; l < kLinesPerVoucher; ++l) {
                // Lines go to detail accounts only; totals on the shorter codes come from posting,
                // as BM_PostTenThousandLines imitates it.
                const QString& code = details[int(random.bounded(qsizetype(details.size())))];
                const QVariant amount = QVariant::fromValue(Money::fromRaw(qint64(random.bounded(10000000))));
                const QVariant zero = QVariant::fromValue(Money());
                // Odd lines carry the amount as debit and even lines as credit, with zero on the
                // other side, so each voucher has five of either kind.
                db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) "
                                          "values (?, ?, ?, ?, ?, ?)"),
                           {v, code, QStringLiteral("科目") + code, QStringLiteral("提取现金备用"),
                            l % 2 ? amount : zero, l % 2 ? zero : amount});
            }
        }
        t.commit();
    }
};

// Times one query per iteration, including the release of the record set at the end of the loop
// body. The rows counter shows the count from the last iteration, a quick check that the query
// matched what was meant.
void open(benchmark::State& state, const QString& sql, const QVariantList& params = {}) {
    // Fetched ahead of the loop, so building the ledger on first use is not timed.
    Database& db = Ledger::get().db;
    int rows = 0;
    for (auto _ : state) {
        Recordset rs = db.openRecordset(sql, params);
        rows = rs.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void BM_OpenAllLines(benchmark::State& state) { open(state, QStringLiteral("select * from pzmx")); }
void BM_OpenAllAccounts(benchmark::State& state) { open(state, QStringLiteral("select * from kmmx")); }
void BM_OpenAllVouchers(benchmark::State& state) { open(state, QStringLiteral("select * from jzpz")); }
// March holds vouchers 5001 to 7500, so 2,500 rows are expected. Year and month are passed as
// texts, not numbers.
void BM_OpenVouchersToPost(benchmark::State& state) {
    open(state,
         QStringLiteral("select * from jzpz where trim(pz_jz)='' and trim(pz_sh)<>'' and year(pz_date)=? and "
                        "month(pz_date)=? order by pz_id"),
         {QStringLiteral("2024"), QStringLiteral("3")});
}
// Index 17 is the eighth detail account under the second five-digit one, "1000208". With 300,000
// lines drawn over 4,500 accounts, about 67 rows match.
void BM_OpenLinesOfAccount(benchmark::State& state) {
    open(state,
         QStringLiteral("select * from jzpz,pzmx where jzpz.pz_id=pzmx.pz_id and pzmx.km_id=? order by jzpz.pz_id"),
         {Ledger::get().details.at(17)});
}
void BM_OpenLinesOfVoucher(benchmark::State& state) {
    // Any number from 1 to 30,000 finds a voucher, and each has ten lines.
    open(state, QStringLiteral("select * from pzmx where pz_id=?"), {12345});
}
BENCHMARK(BM_OpenAllLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAllAccounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAllVouchers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVouchersToPost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLinesOfAccount)->Unit(benchmark::kMillisecond);
// Reported in microseconds, unlike the others, because it fetches only ten rows.
BENCHMARK(BM_OpenLinesOfVoucher)->Unit(benchmark::kMicrosecond);

// 100,000 findFirst by account code on one open set of all accounts (the first builds the lookup).
void BM_FindAccount100k(benchmark::State& state) {
    Ledger& ledger = Ledger::get();
    // The codes are drawn before timing starts, from the list of existing accounts, so each search
    // is for a code that is there.
    QRandomGenerator random(11);
    QStringList codes;
    for (int i = 0; i < 100000; ++i)
        codes << ledger.all[int(random.bounded(qsizetype(ledger.all.size())))];
    Recordset km = ledger.db.openRecordset(QStringLiteral("select * from kmmx"));
    for (auto _ : state) {
        for (const QString& code : codes) {
            km.findFirst(QStringLiteral("km_id"), code);
            benchmark::DoNotOptimize(km.noMatch());
        }
    }
    // Counts searches, 100,000 per iteration, so the report gives a rate per search.
    state.SetItemsProcessed(state.iterations() * codes.size());
}
BENCHMARK(BM_FindAccount100k)->Unit(benchmark::kMillisecond);

// Edit and update six money columns of every account, in one transaction (rolled back untimed).
void BM_EditEveryAccount(benchmark::State& state) {
    Database& db = Ledger::get().db;
    for (auto _ : state) {
        db.beginTrans();
        // Opened inside the timed part: the figure covers opening the set, walking it and 5,000
        // updates, but no commit.
        Recordset km = db.openRecordset(QStringLiteral("select * from kmmx"));
        for (; !km.eof(); km.moveNext()) {
            km.edit();
            for (const char* column : {"M05_Jffs", "M05_Dffs", "M05_Jflj", "M05_Dflj", "M05_Jfye", "M05_Dfye"})
                km.setValue(QString::fromLatin1(column), Money::fromRaw(12345));
            km.update();
        }
        state.PauseTiming();
        // The set is closed before the transaction it was opened in is rolled back. The rollback
        // restores the accounts, so the next iteration edits the same starting values.
        km.close();
        db.rollback();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Ledger::get().all.size());
}
BENCHMARK(BM_EditEveryAccount)->Unit(benchmark::kMillisecond);

// Posting's inner work for 10,000 lines: find the line's account and its two ancestors by code,
// add to the period's columns, update; one transaction (rolled back untimed).
void BM_PostTenThousandLines(benchmark::State& state) {
    Ledger& ledger = Ledger::get();
    QRandomGenerator random(13);
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << ledger.details[int(random.bounded(qsizetype(ledger.details.size())))];
    // 1,234,500 raw units are 123.45.
    const Money amount = Money::fromRaw(1234500);
    for (auto _ : state) {
        ledger.db.beginTrans();
        Recordset km = ledger.db.openRecordset(QStringLiteral("select * from kmmx"));
        for (const QString& code : lines) {
            // The leading 3, 5 and 7 characters name the account and its ancestors: "1000208"
            // updates "100", "10002" and "1000208". All of them were inserted with the chart, so
            // noMatch is not asked before edit.
            for (const int length : {3, 5, 7}) {
                km.findFirst(QStringLiteral("km_id"), code.left(length));
                km.edit();
                // The value is read back from the same open set, so repeated hits add up. A
                // three-digit account receives about 200 of the 10,000 lines, or some 24,690.00,
                // before the rollback.
                km.setValue(QStringLiteral("M05_Jffs"), km.value(QStringLiteral("M05_Jffs")).value<Money>() + amount);
                km.setValue(QStringLiteral("M05_Jflj"), km.value(QStringLiteral("M05_Jflj")).value<Money>() + amount);
                km.update();
            }
        }
        state.PauseTiming();
        km.close();
        ledger.db.rollback();
        state.ResumeTiming();
    }
    // An item is one account update, three per line, so 30,000 per iteration.
    state.SetItemsProcessed(state.iterations() * lines.size() * 3);
}
BENCHMARK(BM_PostTenThousandLines)->Unit(benchmark::kMillisecond);

// A voucher save of 10,000 lines: addNew, six fields, update; one transaction (rolled back untimed).
void BM_AddTenThousandLines(benchmark::State& state) {
    Database& db = Ledger::get().db;
    const QVariant amount = QVariant::fromValue(Money::fromRaw(987650));
    for (auto _ : state) {
        db.beginTrans();
        // Voucher 30,001 is one past the last generated, so the set opens empty and the time goes
        // into adding, not into loading rows.
        Recordset lines = db.openRecordset(QStringLiteral("select * from pzmx where pz_id=?"), {kVouchers + 1});
        for (int i = 0; i < 10000; ++i) {
            lines.addNew();
            lines.setValue(QStringLiteral("PZ_ID"), kVouchers + 1);
            lines.setValue(QStringLiteral("km_ID"), Ledger::get().details.at(i % 4500));
            lines.setValue(QStringLiteral("km_name"), QStringLiteral("科目"));
            lines.setValue(QStringLiteral("pz_zy"), QStringLiteral("销售商品"));
            lines.setValue(QStringLiteral("Jf_je"), amount);
            lines.setValue(QStringLiteral("Df_je"), QVariant::fromValue(Money()));
            lines.update();
        }
        state.PauseTiming();
        lines.close();
        // Removes the added lines, so voucher 30,001 is empty again for the next iteration and the
        // ledger keeps its 300,000 lines.
        db.rollback();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AddTenThousandLines)->Unit(benchmark::kMillisecond);

// The deleting loop of initialisation over 30,000 lines: delete, MoveFirst, until EOF.
void BM_DeleteLoop30k(benchmark::State& state) {
    Database& db = Ledger::get().db;
    for (auto _ : state) {
        db.beginTrans();
        // Vouchers 1 to 3,000 with ten lines each make the 30,000 rows.
        Recordset lines = db.openRecordset(QStringLiteral("select * from pzmx where pz_id <= ?"), {3000});
        while (!lines.eof()) {
            lines.remove();
            // After a removal the loop goes back to the first remaining row instead of stepping
            // on. Once the last row is gone, this call has to leave the set at its end, for that
            // is the loop's only way out.
            lines.moveFirst();
        }
        state.PauseTiming();
        lines.close();
        // Brings the deleted lines back; without it a second iteration would find nothing to
        // delete.
        db.rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteLoop30k)->Unit(benchmark::kMillisecond);

}  // namespace
