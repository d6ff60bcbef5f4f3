/*
 * Pairs edits of a ledger file with the message the file check must give for each.
 * plantedSchemas() only builds callables; a file is read and changed when a test calls plant with
 * the path of its copy. An edit is either a fixed SQL script or starts from the table's stored
 * CREATE text, which is fetched, altered by text replacement and written back by one of two
 * routes. Both routes end in run(), and its success or failure is what plant returns.
 */
#pragma once
// Books edited outside the program with the sqlite3 tool: objects planted into their schema, or
// the schema's own objects changed, each of which makes the program's operations damage the books
// while they report success. With the first difference the file check names.
#include "tests/app/BooksFiles.h"

#include <QFile>
#include <QString>
#include <functional>
#include <utility>
#include <sqlite3.h>
#include <vector>

namespace testing_support {

struct PlantedSchema {
    const char* name;
    // False when the edit could not be made, so that a test can stop instead of checking an
    // unchanged file.
    std::function<bool(const QString& path)> plant;
    // UTF-8, and the whole detail text: the restore test compares it for equality after a fixed
    // heading, so wording changed in the check must change here too.
    const char* fault;
};

namespace planted {

inline bool run(const QString& path, const QString& sql) { return changeFile(path, sql.toUtf8().constData()); }

// Gives an empty string when the file does not open or no row has that name. The comparison is
// case-sensitive, so User must be spelled as it is stored.
inline QString createStatement(const QString& path, const QString& table) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QString sql;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE name = ?", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        // The length is in bytes of UTF-8, and SQLITE_TRANSIENT makes SQLite take its own copy of
        // them.
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    // Both calls accept null, so a failed open or prepare can come through here too.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sql;
}

using Replacements = std::vector<std::pair<const char*, const char*>>;

// The table's definition with each replacement made; empty when some text is not there.
inline QString changedDefinition(const QString& path, const QString& table, const Replacements& replacements) {
    QString create = createStatement(path, table);
    for (const auto& [from, to] : replacements) {
        // Without this test a definition worded differently would pass through unaltered, and the
        // case would plant nothing.
        if (!create.contains(QString::fromLatin1(from)))
            return QString();
        // Replaces every occurrence, and later pairs work on the result of earlier ones.
        create.replace(QString::fromLatin1(from), QString::fromLatin1(to));
    }
    return create;
}

// The table made anew as the tool does it (new table, rows copied, old one dropped, new one
// renamed), its definition changed.
inline std::function<bool(const QString&)> rebuilt(const char* table, Replacements replacements) {
    // Captures by value, since the callable outlives this call; table is copied as a pointer only,
    // so pass a literal.
    return [=](const QString& path) {
        const QString name = QString::fromLatin1(table);
        QString create = changedDefinition(path, name, replacements);
        if (create.isEmpty())
            return false;
        // Both tables exist during the copy, so "CREATE TABLE kmmx (" becomes "CREATE TABLE
        // kmmx_new (".
        create.replace(QStringLiteral("CREATE TABLE %1 ").arg(name), QStringLiteral("CREATE TABLE %1_new ").arg(name));
        // SELECT * copies by position, so replacements must keep the number and order of columns.
        // Dropping the old table also drops its indexes and triggers, which are not made again.
        return run(path, QStringLiteral("BEGIN; %2; INSERT INTO %1_new SELECT * FROM %1; DROP TABLE %1; "
                                        "ALTER TABLE %1_new RENAME TO %1; COMMIT;")
                             .arg(name, create));
    };
}

// The definition's text changed in place, as PRAGMA writable_schema lets the tool do.
inline std::function<bool(const QString&)> rewritten(const char* table, const char* from, const char* to) {
    // No row is rewritten: a changed default acts only on rows inserted later.
    return [=](const QString& path) {
        const QString name = QString::fromLatin1(table);
        QString create = changedDefinition(path, name, {{from, to}});
        if (create.isEmpty())
            return false;
        // The definition goes into an SQL literal, so DEFAULT ' ' is sent as DEFAULT '' '' and
        // stored as it was.
        create.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Passing both texts to one arg() call fills the markers in a single pass, so a percent
        // sign within the definition is not taken for a marker.
        return run(path, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '%1' WHERE name = '%2'; "
                                        "PRAGMA writable_schema = OFF;")
                             .arg(create, name));
    };
}

inline std::function<bool(const QString&)> sql(const char* text) {
    return [=](const QString& path) { return run(path, QString::fromUtf8(text)); };
}

}  // namespace planted

inline std::vector<PlantedSchema> plantedSchemas() {
    using namespace planted;
    // Some cases depend on details. raise(ignore) skips the row's update without an error. Moving
    // the table zzcx to rowid 1000 puts the trigger of that name ahead of it. Money is held in
    // ten-thousandths, so 1234560000 is 123,456 yuan. SQLite allows WITHOUT ROWID only with a
    // primary key, so removing the key of kmmx takes two replacements, while the case after it
    // removes WITHOUT ROWID alone. analyze creates sqlite_stat1, hence the extra table.
    return {
        {"posting and closing wipe the opening balances",
         sql("create trigger wipe_opening after update on kmmx begin update kmmx set M00_Jfye = 0, M00_Dfye = 0; end"),
         "多出触发器 wipe_opening"},
        {"posting deletes every voucher line",
         sql("create trigger drop_lines after update on jzpz begin delete from pzmx; end"), "多出触发器 drop_lines"},
        {"saving a voucher deletes the lines of the ones before",
         sql("create trigger drop_older after insert on jzpz begin delete from pzmx where pz_id < new.pz_id; end"),
         "多出触发器 drop_older"},
        {"building the general ledger deletes every voucher",
         sql("create trigger drop_vouchers after insert on zzcx begin delete from jzpz; delete from pzmx; end"),
         "多出触发器 drop_vouchers"},
        {"posting writes no figure",
         sql("create trigger keep_figures before update on kmmx begin select raise(ignore); end"),
         "多出触发器 keep_figures"},
        {"a trigger by the name of a table, listed before it",
         sql("create trigger zzcx after update on kmmx begin update kmmx set M00_Jfye = 0; end; "
             "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET rowid = 1000 WHERE type = 'table' AND name = 'zzcx'; "
             "PRAGMA writable_schema = OFF;"),
         "多出触发器 zzcx"},
        {"a view", sql("create view posted as select * from jzpz where pz_jz <> ' '"), "多出视图 posted"},
        {"new accounts start with 123,456 yuan",
         rewritten("kmmx", "M00_Jfye CURRENCY NOT NULL DEFAULT 0", "M00_Jfye CURRENCY NOT NULL DEFAULT 1234560000"),
         "数据表 kmmx 的列 M00_Jfye 的默认值与程序的不同"},
        {"an auditor's mark that may be Null", rewritten("jzpz", "pz_sh TEXT NOT NULL DEFAULT ' '", "pz_sh TEXT DEFAULT ' '"),
         "数据表 jzpz 的列 pz_sh 的非空约束与程序的不同"},
        {"a rule on account names",
         rewritten("kmmx", "km_name TEXT NOT NULL DEFAULT '',", "km_name TEXT NOT NULL DEFAULT '' CHECK (km_name <> 'x'),"),
         "数据表 kmmx 的定义与程序的不同"},
        {"the chart without its key", rebuilt("kmmx", {{"km_id TEXT NOT NULL PRIMARY KEY", "km_id TEXT NOT NULL"}, {") WITHOUT ROWID", ")"}}),
         "数据表 kmmx 缺少主键"},
        {"the chart kept by row number", rebuilt("kmmx", {{") WITHOUT ROWID", ")"}}),
         "数据表 kmmx 的存放方式与程序的不同：应按主键存放（WITHOUT ROWID）"},
        {"vouchers without their key", rebuilt("jzpz", {{"pz_id INTEGER PRIMARY KEY", "pz_id INTEGER"}}),
         "数据表 jzpz 缺少主键"},
        {"users without their key", rebuilt("User", {{"PersonID INTEGER PRIMARY KEY AUTOINCREMENT", "PersonID INTEGER"}}),
         "数据表 User 缺少主键"},
        {"the password table without its key", rebuilt("qv_meta", {{"key TEXT PRIMARY KEY", "key TEXT"}}),
         "数据表 qv_meta 缺少主键"},
        {"a voucher-line index missing", sql("drop index pzmx_voucher"), "缺少索引 pzmx_voucher"},
        {"a voucher-line index on other columns",
         sql("drop index pzmx_account; create index pzmx_account on pzmx (km_id, jf_je)"), "索引 pzmx_account 的定义与程序的不同"},
        {"an extra table", sql("create table junk (x)"), "多出数据表 junk"},
        {"an extra index", sql("create index kmmx_name on kmmx (km_name)"), "多出索引 kmmx_name"},
        {"an extra column", sql("alter table zyb add column note TEXT"), "数据表 zyb 多出列 note"},
        {"statistics for the query planner", sql("analyze"), "多出数据表 sqlite_stat1"},
    };
}

}  // namespace testing_support
