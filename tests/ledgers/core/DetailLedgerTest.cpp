// The detail ledger: the lines it lists and their order, the running balance, the rows it writes
// itself, the refusals and whole-or-nothing rewrites of its work table.
#include "ledgers/Ledgers.h"
#include "platform/engine/FailureInjection.h"
#include "vouchers/Periods.h"

#include "app/modFunction.h"
#include "tests/ledgers/core/LedgerRows.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace ledgers;
using ledger_tests::tableRows;

namespace {

using Rows = std::vector<DetailLedgerRow>;
using State = Books::State;

LedgerContext at(int current, int first = 1) { return {2024, current, first}; }

DetailQuery query(int period, const char* code, bool includeUnposted = false) {
    return {period, QString::fromLatin1(code), includeUnposted};
}

Rows built(engine::Database db, const LedgerContext& ctx, const DetailQuery& q) {
    const LedgerResult r = BuildDetailLedger(db, ctx, q);
    EXPECT_EQ(r, LedgerResult::Built) << q.code.toStdString() << " period " << q.period;
    return r == LedgerResult::Built ? ReadDetailLedger(db) : Rows();
}

// "id summary" of the voucher lines listed.
QStringList lineIds(const Rows& rows) {
    QStringList out;
    for (const DetailLedgerRow& r : rows)
        if (r.voucher != 0)
            out << QString::number(r.voucher) + u' ' + r.summary;
    return out;
}

Direction directionOf(const DetailLedgerRow& r) { return {r.direction, r.balance}; }

Books& chart(Books& books) {
    return books.account("101", "现金").account("10101", "人民币").account("102", "银行存款").account("201", "借入款项");
}

}  // namespace

TEST(DetailLedger, RunningBalanceFromACreditOpening) {
    Books books;
    chart(books).opening("201", {}, 100_yuan).figures("201", 1, {100_yuan, 30_yuan, 150_yuan, 60_yuan, {}, 30_yuan});
    books.voucher(1, "2024-01-05", {{"201", 100_yuan, {}, "还款"}, {"102", {}, 100_yuan}}, State::Posted)
        .voucher(2, "2024-01-06", {{"102", 30_yuan}, {"201", {}, 30_yuan, "借款"}}, State::Posted);

    const Rows expected = {
        {{}, 0, kOpeningRow, {}, {}, kCreditWord, 100_yuan},
        {QDate(2024, 1, 5), 1, QStringLiteral("还款"), 100_yuan, {}, kEvenWord, {}},
        {QDate(2024, 1, 6), 2, QStringLiteral("借款"), {}, 30_yuan, kCreditWord, 30_yuan},
        {{}, 0, kTotalRow, 100_yuan, 30_yuan, {}, {}},
        {{}, 0, kYearRow, 150_yuan, 60_yuan, {}, {}},
    };
    EXPECT_EQ(built(books.db(), at(1), query(1, "  201 ")), expected);
}

TEST(DetailLedger, EveryVoucherLineMovesTheBalanceWhateverItsSummary) {
    Books books;
    chart(books).opening("10101", 10_yuan);
    books.voucher(1, "2024-01-05", {{"10101", 50_yuan, {}, "---本期发生---"}, {"201", {}, 50_yuan}}, State::Posted)
        .voucher(2, "2024-01-06", {{"10101", {}, 20_yuan, "---本期合计---"}, {"201", 20_yuan}}, State::Posted);
    const Rows rows = built(books.db(), at(1), query(1, "10101"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(directionOf(rows[1]), (Direction{kDebitWord, 60_yuan}));
    EXPECT_EQ(directionOf(rows[2]), (Direction{kDebitWord, 40_yuan}));
    for (size_t i : {3u, 4u})
        EXPECT_EQ(directionOf(rows[i]), (Direction{QString(), Money()})) << i;
}

TEST(DetailLedger, LinesOfTheMonthOfTheYearInVoucherOrder) {
    Books books(2024, 2, 1);
    chart(books);
    // Voucher 3 is dated later than 5 but comes first; 5 holds two lines of the account.
    books.voucher(5, "2024-02-03", {{"10101", 10_yuan, {}, "a"}, {"201", {}, 10_yuan}, {"10101", 1_yuan, {}, "a2"}},
                  State::Posted)
        .voucher(3, "2024-02-20", {{"10101", {}, 4_yuan, "b"}, {"201", 4_yuan}}, State::Posted)
        .voucher(4, "2024-02-10", {{"10101", 7_yuan, {}, "c"}}, State::Audited)
        .voucher(6, "2023-02-10", {{"10101", 100_yuan, {}, "another year"}}, State::Posted)
        .voucher(7, "2024-01-31", {{"10101", 100_yuan, {}, "January"}}, State::Posted)
        .voucher(8, "2024-03-01", {{"10101", 100_yuan, {}, "March"}}, State::Posted)
        .voucher(9, "2024-02-29", {{"10101", 2_yuan, {}, "e"}}, State::Posted)
        .voucher(10, "2024-02-11", {{"10101", 3_yuan, {}, "f"}}, State::Entered)
        .voucher(11, "2024-02-12", {{"102", 3_yuan, {}, "other account"}}, State::Posted);

    const std::pair<bool, QStringList> cases[] = {
        {false, {"3 b", "5 a", "5 a2", "9 e"}},
        {true, {"3 b", "4 c", "5 a", "5 a2", "9 e", "10 f"}},
    };
    for (const auto& [includeUnposted, ids] : cases)
        EXPECT_EQ(lineIds(built(books.db(), at(2), query(2, "10101", includeUnposted))), ids) << includeUnposted;
}

TEST(DetailLedger, LastBalanceOfPostedLinesIsTheClosingBalance) {
    Books books;
    chart(books).opening("10101", 500_yuan).opening("201", {}, 500_yuan);
    // Storing the opening balances carries them into the first period, where posting adds to them.
    books.db().execute(QStringLiteral("update kmmx set M01_Jfye = M00_Jfye, M01_Dfye = M00_Dfye"));
    books.voucher(1, "2024-01-03", {{"10101", {}, 700_yuan}, {"102", 700_yuan}}, State::Audited)
        .voucher(2, "2024-01-09", {{"10101", 80.5_yuan}, {"201", {}, 80.5_yuan}}, State::Audited)
        .voucher(3, "2024-01-20", {{"102", 40_yuan}, {"10101", {}, 40_yuan}, {"10101", 1000_yuan}, {"201", {}, 1000_yuan}},
                 State::Audited);
    ASSERT_EQ(vouchers::Post(books.db(), {2024, 1, 1, QStringLiteral("何文涛"), QString()}), vouchers::PostResult::Posted);
    books.voucher(4, "2024-01-25", {{"10101", 5_yuan}, {"201", {}, 5_yuan}});  // entered after posting

    ASSERT_EQ(BuildGeneralLedger(books.db(), at(1), 1, 2), LedgerResult::Built);
    Direction closing;
    for (const GeneralLedgerRow& r : ReadGeneralLedger(books.db()))
        if (r.code == QStringLiteral("10101") && r.summary == kPeriodRow)
            closing = {r.direction, r.balance};
    ASSERT_EQ(closing, (Direction{kDebitWord, 840.5_yuan}));

    const Rows posted = built(books.db(), at(1), query(1, "10101"));
    ASSERT_EQ(posted.size(), 1 + 4 + 2u);
    EXPECT_EQ(directionOf(posted[4]), closing);
    const Rows all = built(books.db(), at(1), query(1, "10101", true));
    ASSERT_EQ(all.size(), 1 + 5 + 2u);
    EXPECT_EQ(directionOf(all[5]), (Direction{kDebitWord, 845.5_yuan}));
}

TEST(DetailLedger, ManyLinesKeepTheirOrderAndBalance) {
    Books books;
    chart(books);
    constexpr int kVouchers = 130;  // more than one statement's worth of rows
    {
        engine::Database db = books.db();
        engine::Transaction t(db);
        for (int id = kVouchers; id >= 1; --id) {  // written against voucher order
            db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_jz) values (?, ?, 'x', 'y')"),
                       {id, QDate(2024, 1, 1 + id % 28)});
            db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, pz_zy, jf_je) values (?, '10101', 's', ?)"),
                       {id, Money::fromUnits(id)});
        }
        t.commit();
    }
    const Rows rows = built(books.db(), at(1), query(1, "10101"));
    ASSERT_EQ(rows.size(), kVouchers + 3u);
    Money sum;
    for (int id = 1; id <= kVouchers; ++id) {
        const DetailLedgerRow& r = rows[size_t(id)];
        sum += Money::fromUnits(id);
        ASSERT_EQ(r.voucher, id);
        EXPECT_EQ(r.date, QDate(2024, 1, 1 + id % 28)) << id;
        EXPECT_EQ(directionOf(r), (Direction{kDebitWord, sum})) << id;
    }
    EXPECT_EQ(rows.back().summary, kYearRow);
}

TEST(DetailLedger, FirstPeriodAfterJanuaryOpensWithTheEnteredBalance) {
    Books books(2024, 4, 4);
    chart(books).opening("10101", 300_yuan).opening("201", {}, 300_yuan);
    books.voucher(1, "2024-04-02", {{"102", 100_yuan}, {"10101", {}, 100_yuan}}, State::Posted);
    const Rows rows = built(books.db(), at(4, 4), query(4, "10101"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(directionOf(rows[0]), (Direction{kDebitWord, 300_yuan}));
    EXPECT_EQ(directionOf(rows[1]), (Direction{kDebitWord, 200_yuan}));
}

TEST(DetailLedger, UnknownCodeListsItsLinesFromZero) {
    Books books;
    chart(books).account("10102", "美元");
    books.voucher(1, "2024-01-05", {{"10102", {}, 8_yuan, "x"}}, State::Posted);
    books.db().execute(QStringLiteral("delete from kmmx where km_id = '10102'"));
    const Rows expected = {
        {QDate(2024, 1, 5), 1, QStringLiteral("x"), {}, 8_yuan, kCreditWord, 8_yuan},
        {{}, 0, kTotalRow, {}, {}, {}, {}},
        {{}, 0, kYearRow, {}, {}, {}, {}},
    };
    EXPECT_EQ(built(books.db(), at(1), query(1, "10102")), expected);
}

TEST(DetailLedger, RefusalsKeepThePreviousRows) {
    Books books(2024, 5, 3);
    chart(books).opening("10101", 500_yuan).opening("201", {}, 500_yuan);
    books.voucher(1, "2024-03-05", {{"201", 9_yuan}, {"10101", {}, 9_yuan}}, State::Posted)
        .voucher(2, "2024-03-06", {{"102", 4_yuan}}, State::Audited)
        .voucher(3, "2024-05-06", {{"10101", 4_yuan, {}, "u"}}, State::Entered);
    ASSERT_FALSE(built(books.db(), at(5, 3), query(3, "201")).empty());
    const auto before = tableRows(books.db(), "mxzcx");

    struct Case {
        DetailQuery q;
        LedgerResult expected;
    };
    const Case cases[] = {
        {query(2, "201"), LedgerResult::BeforeStart},
        {query(3, "102"), LedgerResult::NoLines},          // only an unposted line
        {query(5, "10101"), LedgerResult::NoLines},        // an opening balance, no posted line
        {query(4, "10101", true), LedgerResult::NoLines},  // nothing at all in the month
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildDetailLedger(books.db(), at(5, 3), c.q), c.expected) << c.q.code.toStdString() << c.q.period;
        EXPECT_EQ(tableRows(books.db(), "mxzcx"), before) << c.q.code.toStdString() << c.q.period;
    }
    EXPECT_EQ(MessageOf(LedgerResult::NoLines), QStringLiteral("相应明细帐数据为空！"));
    // The same account with its unposted line asked for.
    EXPECT_EQ(lineIds(built(books.db(), at(5, 3), query(5, "10101", true))), QStringList{"3 u"});
}

TEST(DetailLedger, FailurePartWayLeavesThePreviousRows) {
    Books books;
    chart(books).opening("10101", 20_yuan);
    books.voucher(1, "2024-01-05", {{"10101", 5_yuan}, {"201", {}, 5_yuan}}, State::Posted)
        .voucher(2, "2024-01-06", {{"10101", {}, 2_yuan}, {"201", 2_yuan}}, State::Posted);
    int writes = 0;
    {
        engine::FailurePlan plan;
        BuildDetailLedger(books.db(), at(1), query(1, "10101"));
        writes = plan.writesSeen();
    }
    ASSERT_EQ(writes, 4);  // emptying, the opening row, the lines, the totals
    ASSERT_EQ(BuildDetailLedger(books.db(), at(1), query(1, "201")), LedgerResult::Built);
    const auto before = tableRows(books.db(), "mxzcx");
    for (int n = 0; n <= writes; ++n) {
        engine::FailurePlan plan;
        if (n == 0)
            plan.failCommit();
        else
            plan.failWrite(n);
        EXPECT_THROW(BuildDetailLedger(books.db(), at(1), query(1, "10101")), NumberedError) << n;
        EXPECT_TRUE(plan.fired()) << n;
        EXPECT_FALSE(books.db().inTransaction()) << n;
        EXPECT_EQ(tableRows(books.db(), "mxzcx"), before) << n;
    }
}

TEST(DetailLedger, PickedItemGivesTheCodeAndTheCaption) {
    struct Case {
        QString code, name, caption;
    };
    const Case cases[] = {
        {"10101", QStringLiteral("人民币"), QStringLiteral("明细科目10101(人民币)")},
        {"123456789012345", QStringLiteral("Petty cash"), QStringLiteral("明细科目123456789012345(Petty cash)")},
        {"102", QStringLiteral("a|b "), QStringLiteral("明细科目102(a|b )")},
    };
    for (const Case& c : cases) {
        const QString item = PickListItem(c.code, c.name);
        EXPECT_EQ(item.indexOf(u'|'), kPickListCodeWidth) << item.toStdString();
        EXPECT_EQ(PickListCode(item), c.code);
        EXPECT_EQ(PickListName(item), c.name);
        EXPECT_EQ(AccountCaption(PickListCode(item), PickListName(item)), c.caption);
    }
}
