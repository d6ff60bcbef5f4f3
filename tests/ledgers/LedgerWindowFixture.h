#pragma once
// The books and frame the ledger window tests share: the supplied chart in a temporary program
// folder, the account set in its third period of 2024, the frame holding the child windows.
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "ledgers/LedgerWindows.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace ledger_tests {

using namespace testing_support;

inline void sql(const QString& statement, const QVariantList& params = {}) {
    withBooks([&](engine::Database db) { return db.execute(statement, params); });
}

inline Money yuan(const char* text) { return *Money::fromDecimalText(QString::fromLatin1(text)); }

// Sets period columns of one account, e.g. figures("101", {{"M02_Jfye", yuan("500")}}).
inline void figures(const QString& code, const QList<std::pair<QString, Money>>& columns) {
    for (const auto& [column, value] : columns)
        sql(QStringLiteral("update kmmx set %1 = ? where km_id = ?").arg(column), {value, code});
}

// A message as shown: its text and whether it carried the information icon.
struct Shown {
    QString text;
    forms::Icon icon;
    bool operator==(const Shown&) const = default;
};
inline void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.text.toStdString() << " (icon " << int(s.icon) << ")";
}

class LedgerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        sql("update Status set Year = '2024', Month = '3', StartMonth = '1', IniInfo = 1");
        modMain::SetAccountSet({2024, 3, 1, true, QString()});
        RegisterLedgerWindows();
        main = std::make_unique<frmMain>();
        modMain::gMainForm = main.get();
        main->show();
    }
    void TearDown() override {
        for (QWidget* w : WindowRegistry::AllExisting())
            delete w;
        main.reset();
        modMain::ReleaseDatabase();
        modMain::gMainForm = nullptr;
        modMain::SetAccountSet({});
        QApplication::processEvents();
    }

    QList<Shown> shown() const {
        QList<Shown> out;
        for (const forms::Message& m : recorder.messages)
            out << Shown{m.text, m.icon};
        return out;
    }
    // Lets queued work run and closed windows go.
    static void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    TempProgramFolder folder;
    MessageRecorder recorder;
    std::unique_ptr<frmMain> main;
};

}  // namespace ledger_tests
