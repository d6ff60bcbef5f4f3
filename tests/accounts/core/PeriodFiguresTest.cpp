/*
 * Checks how an account's figures are written to and read from the six columns of one period, and
 * how the shared Books builder fills a test database. The column names are checked first, because
 * the reading and writing depend on them. The builder's results are then read back through the
 * same functions or by plain queries, so that tests resting on it start from known books.
 */
#include "accounts/PeriodFigures.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(PeriodColumns, NamesSixColumnsForPeriodsZeroToTwelveOnly) {
    // The order matches the members of PeriodFigures: turnover, accumulated figures, balance,
    // debit before credit in each pair. The period number always has two digits.
    EXPECT_EQ(PeriodColumns(0), (QStringList{"M00_Jffs", "M00_Dffs", "M00_Jflj", "M00_Dflj", "M00_Jfye", "M00_Dfye"}));
    EXPECT_EQ(PeriodColumns(12).last(), "M12_Dfye");
    for (int bad : {-1, 13, 100})
        EXPECT_THROW(PeriodColumns(bad), NumberedError) << bad;
}

TEST(PeriodFigures, WriteAndReadEveryColumnOfOnePeriodOnly) {
    Books books;
    books.account("101").account("10101");
    // Six different values, so that two swapped columns would show. They include the smallest
    // step, one ten-thousandth, and a very large amount.
    const PeriodFigures f{1_yuan, 2_yuan, 3.25_yuan, 4_yuan, Money::fromRaw(1), 922337203685477_yuan};
    EXPECT_TRUE(WritePeriodFigures(books.db(), "10101", 7, f));
    EXPECT_EQ(ReadPeriodFigures(books.db(), "10101", 7), f);
    EXPECT_EQ(ReadPeriodFigures(books.db(), "10101", 6), PeriodFigures{});
    // The write touches the named account only; the parent 101 is not summed up.
    EXPECT_EQ(ReadPeriodFigures(books.db(), "101", 7), PeriodFigures{});
    // An unknown code is reported by the writer as false, while the reader gives plain zeros for
    // it.
    EXPECT_FALSE(WritePeriodFigures(books.db(), "999", 7, f));
    EXPECT_EQ(ReadPeriodFigures(books.db(), "999", 7), PeriodFigures{});
}

TEST(PeriodFigures, AFigureThatIsNotAnAmountIsAnErrorNotZero) {
    Books books;
    books.account("101");
    books.db().execute("update kmmx set M03_Jfye = 'abc' where km_id = '101'");
    try {
        ReadPeriodFigures(books.db(), "101", 3);
        // Reached only if the read did not throw.
        FAIL() << "read a text as an amount";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), engine_error::TypeMismatch);
        EXPECT_TRUE(e.description().contains("M03_Jfye")) << e.description().toStdString();
    }
}

TEST(BooksBuilder, OpeningReachesEveryAncestorAndThePeriodBeforeALateStart) {
    Books books(2024, 4);
    books.account("101").account("10101").account("1010101").account("10102").account("201");
    books.opening("1010101", 500_yuan).opening("10102", {}, 20.5_yuan).opening("201", {}, 479.5_yuan);
    const auto balance = [&](const char* code, int period) {
        const PeriodFigures f = ReadPeriodFigures(books.db(), code, period);
        return std::pair{f.jfye, f.dfye};
    };
    // The set starts in period 4, so the builder puts the opening into period 0 and into period 3.
    // On 101 the sides stay apart, 500 debit and 20.5 credit, without netting.
    for (int period : {0, 3}) {
        EXPECT_EQ(balance("1010101", period), std::pair(500_yuan, Money()));
        EXPECT_EQ(balance("10101", period), std::pair(500_yuan, Money()));
        EXPECT_EQ(balance("101", period), std::pair(500_yuan, 20.5_yuan));
        EXPECT_EQ(balance("201", period), std::pair(Money(), 479.5_yuan));
    }
    // The builder leaves the first period itself empty.
    EXPECT_EQ(balance("101", 4), std::pair(Money(), Money()));
    auto rs = books.db().openRecordset("select km_id, km_mx from kmmx");
    QStringList details;
    for (; !rs.eof(); rs.moveNext())
        if (rs.flag("km_mx"))
            details << rs.text("km_id");
    EXPECT_EQ(details, (QStringList{"1010101", "10102", "201"}));
    // There is no account 301 to hold it.
    EXPECT_THROW(books.account("30101"), std::logic_error);
}

TEST(BooksBuilder, VouchersCarryTheirLinesStatesAndBlankTexts) {
    Books books;
    books.account("101", "现金").account("201", "借入款项");
    books.voucher(1, "2024-01-05", {{"101", 100_yuan, {}, "收款"}, {"201", {}, 100_yuan}})
        .voucher(2, "2024-01-06", {{"101", 1_yuan}, {"201", {}, 1_yuan}}, Books::State::Posted);
    auto v = books.db().openRecordset("select pz_id, pz_date, pz_sh, pz_jz from jzpz");
    EXPECT_EQ(v.integer("pz_id"), 1);
    EXPECT_EQ(v.value("pz_date").toDate(), QDate(2024, 1, 5));
    // Unset texts are stored as a single space, not as an empty text or null.
    EXPECT_EQ(v.text("pz_sh"), " ");
    EXPECT_EQ(v.text("pz_jz"), " ");
    v.moveNext();
    EXPECT_EQ(v.text("pz_sh"), Books::kAuditor);
    EXPECT_EQ(v.text("pz_jz"), Books::kAdministrator);
    auto lines = books.db().openRecordset("select km_name, pz_zy, jf_je, df_je from pzmx where pz_id = 1");
    EXPECT_EQ(lines.text("km_name"), "现金");
    EXPECT_EQ(lines.text("pz_zy"), "收款");
    EXPECT_EQ(lines.money("jf_je"), 100_yuan);
    lines.moveNext();
    EXPECT_EQ(lines.text("pz_zy"), " ");
    EXPECT_EQ(lines.money("df_je"), 100_yuan);
    // A line on an account that does not exist is refused by the builder.
    EXPECT_THROW(books.voucher(3, "2024-01-07", {{"999", 1_yuan}}), std::logic_error);
}
