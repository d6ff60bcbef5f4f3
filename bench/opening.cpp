// The opening-balance window on a chart of 5,000 accounts: opening it (the chart read and the
// grid filled), building the entry view again with typed figures carried over, and the trial
// balance, which stores every account before it shows the top-level ones.
#include "accounts/frmInitData.h"
#include "app/CDatabase.h"
#include "app/modMain.h"
#include "platform/forms/FlexGrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// The chart has 50 top accounts, 50 * 9 = 450 under them and 450 * 10 = 4,500 detail accounts. The
// benchmarks state the total of 5,000 as a literal, so it has to be changed along with these
// constants.
constexpr int kTop = 50;     // 3-digit accounts
constexpr int kSecond = 9;   // 5-digit accounts under each
constexpr int kThird = 10;   // 7-digit detail accounts under each of those: 5,000 in all

// A program folder with books whose chart has 5,000 accounts and first period 4.
class Books {
public:
    // The books are built on the first call and shared by the benchmarks until the process ends.
    // Each benchmark calls this before it opens a window, since the constructor also sets the
    // modMain globals the program works from.
    static Books& get() {
        static Books books;
        return books;
    }
    // This body runs before dir_ is destroyed, so the database is released while its folder still
    // exists.
    ~Books() {
        modMain::ReleaseDatabase();
        modMain::SetProgramFolder(QString());
    }

private:
    Books() {
        // Works on copies in a temporary folder, because the chart is about to be replaced.
        // QFile::copy reports failure only by its result, hence the throw.
        for (const char* name : {"samples.mdb", "system.mdw"})
            if (!QFile::copy(QDir(QStringLiteral(QV_OPENING_BOOKS)).filePath(QString::fromLatin1(name)),
                             dir_.filePath(QString::fromLatin1(name))))
                throw std::runtime_error("cannot copy the books");
        modMain::SetProgramFolder(dir_.path());
        modMain::gDbName = modMain::ProgramFile(QStringLiteral("samples.mdb"));
        // Goes with the M04_ columns filled below; another first period needs other columns there.
        modMain::gStartMonth = QStringLiteral("4");
        engine::Database db = modMain::OpenDatabase().db();
        engine::Transaction t(db);
        // The supplied chart goes first, so that the count is exactly 5,000 and no old code meets
        // a new one.
        db.execute(QStringLiteral("delete from kmmx"));
        int n = 0;
        for (int a = 0; a < kTop; ++a) {
            const QString top = QString::number(100 + a);
            db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx) values (?, ?, ?)"),
                       {top, QStringLiteral("科目") + top, false});
            for (int b = 1; b <= kSecond; ++b) {
                // Each level adds two zero-padded digits to its parent's code: top 101 with b = 3
                // gives 10103, and c = 7 below that gives 1010307.
                const QString second = top + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
                db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx) values (?, ?, ?)"),
                           {second, QStringLiteral("科目") + second, false});
                for (int c = 1; c <= kThird; ++c) {
                    const QString code = second + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
                    ++n;
                    // Only detail accounts get figures; the two levels above are stored without
                    // any. They are raw Money units that grow with n, so each account differs:
                    // 1010307 is n = 117, with 144,378 and 11,555,505. The largest product, 4,500
                    // * 98,765 = 444,442,500, still fits an int.
                    db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx, M04_Jflj, M04_Jfye) "
                                              "values (?, ?, ?, ?, ?)"),
                               {code, QStringLiteral("明细科目") + code, true, Money::fromRaw(n * 1234),
                                Money::fromRaw(n * 98765)});
                }
            }
        }
        t.commit();
        modMain::ReleaseDatabase();
    }

    QTemporaryDir dir_;
};

void BM_OpenWindow(benchmark::State& state) {
    Books::get();
    for (auto _ : state) {
        // Constructed and destroyed in each pass, so closing the window is part of the time too.
        frmInitData window;
        if (!window.isLoaded())
            state.SkipWithError("the window did not open");
        benchmark::DoNotOptimize(window.grid()->rows());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_EntryView(benchmark::State& state) {
    Books::get();
    // Opened once outside the loop, so reading the chart for the first time is not in the figure;
    // each pass chooses the view again on the same window.
    frmInitData window;
    for (auto _ : state) {
        window.ChooseView(frmInitData::kEntryView);
        benchmark::DoNotOptimize(window.grid()->rows());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_EntryView)->Unit(benchmark::kMillisecond);

void BM_TrialBalanceView(benchmark::State& state) {
    Books::get();
    frmInitData window;
    for (auto _ : state) {
        // From the second pass on the window already shows this view, so what is measured is
        // mainly choosing it again.
        window.ChooseView(frmInitData::kTrialView);
        benchmark::DoNotOptimize(window.grid()->rows());
    }
    // Counts the accounts of the chart, not the rows shown, which are the top-level accounts only.
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_TrialBalanceView)->Unit(benchmark::kMillisecond);

}  // namespace
