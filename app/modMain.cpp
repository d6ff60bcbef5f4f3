/*
 * Keeps the ledger connection in one slot and the account set in shared variables that the windows
 * refresh from. NewDatabase empties the slot before filling it, so opening a connection closes the
 * one held before. HeldConnection marks a window's claim on that slot: current() reopens and
 * release() stands back when the slot has moved on. Paths start from one program folder, which an
 * override can replace, and EndNow leaves the process without unwinding.
 */
#include "app/modMain.h"

#include "app/CDatabase.h"
#include "app/CError.h"
#include "app/frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>

namespace modMain {

namespace {
QString programFolderOverride;
EndHandler endHandler;
int endCount = 0;
}  // namespace

void SetAccountSet(const AccountSet& books) {
    // Zero or a negative number becomes empty text, so period 6 gives "6" and an unset period
    // gives "", the same as at start.
    const auto number = [](int n) { return n > 0 ? QString::number(n) : QString(); };
    gAccountSet = books;
    gIniInfo = books.enabled;
    gYear = number(books.year);
    gMonth = number(books.period);
    gStartMonth = number(books.firstPeriod);
    gCompany = books.company;
}

void FollowStoredAccountSet(engine::Database db) {
    const AccountSetRead stored = ReadAccountSet(db);
    if (stored.ok())
        SetAccountSet(stored.set);
    // The cast yields null when there is no main window or it is of another class; the refresh
    // runs even when the stored set could not be read.
    if (auto* main = qobject_cast<frmMain*>(gMainForm))
        main->RefreshFromState();
}

std::unique_ptr<CDatabase>& gDatabaseSlot() {
    static std::unique_ptr<CDatabase> slot;
    return slot;
}

CDatabase* gDatabase() { return gDatabaseSlot().get(); }

CDatabase& NewDatabase() {
    auto& slot = gDatabaseSlot();
    // The file is opened exclusively: the connection held before must be gone first.
    slot.reset();
    slot = std::make_unique<CDatabase>();
    return *slot;
}

CDatabase& OpenDatabase() {
    CDatabase& database = NewDatabase();
    database.setDbName(gDbName);
    return database;
}

engine::Database SharedDb() {
    CDatabase* database = gDatabase();
    return database ? database->db() : engine::Database();
}

void ReleaseDatabase() { gDatabaseSlot().reset(); }

engine::Database HeldConnection::open() {
    db_ = engine::Database();
    connection_ = &NewDatabase();
    // connection_ is already set here, so if opening raises, the object still knows which
    // connection to release.
    connection_->setDbName(gDbName);
    db_ = connection_->db();
    return db_;
}

// Reopening goes through NewDatabase, so it closes the connection the other window put in the
// slot.
engine::Database HeldConnection::current() { return isShared() ? connection_->db() : open(); }

bool HeldConnection::isShared() const {
    // A newer connection may sit at the address of this one: the open database tells them apart.
    return connection_ && gDatabase() == connection_ && connection_->db() == db_;
}

void HeldConnection::release() {
    if (isShared())
        ReleaseDatabase();
    connection_ = nullptr;
    db_ = engine::Database();
}

CError& gErrorLog() {
    static CError log;
    return log;
}

QString ProgramFolder() {
    if (!programFolderOverride.isEmpty())
        return programFolderOverride;
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder) { programFolderOverride = folder; }

QString ProgramFile(const QString& fileName) {
    return QDir::cleanPath(QDir(ProgramFolder()).filePath(fileName));
}

void EndNow(int exitCode) {
    // Counted before the handler runs, because a handler that throws never comes back here.
    ++endCount;
    if (endHandler)
        endHandler(exitCode);
    // Nothing more is written: the books are whole after every commit.
    std::_Exit(exitCode);
}

void SetEndHandler(EndHandler handler) { endHandler = std::move(handler); }

int EndCount() { return endCount; }

}  // namespace modMain
