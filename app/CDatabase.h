#pragma once
// One connection to the ledger database, opened under the workgroup account.
// Held in the shared slot of modMain (gDatabase); see modMain::NewDatabase.
#include "platform/engine/Engine.h"

#include <QString>

class CDatabase {
public:
    static constexpr qint64 kOpenError = kObjectErrorBase + 1512;  // 0x800405E8

    // Points the engine at the workgroup file and opens the workspace. An unusable workgroup
    // file or account shows "程序不完整或安装错误！" and ends the program.
    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // The open database; a null handle (whose use raises an engine error) when none is open.
    engine::Database db() const { return db_; }
    // Stores the path and opens it.
    void setDbName(const QString& path);
    QString dbName() const { return dbName_; }
    // Opens dbName exclusively with the database password. Any failure raises kOpenError
    // ("CDatabase::dbOpen", "打开数据库出错。" and the engine's description of the
    // cause; for books that are no database of the program, also the copy of damaged books a
    // restore kept beside them, when one lies there); db keeps its previous value.
    void dbOpen();

private:
    engine::Workspace workspace_;
    engine::Database db_;
    QString dbName_;
};
