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
