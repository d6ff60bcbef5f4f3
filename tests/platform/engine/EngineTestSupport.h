#pragma once
// Helpers of the engine tests: a fresh copy of the fixture books, opened, and error capture.
#include "app/InstallationSettings.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <functional>
#include <ostream>

// Readable failure messages for texts and amounts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.toPlainText().toStdString(); }

namespace engine_test {

// The number of the NumberedError that `action` raises, or 0 when it raises none.
inline qint64 errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NumberedError& e) {
        return e.number();
    }
    return 0;
}

inline QString connectFor(const QString& folder) {
    return QStringLiteral(";PWD=") + InstallationSettings::load(folder).databasePassword;
}

// A temporary copy of the fixture books with its ledger database open.
struct Books {
    testing_support::TempProgramFolder folder;
    engine::Database db = open();

    engine::Database open() const {
        return engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false,
                                                                 connectFor(folder.path()));
    }
    // One column of every row of a statement, as text.
    QStringList column(const QString& sql, const QString& field, const QVariantList& params = {}) {
        QStringList out;
        engine::Recordset rs = db.openRecordset(sql, params);
        for (; !rs.eof(); rs.moveNext())
            out << rs.text(field);
        rs.close();
        return out;
    }
};

}  // namespace engine_test
