// The wizard's status writes: what step one checks and stores, what Finish enables.
#include "accounts/Wizard.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/Books.h"

#include <gtest/gtest.h>

using namespace testing_support;
using Wizard::StartVerdict;

namespace {

// Year and periods are kept as the text in the table, so a change of spelling such as 03 to 3
// counts as a difference. The defaulted comparison covers all six fields.
struct Status {
    QString year, month, startMonth, company, hyName;
    bool iniInfo = false;
    bool operator==(const Status&) const = default;
};

Status status(engine::Database db) {
    // Reads the table directly instead of through the Wizard functions, so the checks do not
    // depend on the code under test.
    auto rs = db.openRecordset("select * from Status");
    return {rs.text("Year"), rs.text("Month"), rs.text("StartMonth"), rs.text("Company"), rs.text("HyName"),
            rs.flag("IniInfo")};
}

}  // namespace

TEST(WizardWholeNumber, DigitsOnlyOnceTrimmed) {
    // Signs, decimals, exponents, inner spaces and full-width digits are refused, not read in
    // part. A leading zero is harmless: 05 gives 5. The eleven-digit text does not fit an int and
    // gives no value.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"2024", 2024}, {" 5 ", 5}, {"05", 5}, {"0", 0},
        {"", std::nullopt}, {"  ", std::nullopt}, {"5a", std::nullopt}, {"-5", std::nullopt},
        {"+5", std::nullopt}, {"5.0", std::nullopt}, {"1e3", std::nullopt}, {"20 24", std::nullopt},
        {"２０２４", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wizard::WholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(WizardCheckStart, UnitNameFirstThenYearAndPeriodRanges) {
    // Both ends of each range are accepted: years 1980 to 2100, periods 1 to 12. The case of three
    // blanks with year 0 and period 0 breaks both rules and shows that the missing name is
    // reported first.
    const struct {
        const char* company;
        int year, period;
        StartVerdict verdict;
    } cases[] = {
        {"Corvath School", 1980, 1, StartVerdict::Stored},
        {"学校", 2100, 12, StartVerdict::Stored},
        {"", 2024, 5, StartVerdict::NoCompany},
        {"   ", 0, 0, StartVerdict::NoCompany},
        {"学校", 1979, 5, StartVerdict::BadYearOrPeriod},
        {"学校", 2101, 5, StartVerdict::BadYearOrPeriod},
        {"学校", 2024, 0, StartVerdict::BadYearOrPeriod},
        {"学校", 2024, 13, StartVerdict::BadYearOrPeriod},
        {"学校", 0, 5, StartVerdict::BadYearOrPeriod},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wizard::CheckStart(QString::fromUtf8(c.company), c.year, c.period), c.verdict)
            << c.company << " " << c.year << " " << c.period;
    EXPECT_EQ(Wizard::Message(StartVerdict::NoCompany), "单位名称不能为空,请输入正确的单位名称!");
    EXPECT_EQ(Wizard::Message(StartVerdict::BadYearOrPeriod), "请输入正确的年度和期间！");
    EXPECT_EQ(Wizard::Message(StartVerdict::FiguresStored), "已录入初始数据，不能修改启用年度和期间！");
    // Success has no message.
    EXPECT_EQ(Wizard::Message(StartVerdict::Stored), "");
}

TEST(WizardStoreStart, StoresYearAndPeriodTrimmedInProperCaseAndDisablesTheSet) {
    Books books(2024, 7, 1);
    // A field the wizard does not set; it must still be there after the store.
    books.db().execute("update Status set HyName = '教育'");
    // The books are enabled beforehand, so the false flag expected below is the work of
    // StoreStart. The outer spaces go, the double space inside stays, and each word gets one
    // capital followed by small letters.
    const Wizard::StartResult result = Wizard::StoreStart(books.db(), "  corvath  night SCHOOL ", 1999, 5);
    EXPECT_EQ(result.verdict, StartVerdict::Stored);
    // The period given becomes both the current month and the start month.
    EXPECT_EQ(result.stored, (AccountSet{1999, 5, 5, false, QStringLiteral("Corvath  Night School")}));
    EXPECT_EQ(status(books.db()), (Status{"1999", "5", "5", "Corvath  Night School", "教育", false}));

    // A name of forty characters is kept whole, both in the result and in the table.
    const QString forty = QString(40, QChar(u'账'));
    EXPECT_EQ(Wizard::StoreStart(books.db(), forty, 2100, 12).stored.company, forty);
    EXPECT_EQ(status(books.db()).company, forty);
}

TEST(WizardStoreStart, ARefusalStoresNothing) {
    Books books(2024, 7, 1);
    const Status before = status(books.db());
    const struct {
        const char* company;
        int year, period;
    } cases[] = {{"", 2024, 5}, {"学校", 1979, 5}, {"学校", 2024, 13}};
    for (const auto& c : cases) {
        EXPECT_NE(Wizard::StoreStart(books.db(), QString::fromUtf8(c.company), c.year, c.period).verdict,
                  StartVerdict::Stored);
        // Compared inside the loop, so that the refusal that wrote something is the one reported.
        EXPECT_EQ(status(books.db()), before);
    }
}

TEST(WizardStoreStart, StoredFiguresKeepTheYearAndFirstPeriod) {
    // With any figure stored, another year or another first period is refused, while the unit name
    // may still change. Stored values are compared as numbers, so 03 equals 3. An empty stored
    // year and period are not taken as a change.
    const struct {
        const char* name;
        const char* column;  // a figure stored there; none when empty
        const char* storedYear;
        const char* storedStart;
        int year, period;
        StartVerdict verdict;
    } cases[] = {
        {"no figures: any change", "", "2024", "3", 2025, 7, StartVerdict::Stored},
        {"opening balance, other year", "M00_Jfye", "2024", "3", 2025, 3, StartVerdict::FiguresStored},
        {"first period's figure, other period", "M03_Jflj", "2024", "3", 2024, 4, StartVerdict::FiguresStored},
        {"period before the first, other period", "M02_Dfye", "2024", "3", 2024, 1, StartVerdict::FiguresStored},
        {"a credit in period 12", "M12_Dffs", "2024", "3", 2023, 3, StartVerdict::FiguresStored},
        {"same year and period", "M03_Jfye", "2024", "3", 2024, 3, StartVerdict::Stored},
        {"same, written with a leading zero", "M03_Jfye", "2024", "03", 2024, 3, StartVerdict::Stored},
        {"no year or period stored yet", "M03_Jfye", "", "", 2024, 5, StartVerdict::Stored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Books books(2024, 3);
        books.account("101").account("10101");
        // Set directly in the table, because StoreStart could write neither the leading zero nor
        // the empty texts that some cases need.
        books.db().execute("update Status set Year = ?, Month = ?, StartMonth = ?",
                           {c.storedYear, c.storedStart, c.storedStart});
        // True unless the column name is the empty string. The name is put into the statement
        // itself because a placeholder can stand only for a value. The amount is negative to show
        // that such a figure counts as stored too.
        if (*c.column)
            books.db().execute(QStringLiteral("update kmmx set %1 = ? where km_id = '10101'").arg(c.column),
                               {Money::fromUnits(-25)});
        const Status before = status(books.db());
        const Wizard::StartResult result = Wizard::StoreStart(books.db(), "新单位", c.year, c.period);
        EXPECT_EQ(result.verdict, c.verdict);
        if (c.verdict == StartVerdict::Stored) {
            EXPECT_EQ(status(books.db()).company, "新单位");
            // Stored as a plain number, so the case with 03 ends with 3 in the table.
            EXPECT_EQ(status(books.db()).startMonth, QString::number(c.period));
        } else {
            // A refusal for the period also leaves the unit name unchanged, although the new name
            // by itself was acceptable.
            EXPECT_EQ(status(books.db()), before);
        }
    }
}

TEST(WizardHasStoredFigures, AnyNonZeroFigureOfAnyAccountInAnyPeriod) {
    Books books;
    books.account("101").account("10101").account("201");
    EXPECT_FALSE(Wizard::HasStoredFigures(books.db()));
    // The year opening, one period in the middle and the last one, with all six columns of each
    // tried one at a time.
    for (int period : {0, 5, 12}) {
        for (const QString& column : PeriodColumns(period)) {
            SCOPED_TRACE(column.toStdString());
            books.db().execute(QStringLiteral("update kmmx set %1 = ? where km_id = '101'").arg(column),
                               {Money::fromRaw(1)});
            EXPECT_TRUE(Wizard::HasStoredFigures(books.db()));
            // Clears the column again, so that the next round finds only its own figure.
            books.db().execute(QStringLiteral("update kmmx set %1 = 0").arg(column));
            EXPECT_FALSE(Wizard::HasStoredFigures(books.db()));
        }
    }
}

TEST(WizardEnable, EnablesAndKeepsEveryOtherField) {
    Books books(2024, 7, 1);
    // Switches the flag off, so that enabling has something to change. No figures are stored, and
    // zero against zero balances.
    Wizard::StoreStart(books.db(), "学校", 1999, 5);
    Status expected = status(books.db());
    Wizard::EnableAccountSet(books.db());
    // The flag is the one field that may differ from the status before.
    expected.iniInfo = true;
    EXPECT_EQ(status(books.db()), expected);
}

TEST(WizardEnable, RefusesWhileTheStoredOpeningOfTheFirstPeriodDoesNotBalance) {
    // The first period's opening balances of a top-level detail account each side, and one
    // that only a sub-account holds; sums of summary accounts count once.
    const struct {
        // Cash is a debit on 101, loan a credit on 201, subDebit a debit on 10201 and on its
        // summary 102. In the third case 60 + 40 meets 100; counting 10201 beside 102 would give
        // 140. The last case is out by a single cent.
        Money cash, loan, subDebit;
        bool balanced;
    } cases[] = {
        {Money(), Money(), Money(), true},
        {100_yuan, 100_yuan, Money(), true},
        {60_yuan, 100_yuan, 40_yuan, true},
        {100_yuan, 90_yuan, Money(), false},
        {Money(), 100_yuan, Money(), false},
        {100_yuan, 100_yuan, 0.01_yuan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cash.toPlainText().toStdString() + " " + c.loan.toPlainText().toStdString() + " " +
                     c.subDebit.toPlainText().toStdString());
        Books books(2024, 7, 1);
        books.account("101").account("102").account("10201").account("201");
        // Makes period 5 the first one. It has to run before the figures are written, because
        // stored figures would make StoreStart refuse the change of period.
        Wizard::StoreStart(books.db(), "学校", 2024, 5);
        books.figures("101", 5, {.jfye = c.cash});
        books.figures("10201", 5, {.jfye = c.subDebit});
        // The sum of the summary account is set by hand, to agree with the one detail below it.
        books.figures("102", 5, {.jfye = c.subDebit});
        books.figures("201", 5, {.dfye = c.loan});
        // Figures of another period weigh nothing.
        books.figures("101", 4, {.jfye = 7_yuan});
        const Status before = status(books.db());
        EXPECT_EQ(Wizard::OpeningBalanced(books.db()), c.balanced);
        // Must reach the same judgement as OpeningBalanced just above, and switch the flag only
        // when that is true.
        const Wizard::EnableVerdict verdict = Wizard::EnableAccountSet(books.db());
        EXPECT_EQ(verdict, c.balanced ? Wizard::EnableVerdict::Enabled : Wizard::EnableVerdict::Unbalanced);
        EXPECT_EQ(status(books.db()).iniInfo, c.balanced);
        if (!c.balanced) {
            // The whole status is compared, so an unbalanced opening may not alter any other field
            // either.
            EXPECT_EQ(status(books.db()), before);
            EXPECT_EQ(Wizard::Message(verdict), "期初余额试算不平衡，不能启用帐套！");
        }
    }
}

TEST(WizardWrites, AFailureLeavesTheStatusAsItWas) {
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "write");
        Books books(2024, 7, 1);
        const Status before = status(books.db());
        {
            engine::FailurePlan plan;
            // The first write or the commit is made to fail; both must come out as a NumberedError
            // with nothing kept.
            commit ? plan.failCommit() : plan.failWrite(1);
            EXPECT_THROW(Wizard::StoreStart(books.db(), "学校", 1999, 5), NumberedError);
            EXPECT_TRUE(plan.fired());
        }
        EXPECT_EQ(status(books.db()), before);
        // The flag is cleared so that enabling would visibly change it; were it already set, a
        // write left behind could not be seen. The plan above ended with its block and does not
        // touch this statement.
        books.db().execute("update Status set IniInfo = 0");
        const Status disabled = status(books.db());
        {
            engine::FailurePlan plan;
            commit ? plan.failCommit() : plan.failWrite(1);
            // The opening is empty and so in balance, which means the call gets as far as its
            // write instead of being refused.
            EXPECT_THROW(Wizard::EnableAccountSet(books.db()), NumberedError);
        }
        EXPECT_EQ(status(books.db()), disabled);
    }
}
