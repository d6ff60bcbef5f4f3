// The common summaries: read back in the order stored, rewritten whole, all or nothing.
#include "accounts/Summaries.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;
using Summaries::LoadSummaries;
using Summaries::SaveSummaries;

namespace {

// Goes round SaveSummaries so that a test can start from rows that function did not write, a null
// among them.
void storeRaw(engine::Database db, const QList<QVariant>& names) {
    for (const QVariant& name : names)
        db.execute("insert into zyb (zy_name) values (?)", {name});
}

}  // namespace

TEST(Summaries, LoadGivesTheOrderWrittenAndANullAsEmptyText) {
    Books books;
    EXPECT_EQ(LoadSummaries(books.db()), QStringList());
    // The spaces around the last entry must survive the reading: nothing is trimmed.
    storeRaw(books.db(), {"报销差旅费", "提取现金", QVariant(), " 发放工资 "});
    EXPECT_EQ(LoadSummaries(books.db()), (QStringList{"报销差旅费", "提取现金", "", " 发放工资 "}));
}

TEST(Summaries, SaveRewritesTheWholeTableInListOrder) {
    Books books;
    storeRaw(books.db(), {"old one", "old two", QVariant()});
    // Quotes, SQL text and wildcards must come back as plain text. The empty list has to stay
    // last, because the record count after the loop expects an empty table.
    const QStringList cases[] = {
        {"Office Supplies", "办公用品", "办公用品", ""},  // repeats and an empty entry stay
        {"O'Brien's \"trip\"; delete from zyb; --", "%_*"},
        {"only"},
        {},
    };
    for (const QStringList& list : cases) {
        SaveSummaries(books.db(), list);
        EXPECT_EQ(LoadSummaries(books.db()), list);
        // Would double the list if the old rows were not removed first.
        SaveSummaries(books.db(), list);  // a second save in a row leaves exactly the list
        EXPECT_EQ(LoadSummaries(books.db()), list);
    }
    EXPECT_EQ(books.db().openRecordset("select * from zyb").recordCount(), 0);
}

TEST(Summaries, AFailureAtAnyWriteOrTheCommitLeavesTheTableAsItWas) {
    const QStringList list{"Office Supplies", "办公用品", ""};
    int writes = 0;
    {
        Books books;
        storeRaw(books.db(), {"提取现金", "发放工资"});
        engine::FailurePlan plan;
        SaveSummaries(books.db(), list);
        writes = plan.writesSeen();
    }
    // One delete and three inserts for the list above.
    ASSERT_EQ(writes, 4);  // the delete and one insert per entry
    for (int n = 0; n <= writes; ++n) {
        SCOPED_TRACE(n == 0 ? std::string("commit") : "write " + std::to_string(n));
        Books books;
        // Contains a null because LoadSummaries shows null and empty text alike; only the query at
        // the end of the loop can tell that the null itself came back.
        storeRaw(books.db(), {"提取现金", QVariant(), "发放工资"});
        engine::FailurePlan plan;
        if (n == 0)
            plan.failCommit();
        else
            plan.failWrite(n);
        EXPECT_THROW(SaveSummaries(books.db(), list), NumberedError);
        EXPECT_TRUE(plan.fired());
        // The old rows return in their old order, even when the delete and some inserts had
        // already run.
        EXPECT_EQ(LoadSummaries(books.db()), (QStringList{"提取现金", "", "发放工资"}));
        auto nulls = books.db().openRecordset("select * from zyb where zy_name is null");
        EXPECT_EQ(nulls.recordCount(), 1);
    }
}

TEST(Summaries, AMissingTableIsAnError) {
    Books books;
    books.db().execute("drop table zyb");
    EXPECT_THROW(LoadSummaries(books.db()), NumberedError);
    // Saving must not create the table by itself.
    EXPECT_THROW(SaveSummaries(books.db(), {"x"}), NumberedError);
}
