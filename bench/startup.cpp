// Start-up up to the login dialog: splash, event-log entry, the hidden main window, the
// connection (workgroup account and database password checked against their hashes), the
// status row and the list of users who may log in.
#include "app/CDatabase.h"
#include "app/CError.h"
#include "app/Cinformation.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "app/modMain.h"
#include "platform/forms/EventLog.h"
#include "users/CPersons.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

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
    Cinformation status;
    CLoginUser users;
    users.FillPersonList(&names);
    benchmark::DoNotOptimize(status.IniInfo());
}

// Main's steps up to the filled login list: splash, start-up log entry, hidden main window,
// connection, status row and users.
void runStartupToLogin(benchmark::State& state) {
    ProgramFolder folder;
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

// The first start of a process also checks the workgroup and database passwords against their
// hashes (later opens in the same process find them already checked): one sample, so run first.
void BM_FirstStartupToLogin(benchmark::State& state) { runStartupToLogin(state); }
BENCHMARK(BM_FirstStartupToLogin)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartupToLogin(benchmark::State& state) { runStartupToLogin(state); }
BENCHMARK(BM_StartupToLogin)->Unit(benchmark::kMillisecond);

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
