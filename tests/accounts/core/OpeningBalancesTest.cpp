// Opening balances without a window: the typed-amount rule, the sums of summary accounts, the
// store with its one-sided pairs and the period before a late first period, the trial-balance
// totals, and a store interrupted anywhere.
#include "accounts/OpeningBalances.h"
#include "accounts/PeriodFigures.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace OpeningBalances;

namespace {

// The Books builder makes an enabled account set; opening balances belong to one being set up.
void setUpStage(Books& books) { books.db().execute("update Status set IniInfo = 0"); }

// A row as the grid hands it over: the typed year-to-date and opening figures of a detail account.
Row typed(const QString& code, Money ytdDebit, Money ytdCredit, Money openingDebit, Money openingCredit = {}) {
    // Name, detail flag, top-level flag and the two year-opening figures are left unset. SaveGrid
    // has to find the account by its code and work out the year opening itself.
    Row row;
    row.code = code;
    row.figures[YtdDebit] = ytdDebit;
    row.figures[YtdCredit] = ytdCredit;
    row.figures[OpeningDebit] = openingDebit;
    row.figures[OpeningCredit] = openingCredit;
    return row;
}

// Returns a reference into the caller's vector, so the vector must outlive it and must not grow
// meanwhile. A missing code throws, which fails the test with the code named instead of comparing
// against some other row.
const Row& rowOf(const std::vector<Row>& rows, const QString& code) {
    for (const Row& row : rows)
        if (row.code == code)
            return row;
    throw std::logic_error(("no row " + code).toStdString());
}

// Every column of every account, to show that nothing changed.
std::vector<std::string> snapshot(engine::Database db) { return rowsOf(db, "select * from kmmx"); }

// The pair is debit first, then credit. ReadPeriodFigures gives zeros for a code that does not
// exist, so an expectation of zero on both sides would also pass with a mistyped code.
std::pair<Money, Money> balance(Books& books, const char* code, int period) {
    const PeriodFigures f = ReadPeriodFigures(books.db(), code, period);
    return {f.jfye, f.dfye};
}
// The accumulated debit and credit of the period, in the same order as balance(), so that both
// kinds of pair are compared alike.
std::pair<Money, Money> yearToDate(Books& books, const char* code, int period) {
    const PeriodFigures f = ReadPeriodFigures(books.db(), code, period);
    return {f.jflj, f.dflj};
}
constexpr Money zero{};

}  // namespace

TEST(OpeningCellText, AcceptsOnlyTheWholeNumberWrittenWithAtMostTwoDecimals) {
    // An empty optional means the text is refused, while blank text is accepted as zero. The
    // largest accepted case, 922337203685477, is just under 2^63 when counted in ten-thousandths.
    // The twenty-digit text lies far beyond that and must be refused, not wrapped round or cut.
    const struct {
        const char* text;
        std::optional<Money> value;
    } cases[] = {
        {"", zero},
        {"   ", zero},
        {"0", zero},
        {"12", 12_yuan},
        {" 12 ", 12_yuan},
        {"-0.5", -0.5_yuan},
        {"+3", 3_yuan},
        {"12.", 12_yuan},
        {".25", 0.25_yuan},
        {"1000.05", 1000.05_yuan},
        {"922337203685477", 922337203685477_yuan},
        // Texts whose numeric value is not what was written, or no amount at all.
        {"1,000", std::nullopt},
        {"¥5", std::nullopt},
        {"$5", std::nullopt},
        {"1e3", std::nullopt},
        {"1D3", std::nullopt},
        {"&H10", std::nullopt},
        {"1.234", std::nullopt},
        {"0.001", std::nullopt},
        {"1 000", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"+-1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"１２", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    // The texts go through fromUtf8 because the table holds full-width digits and a currency sign.
    // The text is streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(ParseCellText(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(OpeningCellText, AnAcceptedTextHasTheValueTheGridReadsFromIt) {
    // A refused text gives an empty optional, which equals no amount, so this comparison checks
    // both that the text is accepted and that the two functions agree on its value.
    for (const char* text : {"12", " 12 ", "-0.5", "+3", "12.", ".25", "1000.05", ""})
        EXPECT_EQ(ParseCellText(QString::fromUtf8(text)), CellValue(QString::fromUtf8(text))) << text;
}

TEST(OpeningRows, ComeInCodeOrderWithTheFirstPeriodsFiguresAndTheirPlaceInTheTree) {
    Books books(2024, 4);
    // 201 is added first so that code order differs from the order of insertion. The builder
    // throws for a code whose parent does not exist, which is why the orphan 30101 below goes in
    // by SQL.
    books.account("201", "借入款项").account("101", "现金").account("10101", "人民币").account("1010101");
    books.figures("1010101", 0, {{}, {}, {}, {}, 1_yuan, 2_yuan});
    // The two figures of 9 are the period's own turnover. They have no place in a Row and must not
    // turn up in the figures expected below.
    books.figures("1010101", 4, {9_yuan, 9_yuan, 3_yuan, 4_yuan, 5_yuan, 6_yuan});
    // A stored account whose parent is missing stands at the top of the tree.
    books.db().execute("insert into kmmx (km_id, km_name, km_mx) values ('30101', '孤儿', 1)");

    const std::vector<Row> rows = LoadRows(books.db(), 4);
    QStringList codes;
    for (const Row& row : rows)
        codes << row.code;
    // Codes sort as text, not as numbers: 1010101 comes before 201, so a summary account stands
    // directly ahead of its own sub-accounts.
    EXPECT_EQ(codes, (QStringList{"101", "10101", "1010101", "201", "30101"}));
    const Row& leaf = rowOf(rows, "1010101");
    EXPECT_TRUE(leaf.detail);
    EXPECT_FALSE(leaf.topLevel);
    // The first two figures come from period 0, where the year opening is kept, and the other four
    // from period 4, the one asked for: year-to-date 3 and 4, opening 5 and 6.
    EXPECT_EQ(leaf.figures, (Figures{1_yuan, 2_yuan, 3_yuan, 4_yuan, 5_yuan, 6_yuan}));
    EXPECT_EQ(rowOf(rows, "101").name, "现金");
    EXPECT_FALSE(rowOf(rows, "101").detail);
    EXPECT_TRUE(rowOf(rows, "101").topLevel);
    EXPECT_TRUE(rowOf(rows, "30101").topLevel);
    // Period 0 has columns of its own but cannot be a first period. The account set is still
    // enabled here, so SaveGrid must throw for the period and not answer with the
    // AccountSetEnabled verdict.
    for (int bad : {0, 13, -1}) {
        EXPECT_THROW(LoadRows(books.db(), bad), NumberedError) << bad;
        EXPECT_THROW(SaveGrid(books.db(), bad, rows), NumberedError) << bad;
    }
}

TEST(OpeningSumParents, SummaryAccountsHoldTheSumsOfTheirDetailsAtAnyDepthCountedOnce) {
    Books books(2024, 4);
    // The chart mixes the shapes that matter: 101 has details at two different depths, 102 is a
    // detail account at the top, 103 has a single detail without figures, and 201 is a chain of
    // four levels.
    books.account("101").account("10101").account("1010101").account("1010102").account("10102");
    books.account("102").account("103").account("10301");
    books.account("201").account("20101").account("2010101").account("201010101");
    std::vector<Row> rows = LoadRows(books.db(), 4);
    // Stale figures on summary rows are replaced; 104 is marked summary without any sub-account.
    const auto set = [&](const char* code, Figures f) {
        // A code that is not in rows is passed over silently, so a typing error in a call would
        // show only in the sums checked later.
        for (Row& row : rows)
            if (row.code == code)
                row.figures = f;
    };
    set("1010101", {1_yuan, 0_yuan, 100_yuan, 0_yuan, 1000_yuan, 0_yuan});
    set("1010102", {0_yuan, 2_yuan, 0_yuan, 50_yuan, 0_yuan, 500_yuan});
    set("10102", {0_yuan, 0_yuan, 30_yuan, 0_yuan, 0.5_yuan, 0_yuan});
    set("10101", {7_yuan, 7_yuan, 7_yuan, 7_yuan, 7_yuan, 7_yuan});  // stale sums
    set("102", {0_yuan, 0_yuan, 0_yuan, 0_yuan, 7_yuan, 0_yuan});    // a top-level detail account
    set("201010101", {0_yuan, 0_yuan, 0_yuan, 0_yuan, 0_yuan, 8_yuan});
    // This row exists only in memory and stands after 201, out of code order. It is a summary with
    // nothing below it, so its sum is zero and the figures of 9 must go.
    rows.push_back(Row{"104", "无下级", false, true, {9_yuan, 9_yuan, 9_yuan, 9_yuan, 9_yuan, 9_yuan}});

    // The order of the rows does not matter: an intermediate sum is never added again.
    std::vector<Row> reversed(rows.rbegin(), rows.rend());
    // Loaded order puts parents before their details, reversed order the other way round. A method
    // that added up whatever its children hold at that moment would give different sums for the
    // two.
    SumParents(rows);
    SumParents(reversed);
    // Turned back before comparing, because the vectors are compared position by position.
    EXPECT_EQ(std::vector<Row>(reversed.rbegin(), reversed.rend()), rows);

    // Debit and credit are summed each on its own and not set off against each other: 1000 and 500
    // stay side by side, where SaveGrid would net a typed pair to one side.
    EXPECT_EQ(rowOf(rows, "10101").figures, (Figures{1_yuan, 2_yuan, 100_yuan, 50_yuan, 1000_yuan, 500_yuan}));
    // Opening debit is 1000 from 1010101 plus 0.5 from 10102. Adding the intermediate sum of 10101
    // as well would give 2000.5.
    EXPECT_EQ(rowOf(rows, "101").figures, (Figures{1_yuan, 2_yuan, 130_yuan, 50_yuan, 1000.5_yuan, 500_yuan}));
    EXPECT_EQ(rowOf(rows, "102").figures, (Figures{0_yuan, 0_yuan, 0_yuan, 0_yuan, 7_yuan, 0_yuan}));
    // A summary without details ends at zero instead of keeping its old figures.
    EXPECT_EQ(rowOf(rows, "104").figures, Figures{});
    for (const char* code : {"2010101", "20101", "201"})
        EXPECT_EQ(rowOf(rows, code).figures, (Figures{0_yuan, 0_yuan, 0_yuan, 0_yuan, 0_yuan, 8_yuan})) << code;
    // Detail rows keep what was typed.
    EXPECT_EQ(rowOf(rows, "1010102").figures[OpeningCredit], 500_yuan);
}

TEST(OpeningSaveGrid, FirstPeriodFourStoresTheTypedFiguresTheYearOpeningAndThePeriodBefore) {
    Books books(2024, 4);
    books.account("101").account("10101");
    setUpStage(books);
    // Written before the store so that the check on period 3 below has something to lose: the
    // store fills that period's accumulated figures and balance but must leave its turnover alone.
    books.figures("10101", 3, {2_yuan, 3_yuan, {}, {}, {}, {}});  // turnover of period 3 is not ours

    // Only the detail row is handed over. The figures expected of 101 below can therefore come
    // only from the summing inside SaveGrid.
    const SaveResult result = SaveGrid(books.db(), 4, {typed("10101", 300_yuan, 100_yuan, 1000_yuan)});
    ASSERT_EQ(result.verdict, SaveVerdict::Stored);

    for (const char* code : {"10101", "101"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(yearToDate(books, code, 4), std::pair(300_yuan, 100_yuan));
        EXPECT_EQ(balance(books, code, 4), std::pair(1000_yuan, zero));
        // The year opening is the opening balance less the net movement since January: 1000 - (300
        // - 100) = 800, on the debit side.
        EXPECT_EQ(balance(books, code, 0), std::pair(800_yuan, zero));
        // The period before the first one repeats the first period's accumulated figures and
        // balance unchanged.
        EXPECT_EQ(yearToDate(books, code, 3), std::pair(300_yuan, 100_yuan));
        EXPECT_EQ(balance(books, code, 3), std::pair(1000_yuan, zero));
        EXPECT_EQ(yearToDate(books, code, 0), std::pair(zero, zero));
    }
    const PeriodFigures period3 = ReadPeriodFigures(books.db(), "10101", 3);
    EXPECT_EQ(std::pair(period3.jffs, period3.dffs), std::pair(2_yuan, 3_yuan));
    // Periods 2 and 5 stay empty: the store reaches the first period, the one just before it and
    // period 0, and does not fill the gap between them.
    EXPECT_EQ(ReadPeriodFigures(books.db(), "10101", 2), PeriodFigures{});
    EXPECT_EQ(ReadPeriodFigures(books.db(), "10101", 5), PeriodFigures{});
    // What comes back is what is stored.
    EXPECT_EQ(rowOf(result.rows, "101").figures, (Figures{800_yuan, zero, 300_yuan, 100_yuan, 1000_yuan, zero}));
    // Whole rows are compared, names and flags included. The typed row carried no name, so the
    // returned rows have to be built from the chart and not echoed from the input.
    EXPECT_EQ(result.rows, LoadRows(books.db(), 4));
}

TEST(OpeningSaveGrid, EveryBalancePairIsStoredOneSided) {
    // Each pair is netted and put on the side of its sign. For the credit year opening, 200 - (500
    // - 100) = -200, stored as a credit of 200. For the zero net year, 200 - (250 - 50) = 0, so
    // both sides are zero. A debit typed as -40 becomes a credit of 40.
    const struct {
        const char* name;
        Row row;
        std::pair<Money, Money> opening;  // Jfye(sm), Dfye(sm)
        std::pair<Money, Money> year;     // M00
    } cases[] = {
        {"debit opening", typed("101", {}, {}, 500_yuan), {500_yuan, zero}, {500_yuan, zero}},
        {"both sides typed", typed("101", {}, {}, 100_yuan, 30_yuan), {70_yuan, zero}, {70_yuan, zero}},
        {"credit wins", typed("101", {}, {}, 30_yuan, 100_yuan), {zero, 70_yuan}, {zero, 70_yuan}},
        {"credit year opening", typed("101", 500_yuan, 100_yuan, 200_yuan), {200_yuan, zero}, {zero, 200_yuan}},
        {"zero net year", typed("101", 250_yuan, 50_yuan, 200_yuan), {200_yuan, zero}, {zero, zero}},
        {"negative typed", typed("101", {}, {}, -40_yuan), {zero, 40_yuan}, {zero, 40_yuan}},
        {"all zero", typed("101", {}, {}, {}), {zero, zero}, {zero, zero}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New books for each case, so that a side left over from the case before cannot hide or
        // cause a failure.
        Books books(2024, 4);
        books.account("101");
        setUpStage(books);
        ASSERT_EQ(SaveGrid(books.db(), 4, {c.row}).verdict, SaveVerdict::Stored);
        EXPECT_EQ(balance(books, "101", 4), c.opening);
        EXPECT_EQ(balance(books, "101", 3), c.opening);
        EXPECT_EQ(balance(books, "101", 0), c.year);
    }
}

TEST(OpeningSaveGrid, ALaterStoreWhoseNetChangesSignLeavesNoStaleSide) {
    Books books(2024, 6);
    books.account("201").account("20101");
    setUpStage(books);
    // The first store fills the debit columns of periods 0, 5 and 6. Without it the next store
    // would have no old side to clear.
    ASSERT_EQ(SaveGrid(books.db(), 6, {typed("20101", {}, {}, 500_yuan)}).verdict, SaveVerdict::Stored);
    ASSERT_EQ(balance(books, "201", 0), std::pair(500_yuan, zero));

    // The net is now a credit of 200. If the store wrote only the side that holds an amount, the
    // debit of 500 would remain beside it.
    ASSERT_EQ(SaveGrid(books.db(), 6, {typed("20101", {}, {}, {}, 200_yuan)}).verdict, SaveVerdict::Stored);
    for (const char* code : {"20101", "201"})
        for (int period : {0, 5, 6})
            EXPECT_EQ(balance(books, code, period), std::pair(zero, 200_yuan)) << code << " " << period;

    // Falling to zero clears both sides.
    ASSERT_EQ(SaveGrid(books.db(), 6, {typed("20101", {}, {}, {})}).verdict, SaveVerdict::Stored);
    for (int period : {0, 5, 6})
        EXPECT_EQ(balance(books, "201", period), std::pair(zero, zero)) << period;
}

TEST(OpeningSaveGrid, ACellClearedToBlankOrZeroStoresZero) {
    Books books(2024, 3);
    books.account("101");
    setUpStage(books);
    // Gives the cells values first; the year opening at this point is 500 - (40 - 10) = 470.
    ASSERT_EQ(SaveGrid(books.db(), 3, {typed("101", 40_yuan, 10_yuan, 500_yuan)}).verdict, SaveVerdict::Stored);
    ASSERT_EQ(SaveGrid(books.db(), 3, {typed("101", {}, 10_yuan, {})}).verdict, SaveVerdict::Stored);
    EXPECT_EQ(yearToDate(books, "101", 3), std::pair(zero, 10_yuan));
    EXPECT_EQ(balance(books, "101", 3), std::pair(zero, zero));
    EXPECT_EQ(yearToDate(books, "101", 2), std::pair(zero, 10_yuan));
    // With the debit and the opening cleared, the year opening is worked out afresh: 0 - (0 - 10)
    // = 10 on the debit side.
    EXPECT_EQ(balance(books, "101", 0), std::pair(10_yuan, zero));
}

TEST(OpeningSaveGrid, JanuaryWritesThePeriodOneColumnsAndTheYearOpeningOnly) {
    Books books(2024, 1);
    books.account("101").account("10101").account("201");
    setUpStage(books);
    // With first period 1 the period before it would be period 0, which already holds the year
    // opening, so there is no separate earlier period to fill.
    ASSERT_EQ(SaveGrid(books.db(), 1, {typed("10101", {}, {}, 1234.56_yuan), typed("201", {}, {}, {}, 1234.56_yuan)})
                  .verdict,
              SaveVerdict::Stored);
    EXPECT_EQ(balance(books, "101", 1), std::pair(1234.56_yuan, zero));
    // Nothing has moved since January, so the year opening equals the opening balance.
    EXPECT_EQ(balance(books, "101", 0), std::pair(1234.56_yuan, zero));
    EXPECT_EQ(balance(books, "201", 0), std::pair(zero, 1234.56_yuan));
    const PeriodFigures opening = ReadPeriodFigures(books.db(), "101", 0);
    EXPECT_EQ(std::pair(opening.jflj, opening.dflj), std::pair(zero, zero));
    EXPECT_EQ(ReadPeriodFigures(books.db(), "101", 2), PeriodFigures{});
}

TEST(OpeningSaveGrid, TheYearOpeningIsRoundedToTheEvenCent) {
    // Figures of more than two decimals can only come from elsewhere; they are kept, and the
    // year opening gets whole cents.
    const struct {
        // Raw amounts count ten-thousandths, so a cent is 100. 1250 is halfway between 1200 and
        // 1300 and goes to 1200, the even cent; 1350 goes up to 1400; 1251 is past halfway and
        // goes to 1300. The sign picks the side after that, and 49 rounds to nothing on either
        // side.
        Money opening;
        std::pair<Money, Money> year;
    } cases[] = {
        {Money::fromRaw(1250), {Money::fromRaw(1200), zero}},  // 0.125 -> 0.12
        {Money::fromRaw(1350), {Money::fromRaw(1400), zero}},  // 0.135 -> 0.14
        {Money::fromRaw(1251), {Money::fromRaw(1300), zero}},
        {Money::fromRaw(-1250), {zero, Money::fromRaw(1200)}},
        {Money::fromRaw(-1351), {zero, Money::fromRaw(1400)}},
        {Money::fromRaw(49), {zero, zero}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening.toPlainText().toStdString());
        Books books(2024, 2);
        books.account("101");
        setUpStage(books);
        ASSERT_EQ(SaveGrid(books.db(), 2, {typed("101", {}, {}, c.opening)}).verdict, SaveVerdict::Stored);
        // No year-to-date figures were typed, so the year opening is the opening balance itself
        // and the rounding is the only difference.
        EXPECT_EQ(balance(books, "101", 0), c.year);
    }
}

TEST(OpeningSaveGrid, RowsArePairedWithTheCurrentChartByCode) {
    Books books(2024, 5);
    books.account("101").account("102").account("103");
    setUpStage(books);
    // Taken before the chart changes below, so the grid holds three rows in an order and with
    // flags that no longer match the database.
    std::vector<Row> grid = LoadRows(books.db(), 5);  // what the window showed
    for (Row& row : grid)
        row.figures[OpeningDebit] = row.code == "101" ? 10_yuan : row.code == "102" ? 20_yuan : 30_yuan;
    // Meanwhile the chart changed: 100 came before them all, 102 got a sub-account and 103 went.
    books.account("100").account("10201");
    books.figures("100", 5, {{}, {}, {}, {}, 7_yuan, {}});
    books.figures("10201", 5, {{}, {}, {}, {}, 2_yuan, {}});
    // The 30 typed for 103 now has no account to go to, and the store must still succeed.
    books.db().execute("delete from kmmx where km_id = '103'");

    const SaveResult result = SaveGrid(books.db(), 5, grid);
    ASSERT_EQ(result.verdict, SaveVerdict::Stored);
    EXPECT_EQ(balance(books, "100", 5), std::pair(7_yuan, zero));   // not in the grid: kept
    // 101 was first in the grid but is second in the chart. Pairing by position would have given
    // its 10 to 100.
    EXPECT_EQ(balance(books, "101", 5), std::pair(10_yuan, zero));  // though its place moved down
    EXPECT_EQ(balance(books, "102", 5), std::pair(2_yuan, zero));   // now the sum of its details
    EXPECT_EQ(balance(books, "10201", 5), std::pair(2_yuan, zero));
    // 100, 101, 102 and 10201: the result follows the current chart, not the three rows of the
    // grid.
    EXPECT_EQ(result.rows.size(), 4u);
}

TEST(OpeningCarryTyped, NamesTheTypedFiguresThatNoDetailAccountTakesAnyMore) {
    Books books(2024, 5);
    books.account("101", "现金").account("102", "银行").account("103", "暂付").account("104", "证券").account("105", "杂项");
    setUpStage(books);
    std::vector<Row> grid = LoadRows(books.db(), 5);
    // The indexes rely on LoadRows giving code order. The four accounts that hold something use a
    // different typed column each, so a figure in any of the four is noticed when lost.
    grid[0].figures[OpeningDebit] = 1_yuan;  // 101: stays
    grid[1].figures[YtdCredit] = 2_yuan;     // 102: gets a sub-account
    grid[2].figures[OpeningCredit] = 3_yuan; // 103: given the code 106
    grid[3].figures[YtdDebit] = 4_yuan;      // 104: deleted
    // 105 holds nothing typed: its going loses nothing.
    books.account("10201");
    books.db().execute("update kmmx set km_id = '106' where km_id = '103'");
    books.db().execute("delete from kmmx where km_id in ('104', '105')");

    // Loaded after the changes: CarryTyped writes the typed figures into these rows where a detail
    // account with the same code still exists, and returns the old rows that found no taker.
    std::vector<Row> fresh = LoadRows(books.db(), 5);
    const std::vector<Row> lost = CarryTyped(fresh, grid);
    QStringList lostCodes;
    for (const Row& row : lost)
        lostCodes << row.code;
    EXPECT_EQ(lostCodes, (QStringList{"102", "103", "104"}));
    EXPECT_EQ(rowOf(fresh, "101").figures[OpeningDebit], 1_yuan);
    // The match is by code alone. The former 103 lives on as 106 under the same name but does not
    // inherit the typed figure.
    EXPECT_EQ(rowOf(fresh, "106").figures, Figures{});
    EXPECT_EQ(LostFiguresText(lost), "以下科目的数据未能保留：102 银行、103 暂付、104 证券");
}

TEST(OpeningSaveGrid, StoresNothingOnceTheAccountSetIsEnabled) {
    // Calling setUpStage here would defeat the test, since it clears the flag that makes SaveGrid
    // refuse.
    Books books(2024, 4);  // enabled
    books.account("101");
    books.figures("101", 4, {5_yuan, {}, {}, {}, 800_yuan, {}});  // posted since
    const auto before = snapshot(books.db());
    const SaveResult result = SaveGrid(books.db(), 4, {typed("101", {}, {}, 1_yuan)});
    EXPECT_EQ(result.verdict, SaveVerdict::AccountSetEnabled);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(snapshot(books.db()), before);
}

TEST(OpeningSaveGrid, AnEmptyChartStoresNothing) {
    Books books(2024, 4);
    setUpStage(books);
    // Created after the set-up, whose own writes would otherwise be counted. The zero checked
    // below shows that an empty chart causes no write at all.
    engine::FailurePlan plan;
    const SaveResult result = SaveGrid(books.db(), 4, {});
    EXPECT_EQ(result.verdict, SaveVerdict::Stored);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(plan.writesSeen(), 0);
}

TEST(OpeningSaveGrid, AFailureAtAnyWriteOrTheCommitLeavesTheBooksAsTheyWere) {
    // Run again for each attempt so that all of them start from the same books. The stored figures
    // give a partial store something to overwrite, which the snapshot would then show.
    const auto prepare = [](Books& books) {
        books.account("101").account("10101").account("10102").account("201");
        setUpStage(books);
        books.figures("10101", 4, {{}, {}, 1_yuan, {}, 2_yuan, {}});
        books.figures("101", 0, {{}, {}, {}, {}, 1_yuan, {}});
    };
    const std::vector<Row> grid = {typed("10101", 300_yuan, 100_yuan, 1000_yuan), typed("10102", {}, {}, 5_yuan),
                                   typed("201", {}, {}, {}, 1005_yuan)};
    // Counted in a trial run and not fixed in the loop, so the loop reaches the last write. The
    // block ends the first plan before the next one is made.
    int writes = 0;
    {
        Books books(2024, 4);
        prepare(books);
        engine::FailurePlan plan;
        ASSERT_EQ(SaveGrid(books.db(), 4, grid).verdict, SaveVerdict::Stored);
        writes = plan.writesSeen();
    }
    ASSERT_EQ(writes, 4);  // one per account
    // Attempt 0 fails the commit, when all four rows have been written; attempts 1 to 4 fail the
    // write of that number.
    for (int n = 0; n <= writes; ++n) {
        SCOPED_TRACE(n == 0 ? std::string("commit") : "write " + std::to_string(n));
        Books books(2024, 4);
        prepare(books);
        const auto before = snapshot(books.db());
        engine::FailurePlan plan;
        if (n == 0)
            plan.failCommit();
        else
            plan.failWrite(n);
        EXPECT_THROW(SaveGrid(books.db(), 4, grid), NumberedError);
        // Shows that the planned failure really happened, so that the exception is not taken from
        // some other error.
        EXPECT_TRUE(plan.fired());
        EXPECT_EQ(snapshot(books.db()), before);
    }
}

TEST(OpeningTrialBalance, TotalsTheTopLevelAccountsOnly) {
    Books books(2024, 4);
    books.account("101").account("10101").account("201").account("301").account("30101").account("3010101");
    // An orphan without a parent row. It counts as top-level, so its 1 must appear in the totals.
    books.db().execute("insert into kmmx (km_id, km_name, km_mx) values ('40101', '孤儿', 1)");
    setUpStage(books);
    // Year openings: 10101 has 1000 - (300 - 100) = 800 debit, 201 has 750 - 50 = 700 credit,
    // 3010101 has 50 credit and 40101 has 1 debit. That makes the 801 and 750 expected below.
    // Counting 10101 beside its parent 101 would double its amounts.
    const SaveResult result =
        SaveGrid(books.db(), 4, {typed("10101", 300_yuan, 100_yuan, 1000_yuan), typed("201", {}, 50_yuan, {}, 750_yuan),
                                 typed("3010101", {}, {}, {}, 50_yuan), typed("40101", {}, {}, 1_yuan)});
    ASSERT_EQ(result.verdict, SaveVerdict::Stored);
    // The totals are not made to agree: comparing them is left to the operator.
    EXPECT_EQ(TrialBalanceTotals(result.rows),
              (Figures{801_yuan, 750_yuan, 300_yuan, 150_yuan, 1001_yuan, 800_yuan}));
    EXPECT_EQ(TrialBalanceTotals({}), Figures{});
}
