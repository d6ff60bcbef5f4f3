// The journal's rows: voucher-number order, lines in the order written, state texts, and every
// voucher's rows standing together whatever order the tables hold them in.
#include "vouchers/Journal.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;
using vouchers::JournalRow;
using vouchers::LoadJournal;

namespace {

// Hands back the Books it was given, so a test can chain voucher() straight onto the call.
Books& chart(Books& books) {
    return books.account("101", "现金").account("10101", "人民币").account("102", "银行存款")
        .account("201", "借入款项").account("501", "管理费用");
}

// "id code" of every row, in order.
QStringList idsAndCodes(const std::vector<JournalRow>& rows) {
    QStringList out;
    for (const JournalRow& r : rows)
        out << QString::number(r.id) + u' ' + r.accountCode;
    return out;
}

}  // namespace

TEST(Journal, NoVouchersGiveNoRows) {
    Books books;
    EXPECT_TRUE(LoadJournal(books.db()).empty());
}

TEST(Journal, RowsFollowVoucherNumbersAndTheOrderLinesWereWritten) {
    Books books;
    chart(books);
    // Voucher 2's lines lie before voucher 1's in pzmx, and codes run against line order.
    books.voucher(2, "2024-01-06", {{"501", 30_yuan}, {"10101", {}, 30_yuan}});
    books.voucher(1, "2024-01-05", {{"201", {}, 100_yuan}, {"10101", 60_yuan}, {"102", 40_yuan}});
    books.voucher(3, "2024-01-07", {{"102", 5_yuan}, {"201", {}, 5_yuan}});
    // Voucher 1 saved again: its lines are rewritten after every other voucher's.
    books.db().execute("delete from pzmx where pz_id = 1");
    // These lines come last in pzmx and run 501, 201, 10101. Reading in table order would put
    // voucher 2 first, and sorting by code would put 10101 before 201, so either shortcut fails
    // the comparison below.
    books.db().execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values "
                       "(1, '501', '管理费用', ' ', 0, 0), (1, '201', '借入款项', ' ', 0, 0), "
                       "(1, '10101', '人民币', ' ', 0, 0)");
    EXPECT_EQ(idsAndCodes(LoadJournal(books.db())),
              (QStringList{"1 501", "1 201", "1 10101", "2 501", "2 10101", "3 102", "3 201"}));
}

TEST(Journal, EachRowCarriesItsVoucherHeaderAndLine) {
    Books books;
    chart(books);
    books.voucher(7, "2024-01-15", {{"10101", 12.5_yuan, {}, " 提取现金 "}, {"102", {}, 12.5_yuan}});
    const auto rows = LoadJournal(books.db());
    // An ASSERT, because rows[0] and rows[1] are indexed further down and a shorter result would
    // be read past its end.
    ASSERT_EQ(rows.size(), 2u);
    for (const JournalRow& r : rows) {
        EXPECT_EQ(r.id, 7);
        EXPECT_EQ(r.date, QDate(2024, 1, 15));
        EXPECT_EQ(r.maker, QString::fromUtf8(Books::kMaker));
    }
    EXPECT_EQ(rows[0].summary, "提取现金");
    EXPECT_EQ(rows[0].accountCode, "10101");
    EXPECT_EQ(rows[0].accountName, "人民币");
    EXPECT_EQ(rows[0].debit, 12.5_yuan);
    EXPECT_EQ(rows[0].credit, Money());
    EXPECT_EQ(rows[1].summary, "");  // stored as the blank " "
    EXPECT_EQ(rows[1].credit, 12.5_yuan);
}

TEST(Journal, StateTextsStandForBlankAuditorAndPoster) {
    // Pairs the texts as stored with the texts the journal must show. A blank and an empty string
    // both count as no name, and a real name loses the blanks around it.
    struct Case {
        const char* auditor;
        const char* poster;
        QString shownAuditor;
        QString shownPoster;
    };
    const Case cases[] = {
        {" ", " ", vouchers::kNotAudited, vouchers::kNotPosted},
        {"", "", vouchers::kNotAudited, vouchers::kNotPosted},
        {"  邓立新 ", " ", "邓立新", vouchers::kNotPosted},
        {"邓立新", "何文涛", "邓立新", "何文涛"},
    };
    for (const Case& c : cases) {
        Books books;
        chart(books).voucher(1, "2024-01-05", {{"10101", 1_yuan}, {"201", {}, 1_yuan}});
        // The names are bound as parameters, so their blanks reach the table as written. There is
        // no where clause, since voucher 1 is the only voucher here.
        books.db().execute("update jzpz set pz_sh = ?, pz_jz = ?", {QString::fromUtf8(c.auditor), QString::fromUtf8(c.poster)});
        const auto rows = LoadJournal(books.db());
        ASSERT_EQ(rows.size(), 2u) << c.auditor;
        for (const JournalRow& r : rows) {
            EXPECT_EQ(r.auditor, c.shownAuditor) << c.auditor;
            EXPECT_EQ(r.poster, c.shownPoster) << c.poster;
        }
    }
}

TEST(Journal, AnAmountThatIsNoAmountReadsAsZeroAndTheRestStays) {
    Books books;
    chart(books).voucher(1, "2024-01-05", {{"10101", 100_yuan}, {"201", {}, 100_yuan}});
    // Raw SQL puts text where an amount belongs, which voucher() with its Money values could not.
    // The damaged row must stay, with a zero debit, and the credit of 100 on the other line must
    // survive.
    books.db().execute("update pzmx set jf_je = 'abc' where km_id = '10101'");
    const auto rows = LoadJournal(books.db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].debit, Money());
    EXPECT_EQ(rows[0].accountCode, "10101");
    EXPECT_EQ(rows[1].credit, 100_yuan);
}

TEST(Journal, AVoucherWithoutLinesHasNoRowsAndALineWithoutVoucherIsLeftOut) {
    Books books;
    chart(books).voucher(1, "2024-01-05", {{"10101", 1_yuan}, {"201", {}, 1_yuan}});
    // Voucher 2 gets a header without lines, and the next insert a line for voucher 9, which has
    // no header. A row needs both halves, so neither number may appear in the result.
    books.db().execute("insert into jzpz (pz_id, pz_date, pz_zd) values (2, '2024-01-06', 'x')");
    books.db().execute("insert into pzmx (pz_id, km_id, km_name) values (9, '10101', '人民币')");
    EXPECT_EQ(idsAndCodes(LoadJournal(books.db())), (QStringList{"1 10101", "1 201"}));
}

TEST(Journal, EveryVouchersRowsStandTogether) {
    // Lines written voucher by voucher in a scrambled order; the merged header cells need
    // each voucher's rows in one run.
    Books books;
    chart(books);
    // Holds each number from 1 to 9 once, so nine vouchers of three lines make the 27 rows
    // expected below.
    const int order[] = {5, 2, 9, 1, 7, 3, 8, 4, 6};
    for (int id : order)
        books.voucher(id, "2024-01-05", {{"10101", 1_yuan}, {"102", 1_yuan}, {"201", {}, 2_yuan}});
    const auto rows = LoadJournal(books.db());
    ASSERT_EQ(rows.size(), 27u);
    // With three rows to a voucher, rows 0 to 2 must belong to voucher 1 and rows 24 to 26 to
    // voucher 9.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, qint64(i / 3 + 1)) << i;
}

TEST(Journal, AClosedConnectionRaises) {
    Books books;
    // The handle is taken while the books are open, so LoadJournal receives one whose connection
    // has since been closed.
    engine::Database db = books.db();
    books.close();
    EXPECT_THROW(LoadJournal(db), NumberedError);
}
