// One open connection: its statement cache, table descriptions, change sequence and
// transactions, which every record set taken from it relies on.
#include "platform/engine/RecordsetImpl.h"

#include "platform/engine/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cstring>

namespace engine {

namespace impl {

// The single way out for errors raised in this code: it throws a NumberedError and does not
// return, so callers need no return after it.
[[noreturn]] void fail(qint64 number, const char* source, const QString& description) {
    throw NumberedError(number, QString::fromLatin1(source), description);
}

namespace {

// Looks at the full extended code first, then at its low byte, which is the primary code. UNIQUE
// is 2067 = 8 * 256 + 19 and is reported as a duplicate key; NOT NULL is 1299 = 5 * 256 + 19,
// matches neither switch and ends as SqlError.
qint64 numberForSqlite(int extended) {
    switch (extended) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
        return engine_error::DuplicateKey;
    default:
        break;
    }
    switch (extended & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return engine_error::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return engine_error::FileInUse;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return engine_error::IoError;
    case SQLITE_MISMATCH:
        return engine_error::TypeMismatch;
    default:
        return engine_error::SqlError;
    }
}

// The names SQLite puts after "constraint failed: " (table.column, a CHECK's name), quoted.
QString constraintNames(const QString& message) {
    // The searched text is 8 characters long, hence at + 8: "UNIQUE constraint failed: t.a, t.b"
    // gives “t.a, t.b”, one pair of quotes around the whole list. A message without it gives an
    // empty string, for which callers have a wording without names.
    const qsizetype at = message.indexOf(QLatin1String("failed: "));
    return at < 0 ? QString() : QStringLiteral("“%1”").arg(message.mid(at + 8).trimmed());
}

QString constraintCause(int extended, const QString& message) {
    const QString names = constraintNames(message);
    switch (extended) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return names.isEmpty() ? QStringLiteral("数据重复") : QStringLiteral("数据重复，%1中已有相同的值").arg(names);
    case SQLITE_CONSTRAINT_ROWID: return QStringLiteral("数据重复，记录编号已存在");
    case SQLITE_CONSTRAINT_NOTNULL:
        return names.isEmpty() ? QStringLiteral("必填的数据为空") : QStringLiteral("%1不能为空").arg(names);
    case SQLITE_CONSTRAINT_CHECK:
        return names.isEmpty() ? QStringLiteral("数据不符合检查条件")
                               : QStringLiteral("数据不符合检查条件%1").arg(names);
    case SQLITE_CONSTRAINT_FOREIGNKEY: return QStringLiteral("数据与其他表中的数据不一致（外键约束）");
    // A trigger's own refusal: its text is the file's, told as it stands.
    case SQLITE_CONSTRAINT_TRIGGER: return QStringLiteral("数据被拒绝：“%1”").arg(message);
    default: return QStringLiteral("数据不符合约束条件");
    }
}

// The general cause, for a result no word of ours covers: SQLite's number, never its English.
QString engineError(int code) { return QStringLiteral("数据库引擎错误 %1").arg(code); }

// What SQLite's "no such <kind>: <name>" names.
QString kindOf(const QString& kind) {
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("table"), QStringLiteral("数据表")},       {QStringLiteral("column"), QStringLiteral("字段")},
        {QStringLiteral("function"), QStringLiteral("函数")},      {QStringLiteral("index"), QStringLiteral("索引")},
        {QStringLiteral("view"), QStringLiteral("视图")},          {QStringLiteral("trigger"), QStringLiteral("触发器")},
        {QStringLiteral("collation sequence"), QStringLiteral("排序规则")},
        {QStringLiteral("module"), QStringLiteral("模块")},
    };
    // An unknown kind yields an empty string, so "no such savepoint: x" still reads as “x”不存在,
    // only without the kind in front.
    return kinds.value(kind);
}

// What an error SQLite reports without a code of its own means, told by its message: a table or
// column the books lack (a file edited outside the program), a file of a newer format, a
// statement it cannot read. Names stay as SQLite gives them, in quotes.
QString errorCause(int code, const QString& message) {
    // Whole messages are looked up first, then the patterns are tried in turn. They depend on
    // SQLite's exact English wording; a message that matches none ends as the bare error number.
    static const QHash<QString, QString> fixed = {
        {QStringLiteral("unsupported file format"), QStringLiteral("文件格式较新，本程序不能读取")},
        {QStringLiteral("file is not a database"), QStringLiteral("文件不是数据库")},
        {QStringLiteral("incomplete input"), QStringLiteral("语句不完整")},
        {QStringLiteral("cannot start a transaction within a transaction"), QStringLiteral("事务中不能再开始事务")},
        {QStringLiteral("cannot commit - no transaction is active"), QStringLiteral("没有进行中的事务")},
        {QStringLiteral("cannot rollback - no transaction is active"), QStringLiteral("没有进行中的事务")},
        {QStringLiteral("too many SQL variables"), QStringLiteral("语句的参数太多")},
    };
    // "collation sequence" is listed by itself because \w+ does not match a blank; \w+ takes the
    // kinds that have no translation. "no such table: abc" captures "table" and "abc" and becomes
    // 数据表“abc”不存在.
    static const QRegularExpression noSuch(QStringLiteral("^no such (table|column|function|index|view|trigger|"
                                                          "collation sequence|module|\\w+): (.+)$"));
    static const QRegularExpression noNamedColumn(QStringLiteral("^table (\\S+) has no column named (.+)$"));
    static const QRegularExpression nearSyntax(QStringLiteral("^near \"(.*)\": syntax error$"));
    static const QRegularExpression token(QStringLiteral("^unrecognized token: \"(.*)\"$"));
    static const QRegularExpression exists(QStringLiteral("^(table|index|view|trigger) (.+) already exists$"));
    static const QRegularExpression ambiguous(QStringLiteral("^ambiguous column name: (.+)$"));
    static const QRegularExpression arguments(QStringLiteral("^wrong number of arguments to function (.+)\\(\\)$"));
    static const QRegularExpression values(QStringLiteral("^\\d+ values for \\d+ columns$"));
    if (const auto it = fixed.constFind(message); it != fixed.constEnd())
        return *it;
    if (const auto m = noSuch.match(message); m.hasMatch())
        return kindOf(m.captured(1)) + QStringLiteral("“%1”不存在").arg(m.captured(2));
    if (const auto m = noNamedColumn.match(message); m.hasMatch())
        return QStringLiteral("数据表“%1”中没有字段“%2”").arg(m.captured(1), m.captured(2));
    if (const auto m = nearSyntax.match(message); m.hasMatch())
        return QStringLiteral("语句在“%1”附近有语法错误").arg(m.captured(1));
    if (const auto m = token.match(message); m.hasMatch())
        return QStringLiteral("语句中有不能识别的记号“%1”").arg(m.captured(1));
    if (const auto m = exists.match(message); m.hasMatch())
        return kindOf(m.captured(1)) + QStringLiteral("“%1”已存在").arg(m.captured(2));
    if (const auto m = ambiguous.match(message); m.hasMatch())
        return QStringLiteral("字段名“%1”不明确").arg(m.captured(1));
    if (const auto m = arguments.match(message); m.hasMatch())
        return QStringLiteral("函数“%1”的参数个数不对").arg(m.captured(1));
    if (values.match(message).hasMatch())
        return QStringLiteral("给出的值与字段的个数不符");
    return engineError(code);
}

}  // namespace

// The three extended codes come first because their primary code would mislead: SQLITE_IOERR_NOMEM
// is 3082 = 12 * 256 + 10, and its low byte 10 alone would be told as a disk error.
QString sqliteCause(int code, const QString& message) {
    switch (code) {
    case SQLITE_IOERR_NOMEM: return QStringLiteral("内存不足");
    case SQLITE_CANTOPEN_ISDIR: return QStringLiteral("路径是文件夹，不是文件");
    case SQLITE_READONLY_DBMOVED: return QStringLiteral("文件已被移走或删除，不能写入");
    default: break;
    }
    switch (code & 0xff) {
    case SQLITE_ERROR: return errorCause(code, message);
    case SQLITE_INTERNAL: return QStringLiteral("数据库引擎内部错误");
    case SQLITE_PERM: return QStringLiteral("没有访问权限");
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT: return QStringLiteral("操作被中止");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("文件正被其他程序使用");
    case SQLITE_NOMEM: return QStringLiteral("内存不足");
    case SQLITE_READONLY: return QStringLiteral("文件只能读取，不能写入");
    case SQLITE_IOERR: return QStringLiteral("磁盘读写错误");
    case SQLITE_CORRUPT: return QStringLiteral("文件已损坏");
    case SQLITE_NOTFOUND: return QStringLiteral("找不到所要的对象");
    case SQLITE_FULL: return QStringLiteral("磁盘空间已满");
    case SQLITE_CANTOPEN: return QStringLiteral("文件不能打开");
    case SQLITE_PROTOCOL: return QStringLiteral("文件锁定出错");
    case SQLITE_EMPTY: return QStringLiteral("数据库是空的");
    case SQLITE_SCHEMA: return QStringLiteral("数据库结构已改变");
    case SQLITE_TOOBIG: return QStringLiteral("数据太大");
    case SQLITE_CONSTRAINT: return constraintCause(code, message);
    case SQLITE_MISMATCH: return QStringLiteral("数据类型不符");
    case SQLITE_MISUSE: return QStringLiteral("数据库引擎的调用次序不对");
    case SQLITE_NOLFS: return QStringLiteral("系统不支持大文件");
    case SQLITE_AUTH: return QStringLiteral("操作未获准许");
    case SQLITE_FORMAT: return QStringLiteral("文件格式错误");
    case SQLITE_RANGE: return QStringLiteral("参数序号超出范围");
    case SQLITE_NOTADB: return QStringLiteral("文件不是数据库");
    case SQLITE_NOTICE: return QStringLiteral("数据库引擎的提示");
    case SQLITE_WARNING: return QStringLiteral("数据库引擎的警告");
    case SQLITE_ROW: return QStringLiteral("语句意外返回了数据");
    case SQLITE_DONE: return QStringLiteral("语句意外地已执行完毕");
    default: return engineError(code);
    }
}

// Raises the error SQLite reported for `rc`, its cause after our `what`; a journal that could not
// be made beside the file is told as the folder it could not be made in.
[[noreturn]] void failSql(sqlite3* db, int rc, const char* source, const QString& what) {
    // The connection knows the extended code, but only of its latest call. For rc 19 a stored 2067
    // has the same low byte and is used; a stored code with another low byte belongs to a
    // different call, and rc is kept.
    int code = db ? sqlite3_extended_errcode(db) : rc;
    if ((code & 0xff) != (rc & 0xff))
        code = rc;
    if (db && (code == SQLITE_READONLY_DIRECTORY || (code & 0xff) == SQLITE_CANTOPEN)) {
        // Null or empty for a database that has no file, which has no folder to check.
        const char* file = sqlite3_db_filename(db, "main");
        if (file && *file) {
            const QString folder = QFileInfo(QFile::decodeName(file)).absolutePath();
            if (!canWriteFolder(folder))
                fail(engine_error::IoError, source, folderNotWritableText(folder));
        }
    }
    // Copied into a QString at once, since SQLite's text is valid only until the next call on the
    // connection. Without a connection there is only the general text for the code.
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    fail(numberForSqlite(code), source, what + QStringLiteral("：") + sqliteCause(code, message));
}

void exec(sqlite3* db, const char* sql, const char* source, const QString& what) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The text is freed unread because failSql asks the connection for it; freeing null does
    // nothing.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        failSql(db, rc, source, what);
}

namespace {

struct Authorized {
    QStringList writes;
    bool other = false;
};

// SQLite calls this during compilation, for the bodies of triggers too, so tables that only a
// trigger writes are noted as well. It answers SQLITE_OK in every case: it observes and forbids
// nothing.
int authorize(void* data, int action, const char* a1, const char*, const char* dbName, const char*) {
    auto* a = static_cast<Authorized*>(data);
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // Writes to temporary tables are left out, as they do not change the books.
        if (a1 && (!dbName || std::strcmp(dbName, "temp") != 0)) {
            const QString t = QString::fromUtf8(a1);
            // An UPDATE is reported once for each column it sets, so the same table can come
            // several times.
            if (!a->writes.contains(t, Qt::CaseInsensitive))
                a->writes << t;
        }
        break;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        break;
    default:
        a->other = true;
        break;
    }
    return SQLITE_OK;
}

}  // namespace

// Turns a handle into a usable reference, or raises ObjectClosed both for a handle that was never
// opened and for one closed since. The methods below go through it before they touch the
// connection.
DatabaseImpl& liveDatabase(const std::shared_ptr<DatabaseImpl>& d, const char* source) {
    if (!d || d->closed)
        fail(engine_error::ObjectClosed, source, QStringLiteral("对象无效或不再可用：数据库已关闭。"));
    return *d;
}

void bindParams(DatabaseImpl& d, sqlite3_stmt* st, const QVariantList& params, const char* source) {
    // This is the highest parameter number, so a statement that uses ?1 twice wants one value. The
    // counts must agree, because SQLite would silently take an unbound parameter as NULL.
    const int wanted = sqlite3_bind_parameter_count(st);
    if (wanted != params.size())
        fail(engine_error::SqlError, source,
             QStringLiteral("语句需要 %1 个参数值，给出的是 %2 个。").arg(wanted).arg(params.size()));
    // SQLite numbers parameters from 1, the list from 0.
    for (int i = 0; i < params.size(); ++i)
        bindStorage(d.db, st, i + 1, paramStorage(params[i], source), source);
}

}  // namespace impl

// Lends a compiled statement, cached under its exact text. If the cached one is still in use, a
// second is compiled and lent without entering the cache, so two readers of the same SQL do not
// disturb each other's position.
Lease DatabaseImpl::prepare(const QString& sql, const char* source) {
    const auto it = statements.constFind(sql);
    if (it != statements.constEnd() && !(*it)->inUse) {
        (*it)->inUse = true;
        return Lease(*it);
    }
    auto s = std::make_shared<CachedStatement>();
    Authorized a;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // Set for this one compilation only. It points at a local variable, so it must be removed
    // before the result is tested, as the failure path leaves the function as well.
    sqlite3_set_authorizer(db, authorize, &a);
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &s->st, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (rc != SQLITE_OK)
        failSql(db, rc, source, QStringLiteral("语句不能解析"));
    // SQLite reports success for blank text or a mere comment but gives no statement.
    if (!s->st)
        fail(engine_error::SqlError, source, QStringLiteral("语句是空的。"));
    // SQLite compiles the first statement only and returns the rest as the tail; a second
    // statement would otherwise be dropped without a word.
    if (tail && !sqltext::onlyTrailing(QString::fromUtf8(tail), 0))
        fail(engine_error::SqlError, source, QStringLiteral("一次只能执行一条语句。"));
    // Reached only after all checks, so a statement that was refused never enters the cache.
    s->writes = a.writes;
    s->other = a.other;
    s->inUse = true;
    if (it == statements.constEnd()) {
        // At 256 entries every idle statement is dropped at once. Those in use stay, so the cache
        // can grow past 256 while many are lent.
        if (statements.size() >= 256) {
            for (auto i = statements.begin(); i != statements.end();)
                i = (*i)->inUse ? std::next(i) : statements.erase(i);
        }
        statements.insert(sql, s);
    }
    return Lease(s);
}

// Fills the description from the schema. exists is false from the start and set only at the very
// end, so a table that is missing, is reserved or cannot be read does not pass for a usable one.
void DatabaseImpl::loadTable(TableInfo& info, const QString& name, const char* source) {
    info.exists = false;
    info.columns.clear();
    info.byName.clear();
    info.idColumns.clear();
    info.idExprs.clear();
    QString createSql;
    {
        Lease l = prepare(QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                          source);
        bindStorage(db, l.st(), 1, name, source);
        const int rc = sqlite3_step(l.st());
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            failed(rc, source, QStringLiteral("数据表的列表不能读取"));
        // The name as the schema spells it, which may differ in case from the one asked for; the
        // later queries use it.
        info.name = columnValue(l.st(), 0).toString();
        createSql = columnValue(l.st(), 1).toString();
    }
    // Our own tables and SQLite's are never changed through a record set.
    if (info.name.startsWith(QLatin1String("qv_"), Qt::CaseInsensitive) ||
        info.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return;
    // Only the text after the last closing parenthesis counts, so a column's name or default
    // cannot be mistaken for the option. With blanks removed, "STRICT, WITHOUT ROWID" becomes
    // "STRICT,WITHOUTROWID" and is still found, whatever spacing or line breaks were used.
    QString tail = createSql.mid(createSql.lastIndexOf(u')') + 1).toUpper();
    tail.remove(QRegularExpression(QStringLiteral("\\s")));
    info.withoutRowid = tail.contains(QLatin1String("WITHOUTROWID"));

    std::vector<std::pair<int, int>> pk;  // (ordinal, column)
    {
        Lease l = prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), source);
        bindStorage(db, l.st(), 1, info.name, source);
        int rc;
        while ((rc = sqlite3_step(l.st())) == SQLITE_ROW) {
            const QString col = columnValue(l.st(), 0).toString();
            const QByteArray type = columnValue(l.st(), 1).toString().toUtf8();
            const int ordinal = sqlite3_column_int(l.st(), 2);
            // Taken before the push, so it is the position the new column is about to get.
            const int index = int(info.columns.size());
            info.columns.push_back({col, QString::fromUtf8(type), kindOf(type.constData())});
            info.byName.insert(fold(col), index);
            if (ordinal > 0)
                pk.emplace_back(ordinal, index);
        }
        if (rc != SQLITE_DONE)
            failed(rc, source, QStringLiteral("数据表“%1”的字段不能读取").arg(name));
    }
    // Puts the key columns in key order, not table order. For columns a, b and PRIMARY KEY (b, a)
    // the pairs (2, 0), (1, 1) become (1, 1), (2, 0), and idColumns is 1, 0.
    std::sort(pk.begin(), pk.end());
    // Such a table has no rowid, so its rows can be told apart only by the whole primary key. In
    // other tables just a single key column declared exactly INTEGER stands for the rowid; with
    // any other key idColumns stays empty.
    if (info.withoutRowid) {
        for (const auto& [ordinal, column] : pk)
            info.idColumns.push_back(column);
    } else if (pk.size() == 1 &&
               info.columns[size_t(pk[0].second)].type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
        info.idColumns.push_back(pk[0].second);  // an INTEGER PRIMARY KEY is the rowid under its own name
    }
    {
        // Counts the table's triggers and its generated columns (hidden 2 and 3). Either can make
        // a stored row differ from the values written, so the row has to be read back after a
        // write.
        Lease l = prepare(QStringLiteral("SELECT (SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND "
                                         "tbl_name = ?1 COLLATE NOCASE) + (SELECT count(*) FROM "
                                         "pragma_table_xinfo(?1) WHERE hidden IN (2, 3))"),
                          source);
        bindStorage(db, l.st(), 1, info.name, source);
        const int rc = sqlite3_step(l.st());
        if (rc != SQLITE_ROW)
            failed(rc, source, QStringLiteral("数据表的列表不能读取"));
        info.rereadAfterWrite = sqlite3_column_int64(l.st(), 0) != 0;
    }
    // The two cases exclude each other: without id columns the single expression is rowid,
    // otherwise there is one quoted name for each id column, in the same order.
    if (info.idColumns.empty())
        info.idExprs << QStringLiteral("rowid");
    for (const int c : info.idColumns)
        info.idExprs << sqltext::quoteIdentifier(info.columns[size_t(c)].name);
    info.exists = true;
}

// Returns the cached description, or null for no usable table. Absence is cached too, as an entry
// with exists false, so repeated questions about a missing table do not query the schema until the
// entry is stale.
std::shared_ptr<TableInfo> DatabaseImpl::table(const QString& name, const char* source) {
    const QString key = fold(name);
    auto it = tables.find(key);
    if (it != tables.end() && !(*it)->stale)
        return (*it)->exists ? *it : nullptr;
    // A stale entry is replaced, not rewritten: whoever holds the old description keeps it
    // unchanged, and state is carried over to the new one. If loading raises, the stale entry
    // stays and the next call tries again.
    auto info = std::make_shared<TableInfo>();
    if (it != tables.end())
        info->state = (*it)->state;
    loadTable(*info, name, source);
    tables.insert(key, info);
    return info->exists ? info : nullptr;
}

// After a write failed (disk full), SQLite may have given up rolling back: the file then holds
// part of the transaction beside a hot journal, and a copy of the file alone would be damaged.
// The next read plays the journal back.
void DatabaseImpl::settleFile() {
    // The result is ignored: the statement is run only because SQLite looks for a hot journal when
    // it begins to read.
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
}

// The order matters: record sets are detached first, then the cached statements let go, then an
// open transaction is undone, and only then is the connection closed. A second call does nothing.
void DatabaseImpl::close() {
    if (closed)
        return;
    closed = true;
    for (RecordsetImpl* s : sets)
        s->detach();
    sets.clear();
    statements.clear();
    tables.clear();
    plans.clear();
    // Not left to SQLite's close, which does not roll back once a write has failed: the file
    // alone must always be consistent.
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    settleFile();
    // Unlike sqlite3_close, close_v2 accepts statements that are still lent out; the connection is
    // then freed with the last of them.
    sqlite3_close_v2(db);
    db = nullptr;
}

// ---- Database ----------------------------------------------------------------------------

bool Database::isOpen() const { return impl_ && !impl_->closed; }

// The path stays available after closing; it is empty only for a handle without a database.
QString Database::name() const { return impl_ ? impl_->path : QString(); }

// openRecordset is in Recordset.cpp, with what a record set is made of.

int Database::execute(const QString& sql, const QVariantList& params) {
    static const char* const src = "Database::execute";
    DatabaseImpl& d = liveDatabase(impl_, src);
    const Plan plan = d.plan(sql);
    const bool rollingBack = plan.rollback;
    // SQLite has already rolled the transaction back by itself. A ROLLBACK merely acknowledges
    // this, clearing both flags and returning 0, where passing it on would fail for want of a
    // transaction. Any other statement has to pass requireWritable first.
    if (d.transLost) {
        if (rollingBack) {  // what SQLite did already
            d.inTrans = d.transLost = false;
            d.settleFile();
            return 0;
        }
        d.requireWritable(src);
    }
    int changed = 0;
    QStringList writes;
    bool other = false;
    int rc;
    {
        Lease l = d.prepare(plan.engineSql, src);
        // Copied out because the lease ends with this block, while the lists are needed after it.
        writes = l.info().writes;
        other = l.info().other;
        // SQLite calls BEGIN, COMMIT and ROLLBACK read-only, since they write no rows themselves,
        // so the second test is needed to catch them.
        if (!sqlite3_stmt_readonly(l.st()) || other)
            d.requireWritable(src);
        bindParams(d, l.st(), params, src);
        if (!writes.isEmpty())
            beforeWrite(src);
        if (plan.commit && d.inTrans)
            beforeCommit(src);
        // Rows are stepped over and dropped; the loop leaves rc at SQLITE_DONE or at the error.
        while ((rc = sqlite3_step(l.st())) == SQLITE_ROW) {
        }
        // SQLite keeps the count of the last row-writing statement, so after a SELECT it would
        // return an old number. Rows changed by triggers are not counted.
        if (rc == SQLITE_DONE && !writes.isEmpty())
            changed = sqlite3_changes(d.db);
    }
    // Record sets are told before a failure is raised below, because a statement that stops with
    // an error may have left some of its changes in place.
    if (other) {
        d.schemaChanged();
        d.bumpAll();
    }
    for (const QString& w : writes)
        d.bumpTable(w);
    if (rc != SQLITE_DONE)
        d.failed(rc, src, QStringLiteral("语句不能执行"));
    // Transactions can also be started and ended by SQL text. Comparing SQLite's state with
    // inTrans after the statement catches that: BEGIN sets the flag, COMMIT clears it, and
    // ROLLBACK also calls transUndone.
    const bool nowInTrans = !sqlite3_get_autocommit(d.db);
    if (!d.inTrans && nowInTrans)
        d.beganTrans();
    else if (d.inTrans && !nowInTrans) {
        if (rollingBack)
            d.transUndone();
        d.inTrans = false;
    }
    return changed;
}

void Database::beginTrans() {
    static const char* const src = "Database::beginTrans";
    DatabaseImpl& d = liveDatabase(impl_, src);
    // Both are tested because they can differ: when SQLite has dropped a transaction by itself,
    // inTrans may still be set. Such a transaction must first be ended with commitTrans or
    // rollback.
    if (d.inTrans || !sqlite3_get_autocommit(d.db))
        fail(engine_error::TransactionError, src, QStringLiteral("已有事务在进行，事务不能嵌套。"));
    exec(d.db, "BEGIN", src, QStringLiteral("事务不能开始"));
    d.beganTrans();
}

void Database::commitTrans() {
    static const char* const src = "Database::commitTrans";
    DatabaseImpl& d = liveDatabase(impl_, src);
    // The changes are gone, so this must raise rather than return as if they were saved. Both
    // flags are cleared first, so that a new transaction can begin afterwards.
    if (d.transLost) {
        d.inTrans = d.transLost = false;
        d.settleFile();
        fail(engine_error::TransactionError, src, QStringLiteral("事务因出错已被回滚。"));
    }
    if (!d.inTrans || sqlite3_get_autocommit(d.db)) {
        d.inTrans = false;
        fail(engine_error::TransactionError, src, QStringLiteral("没有进行中的事务，不能提交。"));
    }
    beforeCommit(src);
    const int rc = sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    // inTrans is cleared only after success, since SQLite can leave the transaction open when
    // COMMIT fails, for instance while another program holds the file.
    if (rc != SQLITE_OK)
        d.failed(rc, src, QStringLiteral("事务不能提交"));
    d.inTrans = false;
}

void Database::rollback() {
    static const char* const src = "Database::rollback";
    DatabaseImpl& d = liveDatabase(impl_, src);
    if (!d.inTrans)
        fail(engine_error::TransactionError, src, QStringLiteral("没有进行中的事务，不能回滚。"));
    if (d.transLost) {  // SQLite rolled back already: the outcome is the one asked for
        d.inTrans = d.transLost = false;
        d.settleFile();
        return;
    }
    // SQLite may be back in autocommit already; a ROLLBACK would then be an error although nothing
    // is left to undo.
    if (!sqlite3_get_autocommit(d.db))
        exec(d.db, "ROLLBACK", src, QStringLiteral("事务不能回滚"));
    d.inTrans = false;
    d.transUndone();  // every record set reads its rows again
}

bool Database::inTransaction() const {
    const DatabaseImpl& d = liveDatabase(impl_, "Database::inTransaction");
    return d.inTrans;
}

void Database::close() {
    if (impl_)
        impl_->close();
}

// ---- Transaction -------------------------------------------------------------------------

Transaction::Transaction(Database db) : db_(std::move(db)) { db_.beginTrans(); }

// Undoes whatever was not committed, for example when an exception leaves the scope. isOpen is
// asked first because inTransaction raises on a closed database, and no error may leave a
// destructor, as that would end the program.
Transaction::~Transaction() {
    if (done_ || !db_.isOpen())
        return;
    try {
        if (db_.inTransaction())
            db_.rollback();
    } catch (const NumberedError&) {
        // Nothing more can be done here; the file closes without the changes.
    }
}

void Transaction::commit() {
    if (done_)
        fail(engine_error::TransactionError, "Transaction::commit", QStringLiteral("事务已经提交。"));
    db_.commitTrans();
    // Set only once commitTrans has returned. After a failed commit the destructor still rolls
    // back, provided a transaction is open.
    done_ = true;
}

}  // namespace engine
