// Start-up up to the login dialog: splash, event-log entry, the hidden main window, the
// connection (workgroup account and database password checked against their hashes), the
// status row and the list of users who may log in. The first start is measured as it happens:
// the program, a fresh process, up to the login dialog drawn.
#include "app/CDatabase.h"
#include "app/CError.h"
#include "app/Cinformation.h"
#include "app/InstallationSettings.h"
#include "app/LedgerFile.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "app/modMain.h"
#include "platform/forms/EventLog.h"
#include "users/CPersons.h"
#include "users/UserWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A program folder with copies of the supplied books (built with the production hash cost).
class ProgramFolder {
public:
    ProgramFolder() {
        for (const char* name : {"samples.mdb", "system.mdw"})
            QFile::copy(QDir(QStringLiteral(QV_SUPPLIED_BOOKS)).filePath(name), dir_.filePath(name));
        modMain::SetProgramFolder(dir_.path());
        modMain::gDbName = modMain::ProgramFile("samples.mdb");
        forms::setEventLogFile(dir_.filePath("events.log"));
    }
    ~ProgramFolder() {
        modMain::ReleaseDatabase();
        forms::setEventLogFile(QString());
        modMain::SetProgramFolder(QString());
    }

private:
    QTemporaryDir dir_;
};

// What the login dialog does when it opens, and its name list.
void openLoginData(QComboBox& names) {
    modMain::NewDatabase().setDbName(modMain::gDbName);
    if (!LedgerFile::CheckShape(modMain::SharedDb()).ok())
        throw std::runtime_error("the supplied books are of another shape");
    Cinformation status(modMain::SharedDb());
    CLoginUser users(modMain::SharedDb());
    FillPersonList(&names, users.FillPersonList());
    benchmark::DoNotOptimize(status.IniInfo());
}

// One start of the program (bench_startup_child: the program's main with a probe) in a fresh
// program folder; the time from starting the process to the login dialog drawn, in seconds.
double freshStartToLogin(benchmark::State& state) {
    QTemporaryDir dir;
    for (const char* name : {"samples.mdb", "system.mdw"})
        QFile::copy(QDir(QStringLiteral(QV_SUPPLIED_BOOKS)).filePath(name), dir.filePath(name));
    InstallationSettings settings = InstallationSettings::load(dir.path());
    settings.eventLogFile = dir.filePath(QStringLiteral("events.log"));
    settings.save(dir.path());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_PROBE_FOLDER"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    child.start(QStringLiteral(QV_STARTUP_CHILD), {});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        state.SkipWithError(("the program did not reach the login dialog: " +
                             QString::fromLocal8Bit(child.readAllStandardError()).toStdString()).c_str());
        return 0;
    }
    const qint64 shown = child.readAllStandardOutput().trimmed().toLongLong();
    return double(shown - std::chrono::duration_cast<std::chrono::nanoseconds>(started).count()) / 1e9;
}

// The first start of a process checks the workgroup and database passwords against their
// hashes (later opens in the same process find them checked): the program's own figure.
void BM_FirstStartupToLogin(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = freshStartToLogin(state);
        if (seconds <= 0)
            break;
        state.SetIterationTime(seconds);
    }
}
// Starts one by one, so that the median and the least show through a busy machine.
BENCHMARK(BM_FirstStartupToLogin)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Main's steps up to the filled login list: splash, start-up log entry, hidden main window,
// connection, status row and users, as a later start in the same process: the secrets are
// checked once before the timing (the first start is BM_FirstStartupToLogin).
void BM_StartupToLogin(benchmark::State& state) {
    ProgramFolder folder;
    {
        QComboBox names;
        openLoginData(names);
        modMain::ReleaseDatabase();
    }
    for (auto _ : state) {
        auto* splash = new frmSplash;
        splash->Display();
        modMain::gErrorLog().ErrorLog(QStringLiteral("Quorvex2000 Application Started"), CError::kInformation);
        auto main = std::make_unique<frmMain>();
        QComboBox names;
        openLoginData(names);
        benchmark::DoNotOptimize(names.count());
        state.PauseTiming();
        modMain::ReleaseDatabase();
        delete splash;
        main.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToLogin)->Unit(benchmark::kMillisecond);

// The check of the books' schema and status row that every login makes.
void BM_LedgerShapeCheck(benchmark::State& state) {
    ProgramFolder folder;
    modMain::NewDatabase().setDbName(modMain::gDbName);
    for (auto _ : state)
        benchmark::DoNotOptimize(LedgerFile::CheckShape(modMain::SharedDb()).ok());
}
BENCHMARK(BM_LedgerShapeCheck)->Unit(benchmark::kMillisecond);

void BM_MainWindowHidden(benchmark::State& state) {
    for (auto _ : state) {
        frmMain main;
        benchmark::DoNotOptimize(main.PanelText("status"));
    }
}
BENCHMARK(BM_MainWindowHidden)->Unit(benchmark::kMillisecond);

void BM_ConnectionStatusAndUsers(benchmark::State& state) {
    ProgramFolder folder;
    QComboBox names;
    for (auto _ : state) {
        openLoginData(names);
        modMain::ReleaseDatabase();
    }
}
BENCHMARK(BM_ConnectionStatusAndUsers)->Unit(benchmark::kMillisecond);

}  // namespace
