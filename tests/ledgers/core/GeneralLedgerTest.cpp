// The general ledger: which accounts it lists, the three rows of each, the direction words, the
// refusals and whole-or-nothing rewrites of its work table.
#include "ledgers/Ledgers.h"
#include "platform/engine/FailureInjection.h"

#include "tests/ledgers/core/LedgerRows.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace ledgers;
using ledger_tests::tableRows;

namespace {

using Rows = std::vector<GeneralLedgerRow>;

LedgerContext at(int current, int first = 1) { return {2024, current, first}; }

// The codes of the rows, each once per account.
QStringList listedCodes(engine::Database db) {
    QStringList out;
    for (const GeneralLedgerRow& r : ReadGeneralLedger(db))
        if (r.summary == kOpeningRow)
            out << r.code;
    return out;
}

const GeneralLedgerRow& periodRow(const Rows& rows, const QString& code) {
    for (const GeneralLedgerRow& r : rows)
        if (r.code == code && r.summary == kPeriodRow)
            return r;
    throw std::logic_error("no period row");
}

}  // namespace

TEST(DirectionWords, FromAPairAndFromARunningBalance) {
    struct Case {
        Money debit, credit;
        Direction expected;
    };
    const Case pairs[] = {
        {600_yuan, {}, {kDebitWord, 600_yuan}},
        {{}, 80_yuan, {kCreditWord, 80_yuan}},
        {30_yuan, 80_yuan, {kDebitWord, 30_yuan}},  // a debit balance wins
        {{}, {}, {kEvenWord, {}}},
        {Money::fromRaw(1), {}, {kDebitWord, Money::fromRaw(1)}},
    };
    for (const Case& c : pairs)
        EXPECT_EQ(DirectionOfPair(c.debit, c.credit), c.expected) << c.debit.toPlainText().toStdString();

    const std::pair<Money, Direction> balances[] = {
        {12.5_yuan, {kDebitWord, 12.5_yuan}},
        {-12.5_yuan, {kCreditWord, 12.5_yuan}},
        {{}, {kEvenWord, {}}},
    };
    for (const auto& [balance, expected] : balances)
        EXPECT_EQ(DirectionOfBalance(balance), expected) << balance.toPlainText().toStdString();
}

TEST(GeneralLedger, CodeWithinLevel) {
    struct Case {
        const char* code;
        int level;
        bool within;
    };
    const Case cases[] = {
        {"101", 1, true},       {"10101", 1, false},      {"10101", 2, true},       {"1010101", 2, false},
        {"101  ", 1, true},     {"1010101010101", 6, true}, {"1010101010101", 5, false}, {"10101010101", 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeWithinLevel(QString::fromLatin1(c.code), c.level), c.within) << c.code << " level " << c.level;
}

TEST(GeneralLedger, ThreeRowsPerAccountInCodeOrder) {
    Books books;
    books.account("201", "借入款项").account("101", "现金");
    books.figures("101", 0, {{}, {}, {}, {}, 500_yuan, {}})
        .figures("101", 1, {120_yuan, 20_yuan, 120_yuan, 20_yuan, 600_yuan, {}})
        .figures("201", 1, {{}, 7.25_yuan, {}, 7.25_yuan, {}, 7.25_yuan});
    ASSERT_EQ(BuildGeneralLedger(books.db(), at(1), 1, 1), LedgerResult::Built);

    const QString cash = QStringLiteral("现金"), loans = QStringLiteral("借入款项");
    const Rows expected = {
        {"101", cash, kOpeningRow, {}, {}, kDebitWord, 500_yuan},
        {"101", cash, kPeriodRow, 120_yuan, 20_yuan, kDebitWord, 600_yuan},
        {"101", cash, kYearRow, 120_yuan, 20_yuan, {}, {}},
        {"201", loans, kOpeningRow, {}, {}, kEvenWord, {}},
        {"201", loans, kPeriodRow, {}, 7.25_yuan, kCreditWord, 7.25_yuan},
        {"201", loans, kYearRow, {}, 7.25_yuan, {}, {}},
    };
    EXPECT_EQ(ReadGeneralLedger(books.db()), expected);
}

TEST(GeneralLedger, OpeningIsTheBalanceOfThePeriodBefore) {
    Books books(2024, 3, 1);
    books.account("101", "现金");
    books.figures("101", 0, {{}, {}, {}, {}, 500_yuan, {}})
        .figures("101", 1, {{}, {}, {}, {}, 1_yuan, {}})
        .figures("101", 2, {{}, {}, {}, {}, {}, 70_yuan})
        .figures("101", 3, {{}, {}, {}, {}, 2_yuan, {}});
    const std::pair<int, Direction> cases[] = {
        {1, {kDebitWord, 500_yuan}},   // period 00, the opening of the year
        {2, {kDebitWord, 1_yuan}},
        {3, {kCreditWord, 70_yuan}},
    };
    for (const auto& [period, opening] : cases) {
        ASSERT_EQ(BuildGeneralLedger(books.db(), at(3), period, 1), LedgerResult::Built);
        const Rows rows = ReadGeneralLedger(books.db());
        ASSERT_EQ(rows.size(), 3u) << period;
        EXPECT_EQ((Direction{rows[0].direction, rows[0].balance}), opening) << "period " << period;
    }
}

TEST(GeneralLedger, ClosingPairGivesTheDirectionOfThePeriodRow) {
    struct Case {
        Money debit, credit;
        Direction expected;
    };
    const Case cases[] = {
        {600_yuan, {}, {kDebitWord, 600_yuan}},
        {{}, 80_yuan, {kCreditWord, 80_yuan}},
        {30_yuan, 80_yuan, {kDebitWord, 30_yuan}},
        {{}, {}, {kEvenWord, {}}},
    };
    Books books;
    books.account("101");
    for (const Case& c : cases) {
        books.figures("101", 1, {10_yuan, 10_yuan, 10_yuan, 10_yuan, c.debit, c.credit});
        ASSERT_EQ(BuildGeneralLedger(books.db(), at(1), 1, 1), LedgerResult::Built);
        const GeneralLedgerRow& row = periodRow(ReadGeneralLedger(books.db()), QStringLiteral("101"));
        EXPECT_EQ((Direction{row.direction, row.balance}), c.expected) << c.debit.toPlainText().toStdString() << "/"
                                                                       << c.credit.toPlainText().toStdString();
    }
}

TEST(GeneralLedger, LevelLimitsTheCodesListed) {
    Books books;
    books.account("101").account("10101").account("1010101").account("102").account("201").account("20101");
    books.opening("1010101", 5_yuan).opening("20101", {}, 5_yuan);  // 102 stays all zero
    const std::pair<int, QStringList> cases[] = {
        {1, {"101", "201"}},
        {2, {"101", "10101", "201", "20101"}},
        {3, {"101", "10101", "1010101", "201", "20101"}},
        {6, {"101", "10101", "1010101", "201", "20101"}},
    };
    for (const auto& [level, codes] : cases) {
        ASSERT_EQ(BuildGeneralLedger(books.db(), at(1), 1, level), LedgerResult::Built);
        EXPECT_EQ(listedCodes(books.db()), codes) << "level " << level;
    }
}

TEST(GeneralLedger, AnyOfTheEightFiguresListsTheAccount) {
    // 0, 1: the opening pair (period 00); 2..7: the six figures of period 1.
    Books books;
    books.account("101");
    for (int figure = -1; figure < 8; ++figure) {
        PeriodFigures opening, current;
        Money* figures[] = {&opening.jfye, &opening.dfye, &current.jffs, &current.dffs,
                          &current.jflj, &current.dflj, &current.jfye, &current.dfye};
        if (figure >= 0)
            *figures[figure] = Money::fromRaw(1);
        books.figures("101", 0, opening).figures("101", 1, current);
        ASSERT_EQ(BuildGeneralLedger(books.db(), at(1), 1, 6), LedgerResult::Built);
        EXPECT_EQ(listedCodes(books.db()), figure < 0 ? QStringList() : QStringList{"101"}) << "figure " << figure;
    }
}

TEST(GeneralLedger, FirstPeriodAfterJanuaryOpensWithTheEnteredBalance) {
    Books books(2024, 4, 4);
    books.account("101").account("201");
    books.opening("101", 300_yuan).opening("201", {}, 300_yuan);
    ASSERT_EQ(BuildGeneralLedger(books.db(), at(4, 4), 4, 1), LedgerResult::Built);
    const Rows rows = ReadGeneralLedger(books.db());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ((Direction{rows[0].direction, rows[0].balance}), (Direction{kDebitWord, 300_yuan}));
    EXPECT_EQ((Direction{rows[3].direction, rows[3].balance}), (Direction{kCreditWord, 300_yuan}));
}

TEST(GeneralLedger, RefusalsWriteNothing) {
    struct Case {
        int current, first, period;
        LedgerResult expected;
    };
    const Case cases[] = {
        {3, 1, 4, LedgerResult::NotYetClosed},
        {5, 3, 2, LedgerResult::BeforeStart},
        {5, 3, 3, LedgerResult::Built},
        {5, 3, 5, LedgerResult::Built},
    };
    for (const Case& c : cases) {
        Books books(2024, c.current, c.first);
        books.account("101").account("201").opening("101", 9_yuan).opening("201", {}, 9_yuan);
        ASSERT_EQ(BuildGeneralLedger(books.db(), at(c.current, c.first), c.first, 1), LedgerResult::Built);
        books.db().execute(QStringLiteral("delete from zzcx where km_id = '201'"));
        const auto before = tableRows(books.db(), "zzcx");
        EXPECT_EQ(BuildGeneralLedger(books.db(), at(c.current, c.first), c.period, 1), c.expected) << c.period;
        if (c.expected == LedgerResult::Built)
            EXPECT_NE(tableRows(books.db(), "zzcx"), before) << c.period;
        else
            EXPECT_EQ(tableRows(books.db(), "zzcx"), before) << c.period;
    }
    EXPECT_EQ(MessageOf(LedgerResult::NotYetClosed), QStringLiteral("本会计期间尚未做结帐处理！"));
    EXPECT_EQ(MessageOf(LedgerResult::BeforeStart), QStringLiteral("不能查询启用之前会计期间的数据！"));
    EXPECT_TRUE(MessageOf(LedgerResult::Built).isEmpty());
}

TEST(GeneralLedger, FailurePartWayLeavesThePreviousRows) {
    Books books;
    books.account("101").account("10101").account("201");
    books.opening("10101", 40_yuan).opening("201", {}, 40_yuan);
    int writes = 0;
    {
        engine::FailurePlan plan;
        BuildGeneralLedger(books.db(), at(1), 1, 6);
        writes = plan.writesSeen();
    }
    ASSERT_EQ(writes, 1 + 3);  // emptying the table, then one write per account
    ASSERT_EQ(BuildGeneralLedger(books.db(), at(1), 1, 1), LedgerResult::Built);
    const auto before = tableRows(books.db(), "zzcx");
    for (int n = 0; n <= writes; ++n) {
        engine::FailurePlan plan;
        if (n == 0)
            plan.failCommit();
        else
            plan.failWrite(n);
        EXPECT_THROW(BuildGeneralLedger(books.db(), at(1), 1, 6), NumberedError) << n;
        EXPECT_TRUE(plan.fired()) << n;
        EXPECT_FALSE(books.db().inTransaction()) << n;
        EXPECT_EQ(tableRows(books.db(), "zzcx"), before) << n;
    }
}

TEST(GeneralLedger, TenThousandAccounts) {
    Books books;
    {
        engine::Transaction t(books.db());
        for (int i = 0; i < 10000; ++i)
            books.db().execute(QStringLiteral("insert into kmmx (km_id, km_name, km_mx, M00_Jfye) values (?, ?, ?, ?)"),
                               {QString::number(10000 + i), QStringLiteral("科目"), true, Money::fromUnits(i + 1)});
        t.commit();
    }
    ASSERT_EQ(BuildGeneralLedger(books.db(), at(1), 1, 2), LedgerResult::Built);
    const Rows rows = ReadGeneralLedger(books.db());
    ASSERT_EQ(rows.size(), 30000u);
    EXPECT_EQ(rows[29997].code, QStringLiteral("19999"));
    EXPECT_EQ(rows[29997].balance, Money::fromUnits(10000));
}
