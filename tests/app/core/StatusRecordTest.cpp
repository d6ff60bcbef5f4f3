#include "app/AccountSet.h"
#include "app/Cinformation.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;

// A flag written by another program as text or as a number other than 0 and 1 is not a yes:
// the account set must not count as enabled because of it.
TEST(StatusRecord, AFlagThatIsNotTrueOrFalseNeverEnablesTheAccountSet) {
    for (const char* stored : {"'yes'", "'True'", "2", "-1", "0.5"}) {
        Books books;
        books.db().execute(QStringLiteral("update Status set IniInfo = %1").arg(QString::fromLatin1(stored)));
        Cinformation status(books.db());
        EXPECT_FALSE(status.IniInfo()) << stored;
        EXPECT_EQ(status.Year(), "2024") << stored;
    }
    Books books;
    EXPECT_TRUE(Cinformation(books.db()).IniInfo());
}

// The status texts as one typed record: what an enabled set must hold, and what a set that is not
// yet enabled may hold.
TEST(AccountSetRecord, RangesOfAnEnabledSetAndTheFormsOfOneNotYetEnabled) {
    const struct {
        const char* year;
        const char* period;
        const char* first;
        bool enabled;
        AccountSetFault fault;
        AccountSet set;
    } cases[] = {
        {"2024", "3", "1", true, AccountSetFault::None, {2024, 3, 1, true, "U"}},
        {" 2024 ", " 12", "12 ", true, AccountSetFault::None, {2024, 12, 12, true, "U"}},
        {"2024", "-1", "1", true, AccountSetFault::BadPeriod, {2024, 0, 1, true, "U"}},
        {"2024", "0", "1", true, AccountSetFault::BadPeriod, {2024, 0, 1, true, "U"}},
        {"2024", "13", "1", true, AccountSetFault::BadPeriod, {2024, 0, 1, true, "U"}},
        {"2024", "3.5", "1", true, AccountSetFault::BadPeriod, {2024, 0, 1, true, "U"}},
        {"2024", "3", "0", true, AccountSetFault::BadFirstPeriod, {2024, 3, 0, true, "U"}},
        {"2024", "3", "4", true, AccountSetFault::PeriodBeforeFirst, {2024, 3, 4, true, "U"}},
        {"24", "3", "1", true, AccountSetFault::BadYear, {0, 3, 1, true, "U"}},
        {"20245", "3", "1", true, AccountSetFault::BadYear, {0, 3, 1, true, "U"}},
        {"", "", "", true, AccountSetFault::BadYear, {0, 0, 0, true, "U"}},
        // The wizard's years only; ASCII blanks around a number are read past, no other blank is.
        {"9999", "12", "1", true, AccountSetFault::BadYear, {0, 12, 1, true, "U"}},
        {"1979", "3", "1", true, AccountSetFault::BadYear, {0, 3, 1, true, "U"}},
        {"\t2100\r\n", "\v3\f", "1", true, AccountSetFault::None, {2100, 3, 1, true, "U"}},
        {"2024", "\u30003", "1", true, AccountSetFault::BadPeriod, {2024, 0, 1, true, "U"}},
        {"2024", "3", "\u00a01", true, AccountSetFault::BadFirstPeriod, {2024, 3, 0, true, "U"}},
        // The supplied set, and one whose wizard stored its first step, are valid before enabling.
        {"", "", "", false, AccountSetFault::None, {0, 0, 0, false, "U"}},
        {"2024", "5", "5", false, AccountSetFault::None, {2024, 5, 5, false, "U"}},
        {"x", "-1", "99", false, AccountSetFault::None, {0, 0, 0, false, "U"}},
    };
    for (const auto& c : cases) {
        const AccountSetRead read =
            AccountSetOf(QString::fromUtf8(c.year), QString::fromUtf8(c.period), QString::fromUtf8(c.first),
                         c.enabled, QStringLiteral("U"));
        EXPECT_EQ(read.fault, c.fault) << c.year << "/" << c.period << "/" << c.first;
        EXPECT_EQ(read.set, c.set) << c.year << "/" << c.period << "/" << c.first;
    }
}

TEST(AccountSetRecord, ReadFromTheBooksNeedsExactlyOneStatusRow) {
    Books books(2024, 3, 1);
    EXPECT_EQ(ReadAccountSet(books.db()).set.period, 3);
    EXPECT_TRUE(ReadAccountSet(books.db()).ok());
    books.db().execute(QStringLiteral("insert into Status select * from Status"));
    EXPECT_EQ(ReadAccountSet(books.db()).fault, AccountSetFault::SeveralStatusRows);
    books.db().execute(QStringLiteral("delete from Status"));
    EXPECT_EQ(ReadAccountSet(books.db()).fault, AccountSetFault::NoStatusRow);
    EXPECT_FALSE(MessageOf(AccountSetFault::NoStatusRow).isEmpty());
}
