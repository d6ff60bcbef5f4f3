#pragma once
// Small books for the tests of the books' rules, built in a few lines on a temporary database:
//
//   Books books;                                   // year 2024, current and first period 1
//   books.account("101", "现金").account("10101", "人民币").account("201", "借入款项")
//        .opening("10101", 500_yuan)               // debit balance at the opening of the year
//        .voucher(1, "2024-01-05", {{"10101", 100_yuan, {}, "收款"}, {"201", {}, 100_yuan}});
//   engine::Database db = books.db();
//
// The builder writes rows as they are given; it applies none of the rules it helps to test
// (a voucher marked posted gets no figures unless the test writes them).
#include "accounts/PeriodFigures.h"
#include "platform/engine/Engine.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

inline Money operator""_yuan(unsigned long long units) { return Money::fromUnits(qint64(units)); }
inline Money operator""_yuan(long double amount) { return Money::fromDouble(double(amount)); }

class Books {
public:
    static constexpr const char* kMaker = "许慧敏";
    static constexpr const char* kAuditor = "邓立新";
    static constexpr const char* kAdministrator = "何文涛";

    enum class State { Entered, Audited, Posted };
    struct Line {
        QString code;
        Money debit{};
        Money credit{};
        QString summary{};
    };

    // Empty books (the eight tables, the status row of an enabled account set) for the year,
    // with `month` as the current period and `startMonth` (default: `month`) as the first.
    explicit Books(int year = 2024, int month = 1, int startMonth = 0);
    ~Books();
    Books(const Books&) = delete;
    Books& operator=(const Books&) = delete;

    engine::Database db() const { return db_; }
    QString path() const;
    int year() const { return year_; }

    // A detail account; its parent (which must exist) becomes a summary account.
    Books& account(const QString& code, const QString& name = QString());
    // The balance at the opening of the year, added to the account and every ancestor. With a
    // first period after January it is also the balance at the end of the period before it.
    Books& opening(const QString& code, Money debit, Money credit = Money());
    // Sets the six figures of one period of one account, and nothing else.
    Books& figures(const QString& code, int period, const PeriodFigures& figures);
    // A voucher with its lines, made by kMaker; audited by kAuditor, posted by kAdministrator.
    Books& voucher(int id, const QDate& date, std::initializer_list<Line> lines, State state = State::Entered);
    Books& voucher(int id, const char* isoDate, std::initializer_list<Line> lines, State state = State::Entered) {
        return voucher(id, QDate::fromString(QString::fromLatin1(isoDate), Qt::ISODate), lines, state);
    }

    // Closes the connection (a test may then look at the file) and opens it again.
    void close();
    void reopen();

private:
    QTemporaryDir dir_;
    engine::Database db_;
    int year_;
    int startMonth_;
};

// The rows of a statement, each row's fields as text joined by "|".
std::vector<std::string> rowsOf(engine::Database db, const QString& sql, const QVariantList& params = {});
// Every row of the tables, each table's rows after its name: a picture of the books to compare
// before and after an operation.
std::vector<std::string> tablesOf(engine::Database db, std::initializer_list<const char*> tables);

}  // namespace testing_support
