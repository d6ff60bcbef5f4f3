#pragma once
// Shared by the engine's own files only: one place for the state of a connection and the
// helpers every part of the engine raises errors and converts values with.
#include "platform/engine/Engine.h"

#include "platform/engine/SqlText.h"

#include <sqlite3.h>

#include <QHash>
#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace engine {

namespace impl {

// ---- errors (Database.cpp) ---------------------------------------------------------------

[[noreturn]] void fail(qint64 number, const char* source, const QString& description);
[[noreturn]] void failSql(sqlite3* db, int rc, const char* source, const QString& what);
// SQLite's result `code` (extended) in the users' words; SQLite's own `message` only where no
// word of ours says more.
QString sqliteCause(int code, const QString& message);
void exec(sqlite3* db, const char* sql, const char* source, const QString& what);

// ---- failure plans of the tests (FailureInjection.cpp) -----------------------------------

extern std::atomic<bool> gFailurePlanArmed;
void plannedWrite(const char* source);
void plannedCommit(const char* source);
// Called just before a write or commit reaches SQLite: nothing is applied when it raises.
inline void beforeWrite(const char* source) {
    if (gFailurePlanArmed.load(std::memory_order_relaxed)) [[unlikely]]
        plannedWrite(source);
}
inline void beforeCommit(const char* source) {
    if (gFailurePlanArmed.load(std::memory_order_relaxed)) [[unlikely]]
        plannedCommit(source);
}

// ---- values (Values.cpp) -----------------------------------------------------------------

// What a column's declared type makes of the values written to and read from it.
enum class Kind : quint8 { Any, Currency, Bool, Date, Integer, Real, Text, Blob };

Kind kindOf(const char* declared);
QVariant paramStorage(const QVariant& v, const char* source);
QVariant toStorage(const QVariant& v, Kind kind, const char* source, const QString& field);
QVariant fromStorage(const QVariant& raw, Kind kind, const QString& field, const char* source = "Recordset::value");
Money moneyOf(const QVariant& raw, Kind kind, const QString& field, const char* source);
qint64 integerOf(const QVariant& raw, Kind kind, const QString& field, const char* source);
bool flagOf(const QVariant& raw, Kind kind, const QString& field, const char* source);
QString textOf(const QVariant& v);
bool sameStorage(const QVariant& a, const QVariant& b);
QByteArray findKey(const QVariant& v, Kind kind);
bool heldExactly(const QVariant& value, const QVariant& stored, Kind kind);
QVariant columnValue(sqlite3_stmt* st, int i);
void bindStorage(sqlite3* db, sqlite3_stmt* st, int index, const QVariant& v, const char* source);

// ---- SQL functions (SqlFunctions.cpp) ----------------------------------------------------

void registerFunctions(sqlite3* db, const char* source);

inline QString fold(const QString& name) { return name.toCaseFolded(); }

// The engine's own table in ledger and workgroup files: the file's format and, in a ledger, the
// salted hash of its database password. One text: the file check compares it word by word.
inline constexpr char kMetaTable[] = "CREATE TABLE qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// The marker that tells a ledger database of ours from any other SQLite file (kept in qv_meta).
inline const QString kLedgerFormat = QStringLiteral("quorvex-ledger 1");

}  // namespace impl
using namespace impl;

// ---- a connection (Database.cpp) ---------------------------------------------------------

// What the record sets of a connection share about one table across reloads of its columns.
struct TableState {
    quint64 changedAt = 0;  // change sequence of the last write to the table
    // Key changes made through record sets, so that other sets follow a row to its new key.
    struct KeyChange {
        quint64 seq;
        QVariantList from, to;
    };
    std::deque<KeyChange> keyChanges;
    quint64 keyChangesFrom = 0;  // changes at or before this sequence were dropped
};

// The columns of a table as read at one time; a record set keeps the one it was opened with, so
// that a change of the table's columns later never puts its field numbers out of step.
struct TableInfo {
    struct Column {
        QString name;
        QString type;
        Kind kind;
    };
    QString name;
    bool exists = false;
    bool stale = false;
    bool withoutRowid = false;
    std::vector<Column> columns;
    QHash<QString, int> byName;   // folded column name -> index
    std::vector<int> idColumns;   // columns that identify a row; empty: the rowid
    QStringList idExprs;          // how a statement names the identity
    bool rereadAfterWrite = true; // triggers or generated columns may change what a write stored
    std::shared_ptr<TableState> state = std::make_shared<TableState>();
};

namespace impl {

struct CachedStatement {
    sqlite3_stmt* st = nullptr;
    QStringList writes;  // tables the statement writes
    bool other = false;  // schema, transaction or pragma: may change anything
    bool inUse = false;
    ~CachedStatement() { sqlite3_finalize(st); }
};

// A statement borrowed from the connection's cache; reset and unbound when returned.
class Lease {
public:
    explicit Lease(std::shared_ptr<CachedStatement> s) : s_(std::move(s)) {}
    Lease(const Lease&) = delete;
    ~Lease() {
        sqlite3_reset(s_->st);
        sqlite3_clear_bindings(s_->st);
        s_->inUse = false;
    }
    sqlite3_stmt* st() const { return s_->st; }
    const CachedStatement& info() const { return *s_; }

private:
    std::shared_ptr<CachedStatement> s_;
};

struct Plan {
    QString engineSql;
    sqltext::EngineSql rewrite;
    sqltext::SelectShape shape;
    bool rollback = false;  // a ROLLBACK statement
    bool commit = false;    // a COMMIT (or END) statement
};

}  // namespace impl

struct RecordsetImpl;

struct DatabaseImpl {
    sqlite3* db = nullptr;
    QString path;
    bool closed = false;
    bool inTrans = false;      // a transaction of the caller is open (until commit or rollback)
    bool transLost = false;    // SQLite rolled it back on its own after an error
    quint64 seq = 0;           // change sequence
    quint64 allChangedAt = 0;  // last change that may have touched every table (rollback, schema)
    quint64 rolledBackAt = 0;  // last rollback: rows deleted before it may exist again
    quint64 transBegunAt = 0;
    QHash<QString, std::shared_ptr<TableInfo>> tables;
    QHash<QString, std::shared_ptr<CachedStatement>> statements;
    QHash<QString, Plan> plans;
    std::vector<RecordsetImpl*> sets;

    ~DatabaseImpl() { close(); }
    void close();

    quint64 stamp(const TableInfo& t) const { return std::max(t.state->changedAt, allChangedAt); }
    void bump(TableInfo& t) { t.state->changedAt = ++seq; }
    void bumpAll() { allChangedAt = ++seq; }

    void logKeyChange(TableInfo& t, QVariantList from, QVariantList to) {
        auto& log = t.state->keyChanges;
        if (log.size() >= 4096) {
            t.state->keyChangesFrom = log.front().seq;
            log.pop_front();
        }
        log.push_back({t.state->changedAt, std::move(from), std::move(to)});
    }

    void beganTrans() {
        inTrans = true;
        transLost = false;
        transBegunAt = seq;
    }

    // The changes since the transaction began are gone: record sets read their rows again,
    // deleted rows may be back, and rows whose key changed are found under the old key.
    void transUndone() {
        schemaChanged();
        for (auto& info : tables) {
            TableState& s = *info->state;
            std::vector<TableState::KeyChange> undo;
            for (auto it = s.keyChanges.rbegin(); it != s.keyChanges.rend() && it->seq > transBegunAt; ++it)
                undo.push_back({0, it->to, it->from});
            for (auto& u : undo) {
                s.changedAt = u.seq = ++seq;
                s.keyChanges.push_back(std::move(u));
            }
        }
        bumpAll();
        rolledBackAt = allChangedAt;
    }

    // After a change of the schema: a prepared statement reports its old columns until it runs
    // again, so statements and table descriptions are made anew.
    void schemaChanged() {
        for (auto& info : tables)
            info->stale = true;
        for (auto i = statements.begin(); i != statements.end();)
            i = (*i)->inUse ? std::next(i) : statements.erase(i);
    }

    void requireWritable(const char* source) const {
        if (transLost)
            fail(engine_error::TransactionError, source,
                 QStringLiteral("事务因出错已被回滚；在回滚之前不再写入任何数据。"));
    }
    void bumpTable(const QString& name) {
        const auto it = tables.constFind(fold(name));
        if (it != tables.constEnd())
            bump(**it);
    }

    Plan plan(const QString& sql) {
        const auto it = plans.constFind(sql);
        if (it != plans.constEnd())
            return *it;
        if (plans.size() > 512)
            plans.clear();
        Plan p;
        p.rewrite = sqltext::rewriteForEngine(sql);
        p.engineSql = p.rewrite.text;
        p.shape = sqltext::analyseSelect(p.engineSql);
        const auto tokens = sqltext::tokenize(p.engineSql);
        p.rollback = !tokens.empty() && tokens[0].isWord(p.engineSql, "ROLLBACK");
        p.commit = !tokens.empty() && (tokens[0].isWord(p.engineSql, "COMMIT") || tokens[0].isWord(p.engineSql, "END"));
        plans.insert(sql, p);
        return p;
    }

    Lease prepare(const QString& sql, const char* source);
    void settleFile();
    std::shared_ptr<TableInfo> table(const QString& name, const char* source);
    void loadTable(TableInfo& info, const QString& name, const char* source);

    // After a failed statement: a transaction that SQLite rolled back on its own is over.
    [[noreturn]] void failed(int rc, const char* source, const QString& what) {
        if (inTrans && !transLost && sqlite3_get_autocommit(db)) {
            transLost = true;
            transUndone();
        }
        failSql(db, rc, source, what);
    }
};

// A connection of the engine's own to a whole file (checking, copying), closed when it goes.
struct OwnConnection {
    sqlite3* db = nullptr;
    OwnConnection() = default;
    OwnConnection(const OwnConnection&) = delete;
    ~OwnConnection() { reset(); }
    void reset() {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
};

// The first value of `sql` (a pragma) as an integer; 0 when it gives none.
inline qint64 pragmaValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

// The URI that opens the file `path` read only; `immutable`, without any lock, for media that
// take none.
QByteArray readOnlyUri(const QString& path, bool immutable = false);

namespace impl {

DatabaseImpl& liveDatabase(const std::shared_ptr<DatabaseImpl>& d, const char* source);
void bindParams(DatabaseImpl& d, sqlite3_stmt* st, const QVariantList& params, const char* source);

}  // namespace impl

}  // namespace engine
