#pragma once
// The books of the benchmarks on a chart of 5,000 accounts: 50 three-digit accounts, 9 five-digit
// accounts under each and 10 seven-digit detail accounts under each of those, at period 6 of 2024,
// every account with May's balance and June's turnover, year-to-date turnover and balance.
#include "app/SqlScripts.h"
#include "platform/engine/Engine.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

namespace chartbooks {

constexpr int kTop = 50;     // 3-digit accounts
constexpr int kSecond = 9;   // 5-digit accounts under each
constexpr int kThird = 10;   // 7-digit detail accounts under each of those: 5,000 in all

class ChartBooks {
    QTemporaryDir dir_;  // outlives the connection
    QRandomGenerator random_{7};

public:
    engine::Database db;

    ChartBooks() {
        engine::setHashCost(engine::HashCost::Minimum);
        db = engine::createDatabase(dir_.filePath(QStringLiteral("samples.mdb")), QStringLiteral("bench"));
        RunSqlScripts(db, {ReadSqlScript(QStringLiteral(QV_SCHEMA))});
        engine::Transaction t(db);
        db.execute(QStringLiteral("insert into Status (Year, Month, StartMonth, Company, HyName, IniInfo, IsHsxm, "
                                  "IsHssl, IsCompany) values ('2024', '6', '1', '基准测试单位', '', 1, 0, 0, 0)"));
        auto add = [&](const QString& code, bool detail) {
            db.execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx, M05_Jfye, M06_Jffs, M06_Dffs, "
                                      "M06_Jflj, M06_Dflj, M06_Jfye) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {code, QStringLiteral("科目") + code, detail, amount(), amount(), amount(), amount(), amount(),
                        amount()});
        };
        for (int a = 0; a < kTop; ++a) {
            const QString top = QString::number(100 + a);
            add(top, false);
            for (int b = 1; b <= kSecond; ++b) {
                const QString second = top + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
                add(second, false);
                for (int c = 1; c <= kThird; ++c)
                    add(second + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')), true);
            }
        }
        t.commit();
    }

    // The next amount of the books' seeded sequence: up to 10,000.00.
    Money amount() { return Money::fromRaw(qint64(random_.bounded(100000000))); }
};

}  // namespace chartbooks
