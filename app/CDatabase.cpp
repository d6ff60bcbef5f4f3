#include "app/CDatabase.h"

#include "app/InstallationSettings.h"
#include "app/modMain.h"
#include "platform/engine/Files.h"
#include "platform/forms/MessageBox.h"

CDatabase::CDatabase() {
    try {
        const auto settings = InstallationSettings::load(modMain::ProgramFolder());
        engine::DBEngine::setSystemDB(modMain::ProgramFile("system.mdw"));
        workspace_ = engine::DBEngine::createWorkspace(QString(), settings.workgroupUser,
                                                       settings.workgroupPassword);
    } catch (const NumberedError&) {
        forms::msgBox(QStringLiteral("程序不完整或安装错误！"), forms::Icon::Information);
        modMain::EndNow();
    }
}

CDatabase::~CDatabase() {
    if (!db_.isNull())
        db_.close();
}

void CDatabase::setDbName(const QString& path) {
    dbName_ = path;
    dbOpen();
}

void CDatabase::dbOpen() {
    try {
        const auto settings = InstallationSettings::load(modMain::ProgramFolder());
        db_ = workspace_.openDatabase(dbName_, true, false,
                                      QStringLiteral(";PWD=") + settings.databasePassword);
    } catch (const NumberedError& e) {
        // One number for every cause; the engine's text says which (a damaged or foreign file,
        // the wrong password, books held by another program).
        QString description = QStringLiteral("打开数据库出错。") + e.description();
        // Books a restore did not finish may be left empty or unreadable, their bytes kept beside.
        if (e.number() == engine_error::NotADatabase)
            if (const QString kept = engine::keptDamagedCopy(dbName_); !kept.isEmpty())
                description += QStringLiteral("\n帐套文件旁边有恢复前原样另存的帐套文件：\n%1\n"
                                              "其中的数据可以用数据修复工具找回。")
                                   .arg(kept);
        throw NumberedError(kOpenError, QStringLiteral("CDatabase::dbOpen"), description);
    }
}
