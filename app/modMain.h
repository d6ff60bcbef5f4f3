#pragma once
// The shared state of the program and its start-up module.
#include "app/AccountSet.h"
#include "platform/engine/Engine.h"

#include <QString>
#include <functional>
#include <memory>

class CDatabase;
class CError;
class QWidget;

namespace modMain {

// State of the running program. Texts start empty, flags false, objects empty.
inline QString gDbName;        // full path of the ledger database
inline bool gIniInfo = false;  // the account set is enabled
inline QString gYear;          // accounting year
inline QString gMonth;         // current open period "1".."12"
inline QString gStartMonth;    // first period of the account set
inline QString gUserID;        // the operator's PersonID as text
inline QString gUserName;      // the operator's name
inline QString gUserLevel;     // the operator's role
inline QString gUserPassWord;  // the operator's stored password value (never the typed text)
inline QString gCompany;       // the unit name
inline bool gLoggedIn = false; // the last login succeeded
inline QWidget* gMainForm = nullptr;  // the main window

// The account set as read and checked at the login, by the wizard or by a period run. The texts
// gIniInfo, gYear, gMonth, gStartMonth and gCompany are set from it; windows and the books' runs
// take their numbers from here.
inline AccountSet gAccountSet;
void SetAccountSet(const AccountSet& books);
// After a run found the books moved on by another program: the account set as stored in `db`
// (when it reads whole) in the state and the main window's period panel. Engine failures reach
// the caller.
void FollowStoredAccountSet(engine::Database db);

// The start-up procedure: runs once, before the event loop.
void Main();

// After a login: books not yet enabled are taken up in the new-account-set wizard.
void ResumeSetUp();

// The shared connection. Storing a new one destroys (closes) the previous one first.
std::unique_ptr<CDatabase>& gDatabaseSlot();
CDatabase* gDatabase();
// Closes the connection held before, then creates a new one (which does not open a file yet).
CDatabase& NewDatabase();
// A new shared connection with the ledger database gDbName open (raises the open error).
CDatabase& OpenDatabase();
// The shared connection's database; a null handle (whose use raises an engine error) when none
// is held.
engine::Database SharedDb();
// Releases the shared connection; does nothing when none is held.
void ReleaseDatabase();

// A window's own shared connection, from opening until it lets go or is destroyed. Another window
// may open a newer shared connection meanwhile (which closes this one): letting go then leaves
// the newer one alone.
class HeldConnection {
public:
    HeldConnection() = default;
    ~HeldConnection() { release(); }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    // A new shared connection on gDbName, held by this window (raises the open error; the
    // connection is held even then, so that letting go releases it).
    engine::Database open();
    // This window's database, opened again when another window has taken the shared slot since.
    engine::Database current();
    // Whether the shared connection is still the one this window opened.
    bool isShared() const;
    // Releases the shared connection if it is still this window's.
    void release();

private:
    CDatabase* connection_ = nullptr;
    engine::Database db_;  // what connection_ opened
};

// The start-up procedure's event-log object, created on first use.
CError& gErrorLog();

// The folder of the executable, which holds the books and the installation settings.
// Tests point it at a temporary folder.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
// A path inside the program folder.
QString ProgramFile(const QString& fileName);

// Ends the program at once: no window's closing steps run, nothing more is written.
// Tests replace it with a handler that throws or records.
[[noreturn]] void EndNow(int exitCode = 0);
using EndHandler = std::function<void(int)>;
void SetEndHandler(EndHandler handler);
// How many times EndNow was called. It never returns in the program; under a test's handler that
// throws, a catch-all compares this count to let the end pass instead of reporting it.
int EndCount();

}  // namespace modMain
