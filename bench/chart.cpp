// The chart-of-accounts window on a chart of 5,000 accounts in one class: 100 accounts of the
// first level with 49 sub-accounts each, on copies of the supplied books.
#include "accounts/frmSubject.h"
#include "app/CDatabase.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kTops = 100;
constexpr int kSubsPerTop = 49;

class ChartBooks {
public:
    ChartBooks() {
        for (const char* name : {"samples.mdb", "system.mdw"})
            QFile::copy(QDir(QStringLiteral(QV_SUPPLIED_BOOKS)).filePath(name), dir_.filePath(name));
        modMain::SetProgramFolder(dir_.path());
        modMain::gDbName = modMain::ProgramFile("samples.mdb");
        engine::Database db = modMain::OpenDatabase().db();
        engine::Transaction t(db);
        db.execute("delete from kmmx where km_id >= '1' and km_id < '2'");
        for (int top = 100; top < 100 + kTops; ++top) {
            const QString code = QString::number(top);
            db.execute("insert into kmmx (km_id, km_name, km_mx) values (?, ?, ?)",
                       {code, QStringLiteral("资产科目") + code, false});
            for (int sub = 1; sub <= kSubsPerTop; ++sub) {
                const QString subCode = code + QString::number(sub).rightJustified(2, u'0');
                db.execute("insert into kmmx (km_id, km_name, km_mx) values (?, ?, ?)",
                           {subCode, QStringLiteral("明细科目") + subCode, true});
            }
        }
        t.commit();
        modMain::ReleaseDatabase();
    }
    ~ChartBooks() {
        modMain::ReleaseDatabase();
        modMain::SetProgramFolder(QString());
    }

private:
    QTemporaryDir dir_;
};

int nodeCount(QTreeWidget* tree) {
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++n;
    return n;
}

// A refill of the tree, as after the edit dialog closes: a new connection, the accounts of the
// class read, the tree cleared and built again.
void BM_FillTree(benchmark::State& state) {
    ChartBooks books;
    auto window = std::make_unique<frmSubject>();
    for (auto _ : state)
        window->FillTree("1");
    const int nodes = nodeCount(window->SubTree());
    if (nodes != kTops * (1 + kSubsPerTop))
        state.SkipWithError("the tree does not hold every account");
    state.counters["nodes"] = nodes;
    window.reset();
}
BENCHMARK(BM_FillTree)->Unit(benchmark::kMillisecond);

// The window opened and shown on that class, as from the menu.
void BM_OpenChartWindow(benchmark::State& state) {
    ChartBooks books;
    for (auto _ : state) {
        auto window = std::make_unique<frmSubject>();
        window->show();
        benchmark::DoNotOptimize(window->SubTree()->topLevelItemCount());
    }
}
BENCHMARK(BM_OpenChartWindow)->Unit(benchmark::kMillisecond);

}  // namespace
