// Checking a ledger file without writing it, and the consistent copy of an open database.
#include "platform/engine/Files.h"
#include "platform/engine/SystemErrors.h"

#include "platform/engine/EngineInternal.h"
#include "platform/engine/SqlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unistd.h>

namespace engine {

bool canWriteFolder(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString folderNotWritableText(const QString& folder) {
    return QStringLiteral("帐套文件所在的文件夹 %1 不能写入，请检查该文件夹的权限！").arg(QDir::toNativeSeparators(folder));
}

QByteArray readOnlyUri(const QString& path, bool immutable) {
    return "file:" + QUrl::toPercentEncoding(QFile::encodeName(QFileInfo(path).absoluteFilePath()), "/") +
           (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

// The connection behind a Database, for the engine's own files.
struct DatabaseAccess {
    static const std::shared_ptr<DatabaseImpl>& impl(const Database& db) { return db.impl_; }
};

namespace {

constexpr int kHeaderSize = 100;
constexpr int kPagesPerStep = 256;

FileCheck verdict(FileVerdict v, const QString& detail) { return {v, detail}; }

const QString kNotADatabase = QStringLiteral("该文件不是数据库文件。");
const QString kForeign = QStringLiteral("该文件不是本程序的帐套数据文件。");
const QString kDamaged = QStringLiteral("文件已损坏。");

// The file header alone tells a database of the books' kind from anything else, before SQLite
// is let near the file (it would take an empty file for a new database).
QString headerProblem(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.error() == QFileDevice::PermissionsError ? QStringLiteral("没有读取该文件的权限。")
                                                             : QStringLiteral("文件不能读取。");
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), "SQLite format 3", 16) != 0)
        return kNotADatabase;
    const auto byte = [&header](int at) { return static_cast<unsigned char>(header[at]); };
    qint64 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return kNotADatabase;
    // The books never use a write-ahead log, whose reading would make files beside this one.
    if (byte(18) != 1 || byte(19) != 1)
        return kForeign;
    if (file.size() % pageSize != 0)
        return QStringLiteral("该文件不完整，末尾已被截去。");
    return QString();
}

int openReadOnly(OwnConnection& c, const QString& path, bool immutable) {
    c.reset();
    // A URI, so that the file can be opened without any lock when its media take none.
    const int rc = sqlite3_open_v2(readOnlyUri(path, immutable).constData(), &c.db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc == SQLITE_OK)
        sqlite3_extended_result_codes(c.db, 1);
    return rc;
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(sqlite3* db, const QByteArray& sql, int* rc) {
    sqlite3_stmt* raw = nullptr;
    *rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr);
    return Statement(raw, sqlite3_finalize);
}

QString message(sqlite3* db) {
    return sqliteCause(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

bool isLockFailure(int rc) {
    return rc == SQLITE_IOERR_LOCK || rc == SQLITE_IOERR_RDLOCK || rc == SQLITE_IOERR_CHECKRESERVEDLOCK;
}

// The verdict for a failure while reading.
FileCheck readFailure(sqlite3* db, int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT: return verdict(FileVerdict::Damaged, kDamaged);
    case SQLITE_NOTADB: return verdict(FileVerdict::NotADatabase, kNotADatabase);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return verdict(FileVerdict::Unreadable, QStringLiteral("文件正被其他程序使用，现在不能读取。"));
    case SQLITE_IOERR: return verdict(FileVerdict::Unreadable, QStringLiteral("读取文件时出错（错误代码 %1）。").arg(rc));
    case SQLITE_NOMEM: return verdict(FileVerdict::Unreadable, QStringLiteral("内存不足，不能检查文件。"));
    default: return verdict(FileVerdict::Unreadable, QStringLiteral("文件现在不能读取（错误代码 %1）。").arg(rc));
    }
}

// Reads the first column of each row of `sql` into `rows`; SQLITE_DONE when all went well.
int readRows(sqlite3* db, const QByteArray& sql, const QString& bound, QStringList* rows) {
    int rc = SQLITE_OK;
    Statement st = prepared(db, sql, &rc);
    if (rc != SQLITE_OK)
        return rc;
    if (!bound.isNull()) {
        const QByteArray value = bound.toUtf8();
        sqlite3_bind_text(st.get(), 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        rows->append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                                       sqlite3_column_bytes(st.get(), 0)));
    return rc;
}

QByteArray quotedName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return "\"" + quoted.toUtf8() + "\"";
}

// Thrown inside the checks when the file cannot be read; caught where the verdict is made.
struct ReadFailure {
    int rc;
};

void check(int rc, int wanted) {
    if (rc != wanted && rc != SQLITE_OK)
        throw ReadFailure{rc};
}

// ---- the shape of a ledger ---------------------------------------------------------------


struct ColumnDefinition {
    QString name;
    QString type;  // as declared
    Kind kind = Kind::Any;
    bool notNull = false;
    QString defaultValue;  // normalised; null when the column has none
    int key = 0;           // place in the primary key, 0 when not in it
    int hidden = 0;        // 2, 3: a generated column
};
struct TableDefinition {
    QString name;
    bool withoutRowid = false;
    std::vector<ColumnDefinition> columns;
};
// One row of sqlite_schema: a table, index, view or trigger.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;  // normalised; null for the indexes SQLite makes for keys and UNIQUE
};
struct Expected {
    std::vector<SchemaObject> objects;    // in the order created
    std::vector<TableDefinition> tables;  // every table but SQLite's own, in the order created
    QString error;                        // why the schema could not be made
};

QString columnText(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x80)
            c = c.toLower();
    return out;
}

// SQLite compares names without regard to ASCII case, and reads keywords the same way.
QString nameKey(const QString& name) { return asciiLower(name); }

// The tokens of a definition, one blank between them: layout and comments dropped, words in
// lower case; quoted names, strings and numbers as written. Two definitions that read alike here
// make the same object.
QString normalisedSql(const QString& sql) {
    if (sql.isNull())
        return QString();
    QString out;
    out.reserve(sql.size());
    for (const sqltext::Token& t : sqltext::tokenize(sql)) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        const QString text = sql.mid(t.start, t.end - t.start);
        out += t.kind == sqltext::Token::Word ? asciiLower(text) : text;
    }
    return out;
}

QString typeWord(const QString& type) {
    if (type == u"table")
        return QStringLiteral("数据表");
    if (type == u"index")
        return QStringLiteral("索引");
    if (type == u"view")
        return QStringLiteral("视图");
    if (type == u"trigger")
        return QStringLiteral("触发器");
    return QStringLiteral("数据库对象");
}

// The columns of `table` in `db` and how its rows are kept; nothing when they cannot be read
// (a virtual table of a module this program lacks, say).
std::optional<TableDefinition> tableDefinition(sqlite3* db, const QString& table) {
    TableDefinition t{table, false, {}};
    const QByteArray name = table.toUtf8();
    int rc = SQLITE_OK;
    Statement columns = prepared(db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                                     "FROM pragma_table_xinfo(?) ORDER BY cid", &rc);
    if (rc != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(columns.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        ColumnDefinition c;
        c.name = columnText(columns.get(), 0);
        c.type = columnText(columns.get(), 1);
        c.kind = kindOf(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1)));
        c.notNull = sqlite3_column_int(columns.get(), 2) != 0;
        c.defaultValue = normalisedSql(columnText(columns.get(), 3));
        c.key = sqlite3_column_int(columns.get(), 4);
        c.hidden = sqlite3_column_int(columns.get(), 5);
        t.columns.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE || t.columns.empty())
        return std::nullopt;
    Statement list = prepared(db, "SELECT wr FROM pragma_table_list(?) WHERE schema = 'main'", &rc);
    if (rc != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(list.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(list.get()) != SQLITE_ROW)
        return std::nullopt;
    t.withoutRowid = sqlite3_column_int(list.get(), 0) != 0;
    return t;
}

// What is first found different in `has` from `wanted`: its columns one by one (each with its
// type, NOT NULL and default), the primary key, the order of the columns, how rows are kept.
// Empty when these agree and the difference lies elsewhere (a CHECK, a COLLATE, ...).
QString tableDifference(const TableDefinition& wanted, const TableDefinition& has) {
    const QString& table = wanted.name;
    QHash<QString, const ColumnDefinition*> found;
    for (const ColumnDefinition& c : has.columns)
        found.insert(nameKey(c.name), &c);
    for (const ColumnDefinition& c : wanted.columns)
        if (!found.contains(nameKey(c.name)))
            return QStringLiteral("数据表 %1 缺少列 %2").arg(table, c.name);
    QSet<QString> known;
    for (const ColumnDefinition& c : wanted.columns)
        known.insert(nameKey(c.name));
    for (const ColumnDefinition& c : has.columns)
        if (!known.contains(nameKey(c.name)))
            return QStringLiteral("数据表 %1 多出列 %2").arg(table, c.name);
    for (const ColumnDefinition& c : wanted.columns) {
        const ColumnDefinition& h = *found.value(nameKey(c.name));
        // The declared type decides how every value of the column is read and written.
        if (asciiLower(h.type) != asciiLower(c.type))
            return QStringLiteral("数据表 %1 的列 %2 类型不对").arg(table, c.name);
        if (h.notNull != c.notNull)
            return QStringLiteral("数据表 %1 的列 %2 的非空约束与程序的不同").arg(table, c.name);
        if (h.defaultValue != c.defaultValue || h.defaultValue.isNull() != c.defaultValue.isNull())
            return QStringLiteral("数据表 %1 的列 %2 的默认值与程序的不同").arg(table, c.name);
        if (h.hidden != c.hidden)
            return QStringLiteral("数据表 %1 的列 %2 的定义与程序的不同").arg(table, c.name);
    }
    const auto keyOf = [](const TableDefinition& t) {
        QStringList key;
        for (const ColumnDefinition& c : t.columns)
            if (c.key > 0)
                key.append(QString::number(c.key) + QLatin1Char(' ') + nameKey(c.name));
        key.sort();
        return key;
    };
    const QStringList wantedKey = keyOf(wanted), hasKey = keyOf(has);
    if (wantedKey != hasKey)
        return hasKey.isEmpty() ? QStringLiteral("数据表 %1 缺少主键").arg(table)
                                : QStringLiteral("数据表 %1 的主键与程序的不同").arg(table);
    for (size_t i = 0; i < wanted.columns.size(); ++i)
        if (nameKey(wanted.columns[i].name) != nameKey(has.columns[i].name))
            return QStringLiteral("数据表 %1 的列的次序与程序的不同").arg(table);
    if (wanted.withoutRowid != has.withoutRowid)
        return wanted.withoutRowid
                   ? QStringLiteral("数据表 %1 的存放方式与程序的不同：应按主键存放（WITHOUT ROWID）").arg(table)
                   : QStringLiteral("数据表 %1 的存放方式与程序的不同：不应按主键存放（WITHOUT ROWID）").arg(table);
    return QString();
}

// Every object of the schema of `db`, in the order created.
std::vector<SchemaObject> schemaObjects(sqlite3* db) {
    int rc = SQLITE_OK;
    Statement st = prepared(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_schema ORDER BY rowid", &rc);
    check(rc, SQLITE_OK);
    std::vector<SchemaObject> objects;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        objects.push_back({columnText(st.get(), 0), columnText(st.get(), 1), columnText(st.get(), 2),
                           normalisedSql(columnText(st.get(), 3))});
    check(rc, SQLITE_DONE);
    return objects;
}

// The objects and tables of `schema`, with the engine's own, as SQLite itself makes them: the
// schema is made in a database in memory, so no second description of it is kept anywhere.
Expected makeExpected(const QString& schema) {
    Expected e;
    OwnConnection c;
    if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK ||
        sqlite3_exec(c.db, kMetaTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(c.db, schema.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        e.error = c.db ? message(c.db) : QStringLiteral("内存不足");
        return e;
    }
    try {
        e.objects = schemaObjects(c.db);
    } catch (const ReadFailure&) {
        e.error = message(c.db);
        return e;
    }
    for (const SchemaObject& o : e.objects) {
        if (o.type != u"table" || o.name.startsWith(QLatin1String("sqlite_")))
            continue;
        std::optional<TableDefinition> t = tableDefinition(c.db, o.name);
        if (!t) {
            e.error = QStringLiteral("数据表 %1 没有字段").arg(o.name);
            return e;
        }
        e.tables.push_back(std::move(*t));
    }
    return e;
}

// Made once per schema text for the life of the process.
std::shared_ptr<const Expected> expectedOf(const QString& schema) {
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const Expected>> made;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const Expected>& e = made[schema];
    if (!e)
        e = std::make_shared<const Expected>(makeExpected(schema));
    return e;
}

// The first difference between the schema of `db` and the one expected: an object missing or
// made otherwise, then an object the program never makes (a trigger, a view, a table, an index).
QString schemaFault(sqlite3* db, const Expected& expected) {
    const std::vector<SchemaObject> objects = schemaObjects(db);
    // Triggers have names of their own: a trigger may share its name with a table.
    QMultiHash<QString, const SchemaObject*> byName;
    for (const SchemaObject& o : objects)
        byName.insert(nameKey(o.name), &o);
    QSet<const SchemaObject*> matched;
    for (const SchemaObject& want : expected.objects) {
        const QList<const SchemaObject*> named = byName.values(nameKey(want.name));
        const auto same = std::find_if(named.begin(), named.end(),
                                       [&](const SchemaObject* o) { return o->type == want.type; });
        if (same == named.end()) {
            if (!named.isEmpty())
                return QStringLiteral("%1 应是%2，却是%3").arg(want.name, typeWord(want.type), typeWord(named.first()->type));
            return QStringLiteral("缺少%1 %2").arg(typeWord(want.type), want.name);
        }
        const SchemaObject& has = **same;
        matched.insert(&has);
        if (nameKey(has.table) != nameKey(want.table))
            return QStringLiteral("%1 %2 所属的数据表与程序的不同").arg(typeWord(want.type), want.name);
        if (has.sql == want.sql && has.sql.isNull() == want.sql.isNull())
            continue;
        if (want.type == u"table") {
            const auto wantedTable = std::find_if(expected.tables.begin(), expected.tables.end(),
                                                  [&](const TableDefinition& t) { return t.name == want.name; });
            if (wantedTable != expected.tables.end())
                if (const std::optional<TableDefinition> hasTable = tableDefinition(db, has.name))
                    if (const QString difference = tableDifference(*wantedTable, *hasTable); !difference.isEmpty())
                        return difference;
        }
        return QStringLiteral("%1 %2 的定义与程序的不同").arg(typeWord(want.type), want.name);
    }
    for (const SchemaObject& o : objects)
        if (!matched.contains(&o))
            return QStringLiteral("多出%1 %2").arg(typeWord(o.type), o.name);
    return QString();
}

QString shownValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_TEXT: {
        QString text = columnText(st, i);
        if (text.size() > 20)
            text = text.left(20) + QStringLiteral("…");
        return QStringLiteral("文字“%1”").arg(text);
    }
    case SQLITE_FLOAT: return QStringLiteral("小数 %1").arg(sqlite3_column_double(st, i), 0, 'g', 17);
    case SQLITE_INTEGER: return QStringLiteral("整数 %1").arg(sqlite3_column_int64(st, i));
    default: return QStringLiteral("二进制数据");
    }
}

// The first fault of the schema, then of the record row; empty when none.
QString shapeFault(sqlite3* db, const LedgerShape& shape, const Expected& expected) {
    if (QString fault = schemaFault(db, expected); !fault.isEmpty())
        return fault;
    if (shape.recordTable.isEmpty())
        return QString();
    int rc = SQLITE_OK;
    Statement rows = prepared(db, "SELECT * FROM " + quotedName(shape.recordTable) + " LIMIT 2", &rc);
    check(rc, SQLITE_OK);
    QVariantMap row;
    int count = 0;
    QHash<QString, QString> named;  // folded -> as the schema writes it
    for (const TableDefinition& table : expected.tables)
        if (fold(table.name) == fold(shape.recordTable))
            for (const ColumnDefinition& column : table.columns)
                named.insert(fold(column.name), column.name);
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (++count > 1)
            continue;
        for (int i = 0; i < sqlite3_column_count(rows.get()); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(rows.get(), i));
            row.insert(named.value(fold(name), name), columnValue(rows.get(), i));
        }
    }
    check(rc, SQLITE_DONE);
    if (count == 0)
        return QStringLiteral("数据表 %1 没有记录").arg(shape.recordTable);
    if (count > 1)
        return QStringLiteral("数据表 %1 应只有一条记录，却有多条").arg(shape.recordTable);
    return shape.recordFault ? shape.recordFault(row) : QString();
}

// What a column of `kind` may hold, as an SQL condition on `column` that is true for anything
// else; empty for a kind that takes any value.
QByteArray foreignValue(Kind kind, const QByteArray& column) {
    const QByteArray type = "typeof(" + column + ")";
    switch (kind) {
    case Kind::Currency:
    case Kind::Integer: return type + " NOT IN ('integer', 'null')";
    case Kind::Bool: return "(" + type + " NOT IN ('integer', 'null') OR " + column + " NOT IN (0, 1))";
    case Kind::Date:
    case Kind::Text: return type + " NOT IN ('text', 'null')";
    case Kind::Real: return type + " NOT IN ('real', 'integer', 'null')";
    case Kind::Any:
    case Kind::Blob: break;
    }
    return QByteArray();
}

QString kindFault(Kind kind, const QString& table, const QString& column, sqlite3_stmt* st, int i) {
    if (kind == Kind::Currency)
        return QStringLiteral("数据表 %1 的金额列 %2 存有%3，金额只能是整数的万分之一元").arg(table, column, shownValue(st, i));
    QString wanted;
    switch (kind) {
    case Kind::Integer: wanted = QStringLiteral("整数"); break;
    case Kind::Bool: wanted = QStringLiteral("逻辑值 0 或 1"); break;
    case Kind::Date: wanted = QStringLiteral("日期文字"); break;
    case Kind::Text: wanted = QStringLiteral("文字"); break;
    default: wanted = QStringLiteral("数字"); break;
    }
    return QStringLiteral("数据表 %1 的列 %2 存有%3，该列只能存%4").arg(table, column, shownValue(st, i), wanted);
}

// The first value of any column that is not of the column's declared kind (a money column holding
// anything but whole ten-thousandths, text in a number, a number in a text); every row of every
// table is read.
QString kindsFault(sqlite3* db, const Expected& expected) {
    for (const TableDefinition& table : expected.tables) {
        std::vector<const ColumnDefinition*> checked;
        QList<QByteArray> names, conditions;
        for (const ColumnDefinition& column : table.columns) {
            const QByteArray condition = foreignValue(column.kind, quotedName(column.name));
            if (condition.isEmpty())
                continue;
            checked.push_back(&column);
            names.append(quotedName(column.name));
            conditions.append(condition);
        }
        if (checked.empty())
            continue;
        // Each column's condition comes back beside its value, so that the one condition names
        // the faulty column too.
        const QByteArray sql = "SELECT " + conditions.join(", ") + ", " + names.join(", ") + " FROM " +
                               quotedName(table.name) + " WHERE " + conditions.join(" OR ") + " LIMIT 1";
        int rc = SQLITE_OK;
        Statement st = prepared(db, sql, &rc);
        check(rc, SQLITE_OK);
        rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW) {
            check(rc, SQLITE_DONE);
            continue;
        }
        const int count = int(checked.size());
        for (int i = 0; i < count; ++i)
            if (sqlite3_column_int(st.get(), i) != 0)
                return kindFault(checked[i]->kind, table.name, checked[i]->name, st.get(), count + i);
    }
    return QString();
}

// exact_sum(x): the sum of whole numbers, exactly; Null once it leaves the 64-bit range or meets
// anything but a whole number, so that a sum beyond the range is told, not raised.
struct ExactSum {
    qint64 sum = 0;
    bool broken = false;

    // Adds a value of SQLite's storage class `type`; anything but an integer, or a sum beyond the
    // 64-bit range, breaks the sum for good.
    void add(int type, qint64 value) {
        if (!broken && (type != SQLITE_INTEGER || __builtin_add_overflow(sum, value, &sum)))
            broken = true;
    }
};

void exactSumStep(sqlite3_context* context, int, sqlite3_value** argv) {
    if (auto* s = static_cast<ExactSum*>(sqlite3_aggregate_context(context, sizeof(ExactSum))))
        s->add(sqlite3_value_type(argv[0]), sqlite3_value_int64(argv[0]));
}

void exactSumFinal(sqlite3_context* context) {
    auto* s = static_cast<ExactSum*>(sqlite3_aggregate_context(context, 0));
    if (!s)
        sqlite3_result_int64(context, 0);
    else if (s->broken)
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, s->sum);
}

void addExactSum(sqlite3* db) {
    if (sqlite3_create_function_v2(db, "exact_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                   exactSumStep, exactSumFinal, nullptr) != SQLITE_OK)
        throw ReadFailure{sqlite3_errcode(db)};
}

QVariantMap rowOf(sqlite3_stmt* st) {
    QVariantMap row;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        row.insert(QString::fromUtf8(sqlite3_column_name(st, i)), columnValue(st, i));
    return row;
}

// The first fault the rules find, rule by rule; each statement is read only as far as its first
// faulty row.
QString valuesFault(sqlite3* db, const std::vector<ValueRule>& rules) {
    if (rules.empty())
        return QString();
    addExactSum(db);
    for (const ValueRule& rule : rules) {
        int rc = SQLITE_OK;
        Statement st = prepared(db, rule.sql.toUtf8(), &rc);
        check(rc, SQLITE_OK);
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            if (QString fault = rule.fault(rowOf(st.get())); !fault.isEmpty())
                return fault;
        check(rc, SQLITE_DONE);
    }
    return QString();
}

// The rows of `sql` (key, part, two amounts) summed per key and part; see DerivedRule::summed.
std::vector<QVariantMap> summedRows(sqlite3* db, const QString& sql) {
    struct Sums {
        std::string key;
        qint64 part = 0;
        ExactSum a, b;
    };
    const auto add = [](ExactSum& s, sqlite3_stmt* st, int i) { s.add(sqlite3_column_type(st, i), sqlite3_column_int64(st, i)); };
    // Looked up by the statement's own text, so that a row costs no copy of its key.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<qint64, std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>>> at;
    std::vector<Sums> sums;
    int rc = SQLITE_OK;
    Statement st = prepared(db, sql.toUtf8(), &rc);
    check(rc, SQLITE_OK);
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const std::string_view key(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                                   size_t(sqlite3_column_bytes(st.get(), 0)));
        const qint64 part = sqlite3_column_int64(st.get(), 1);
        auto& inPart = at[part];
        auto it = inPart.find(key);
        if (it == inPart.end()) {
            it = inPart.emplace(std::string(key), sums.size()).first;
            sums.push_back({std::string(key), part, {}, {}});
        }
        add(sums[it->second].a, st.get(), 2);
        add(sums[it->second].b, st.get(), 3);
    }
    check(rc, SQLITE_DONE);
    QStringList names;
    for (int i = 0; i < 4; ++i)
        names << QString::fromUtf8(sqlite3_column_name(st.get(), i));
    std::vector<QVariantMap> rows;
    rows.reserve(sums.size());
    const auto value = [](const ExactSum& s) { return s.broken ? QVariant() : QVariant(s.sum); };
    for (const Sums& s : sums)
        rows.push_back({{names[0], QString::fromStdString(s.key)}, {names[1], s.part}, {names[2], value(s.a)},
                        {names[3], value(s.b)}});
    return rows;
}

QString derivedFault(sqlite3* db, const std::vector<DerivedRule>& rules) {
    if (!rules.empty())
        addExactSum(db);
    for (const DerivedRule& rule : rules) {
        std::vector<std::vector<QVariantMap>> results;
        for (const QString& sql : rule.sql) {
            int rc = SQLITE_OK;
            Statement st = prepared(db, sql.toUtf8(), &rc);
            check(rc, SQLITE_OK);
            std::vector<QVariantMap>& rows = results.emplace_back();
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
                rows.push_back(rowOf(st.get()));
            check(rc, SQLITE_DONE);
        }
        for (const QString& sql : rule.summed)
            results.push_back(summedRows(db, sql));
        if (QString fault = rule.fault(results); !fault.isEmpty())
            return fault;
    }
    return QString();
}

// The verdict on the shape of the open file `db`; with `wholeFile`, its money columns too.
FileCheck shapeCheck(sqlite3* db, const LedgerShape& shape, bool wholeFile) {
    const std::shared_ptr<const Expected> expected = expectedOf(shape.schema);
    if (!expected->error.isEmpty())
        return verdict(FileVerdict::Unreadable, QStringLiteral("程序的数据库结构不能建立：%1").arg(expected->error));
    try {
        if (QString fault = shapeFault(db, shape, *expected); !fault.isEmpty())
            return verdict(FileVerdict::WrongShape, fault);
        if (!wholeFile)
            return verdict(FileVerdict::Ledger, QString());
        // The file is sound; what is wrong lies in the values the books hold.
        QString fault = kindsFault(db, *expected);
        if (fault.isEmpty())
            fault = valuesFault(db, shape.valueRules);
        if (fault.isEmpty())
            fault = derivedFault(db, shape.derivedRules);
        if (!fault.isEmpty())
            return verdict(FileVerdict::ValueFault, fault);
    } catch (const ReadFailure& failure) {
        return readFailure(db, failure.rc);
    }
    return verdict(FileVerdict::Ledger, QString());
}

FileCheck checkOpen(sqlite3* db, const QString& password, const LedgerShape& shape) {
    QStringList problems;
    int rc = readRows(db, "PRAGMA integrity_check(20)", QString(), &problems);
    if (rc != SQLITE_DONE)
        return readFailure(db, rc);
    if (problems != QStringList{QStringLiteral("ok")})
        return verdict(FileVerdict::Damaged, kDamaged);

    QStringList format, stored;
    if (readRows(db, "SELECT value FROM qv_meta WHERE key = ?", QStringLiteral("format"), &format) != SQLITE_DONE ||
        format != QStringList{kLedgerFormat})
        return verdict(FileVerdict::Foreign, kForeign);
    rc = readRows(db, "SELECT value FROM qv_meta WHERE key = ?", QStringLiteral("password"), &stored);
    if (rc != SQLITE_DONE)
        return readFailure(db, rc);
    // A hash of a cost the program never writes is told as such, and never run.
    if (stored.size() == 1)
        if (const QString fault = secretHashFault(stored.first()); !fault.isEmpty())
            return verdict(FileVerdict::BadPassword, QStringLiteral("该文件的数据库密码不能核对：%1。").arg(fault));
    if (stored.size() != 1 || !verifySecret(password, stored.first()))
        return verdict(FileVerdict::BadPassword, QStringLiteral("该文件的数据库密码与本程序的不同。"));
    return shapeCheck(db, shape, true);
}

}  // namespace

FileCheck checkLedgerShape(Database db, const LedgerShape& shape) {
    const std::shared_ptr<DatabaseImpl>& d = DatabaseAccess::impl(db);
    if (!d || d->closed)
        return verdict(FileVerdict::Unreadable, QStringLiteral("帐套数据库已经关闭。"));
    return shapeCheck(d->db, shape, false);
}

FileCheck checkLedgerFile(Database db, const QString& password, const LedgerShape& shape) {
    const std::shared_ptr<DatabaseImpl>& d = DatabaseAccess::impl(db);
    if (!d || d->closed)
        return verdict(FileVerdict::Unreadable, QStringLiteral("帐套数据库已经关闭。"));
    return checkOpen(d->db, password, shape);
}

FileCheck checkLedgerFile(const QString& path, const QString& password, const LedgerShape& shape) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return verdict(FileVerdict::Missing, QStringLiteral("找不到文件 %1。").arg(path));
    if (!info.isFile())
        return verdict(FileVerdict::NotADatabase, QStringLiteral("%1 不是数据库文件。").arg(path));
    if (const QString problem = headerProblem(path); !problem.isEmpty())
        return verdict(FileVerdict::NotADatabase, problem);

    OwnConnection c;
    int rc = openReadOnly(c, path, false);
    QStringList probe;
    if (rc == SQLITE_OK)
        rc = readRows(c.db, "SELECT count(*) FROM sqlite_schema", QString(), &probe);
    if (isLockFailure(rc)) {
        probe.clear();
        rc = openReadOnly(c, path, true);
        if (rc == SQLITE_OK)
            rc = readRows(c.db, "SELECT count(*) FROM sqlite_schema", QString(), &probe);
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        return c.db ? readFailure(c.db, rc) : verdict(FileVerdict::Unreadable, sqliteCause(rc, QString::fromUtf8(sqlite3_errstr(rc))));
    return checkOpen(c.db, password, shape);
}

bool backupDatabase(Database db, const QString& target, const CopyProgressFunction& progress) {
    static const char* const src = "engine::backupDatabase";
    DatabaseImpl& d = liveDatabase(DatabaseAccess::impl(db), src);
    // Half a change is no image of the books.
    if (d.inTrans || !sqlite3_get_autocommit(d.db))
        fail(engine_error::TransactionError, src,
             QStringLiteral("帐套正在修改中，修改完成后才能复制。"));

    const QString what = QStringLiteral("不能写入文件“%1”").arg(target);
    OwnConnection out;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &out.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK)
        failSql(out.db, rc, src, what);
    // The target is a new file that nobody reads until it is whole; the caller syncs it.
    exec(out.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", src, what);

    const qint64 pageSize = pragmaValue(d.db, "PRAGMA page_size");
    if (progress && !progress(0, pragmaValue(d.db, "PRAGMA page_count") * pageSize))
        return false;

    sqlite3_backup* backup = sqlite3_backup_init(out.db, "main", d.db, "main");
    if (!backup)
        failSql(out.db, sqlite3_errcode(out.db), src, what);
    for (;;) {
        errno = 0;
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        const int cause = errno;
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            sqlite3_backup_finish(backup);
            QString text = what + QStringLiteral("（错误代码 %1）").arg(rc);
            if (cause != 0)
                text += QStringLiteral("：") + systemErrorText(cause);
            const int primary = rc & 0xff;
            fail(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? engine_error::NotADatabase
                                                                       : engine_error::IoError,
                 src, text);
        }
        const qint64 total = sqlite3_backup_pagecount(backup);
        const qint64 done = total - sqlite3_backup_remaining(backup);
        if (progress && !progress(done * pageSize, total * pageSize)) {
            sqlite3_backup_finish(backup);
            return false;
        }
        if (rc == SQLITE_DONE)
            break;
    }
    rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK)
        failSql(out.db, rc, src, what);
    if (sqlite3_close(out.db) != SQLITE_OK)
        failSql(out.db, sqlite3_errcode(out.db), src, what);
    out.db = nullptr;
    return true;
}

}  // namespace engine
