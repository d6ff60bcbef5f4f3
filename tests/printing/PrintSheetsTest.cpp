// The pages of the print windows drawn without a window: page counts, what a grid page and a
// voucher sheet show and in which order, the footer, the landscape rule.
#include "app/modFunction.h"
#include "platform/preview/SystemPrinter.h"
#include "platform/preview/ctlPreViewPrint.h"
#include "printing/CPreViewPrint.h"
#include "printing/GridSheet.h"
#include "printing/VoucherSheet.h"
#include "tests/printing/PageReading.h"
#include "tests/support/TestSupport.h"
#include "ledgers/LedgerSheets.h"
#include "vouchers/JournalSheet.h"
#include "vouchers/Voucher.h"

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <gtest/gtest.h>

using namespace page_reading;
using namespace printing;

namespace {

// Draws grid pages on a preview surface and leaves them there to be read back with the
// page_reading helpers. Tests that need the row count of a real page bind the engine themselves
// instead of going through draw().
class GridPageTest : public ::testing::Test {
protected:
    // Fills the ReportSheet part of a GridSheet by assigning through a base reference, which
    // leaves the fields GridSheet adds at their defaults. The heading and footer texts are then
    // set one by one.
    GridSheet sheetOver(int dataRows, const QList<int>& widths = {1500, 2500, 1500}) {
        GridSheet s;
        static_cast<ReportSheet&>(s) = sheetOf(dataRows, widths);
        s.title = QStringLiteral("明细分类帐");
        s.subtitle = QStringLiteral("10101 现金");
        s.company = QStringLiteral("北方商行");
        s.user = QStringLiteral("许慧敏");
        s.printDate = QStringLiteral("2026/12/17");
        return s;
    }
    // Draws one page, with the page total worked out from the sheet's own row count. The bind
    // clears the surface, so pages never pile up. The result refers to the surface's page, so the
    // next draw changes what an earlier reference shows.
    const preview::Page& draw(const GridSheet& s, int page, int gridLine) {
        engine.PrintStartDoc(&surface, 1);
        DrawGridPage(engine, s, page, gridLine, GridPageText(page, GridPageCount(s.rows, gridLine)));
        return surface.page();
    }
    // The three texts of data row `r`, counted from 1. They have to stay in step with what sheetOf
    // puts into its rows.
    QStringList cells(int r) {
        return {QStringLiteral("D%1").arg(r), QStringLiteral("S%1").arg(r), QStringLiteral("%1.00").arg(r)};
    }

    preview::ctlPreViewPrint surface;
    CPreViewPrint engine;
};

}  // namespace

TEST(GridPageCount, DataRowsPerPageRoundedUpAtLeastOne) {
    // An empty table still takes one page, and 27 rows at 26 a page take two. A page size of 0
    // counts as one row a page, so 3 rows give 3 pages and nothing is divided by zero.
    const struct {
        int rows, gridLine, pages;
    } cases[] = {
        {0, 26, 1}, {1, 26, 1}, {26, 26, 1}, {27, 26, 2}, {52, 26, 2}, {53, 26, 3}, {3, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridPageCount(c.rows, c.gridLine), c.pages) << c.rows << " rows at " << c.gridLine;
}

TEST(GridPageTexts, PageTextAndFooter) {
    // Both numbers are padded with blanks to three characters.
    EXPECT_EQ(GridPageText(1, 2), "第  1页(共  2页)");
    GridSheet s;
    s.user = QStringLiteral("许慧敏");
    s.printDate = QStringLiteral("2026/12/17");
    EXPECT_EQ(GridFooterText(s), "[Valmora2000]            打印时间： 2026/12/17        许慧敏");
}

TEST_F(GridPageTest, EachPageShowsTheTitleRowItsOwnRowsAndEmptyRowsToAWholePage) {
    const GridSheet s = sheetOver(27);

    // The order is that of drawing, not of position: title, company, subtitle, page text, column
    // titles, rows, footer. Moving a draw call changes this list even if the page looks the same.
    QStringList first{"明细分类帐", "北方商行", "10101 现金", "第  1页(共  2页)", "日期", "摘要", "借方"};
    for (int r = 1; r <= 26; ++r)
        first << cells(r);
    first << GridFooterText(s);
    EXPECT_EQ(texts(draw(s, 1, 26)), first);
    // The column title row plus 26 data rows.
    EXPECT_EQ(tableRows(surface.page()), 27);

    // Just row 27 is left for this page. The empty rows that fill it up add borders but no texts,
    // so they show in the row count below and not in this list.
    QStringList second{"明细分类帐", "北方商行", "10101 现金", "第  2页(共  2页)", "日期", "摘要", "借方"};
    second << cells(27) << GridFooterText(s);
    EXPECT_EQ(texts(draw(s, 2, 26)), second);
    EXPECT_EQ(tableRows(surface.page()), 27);  // the title row, row 27 and 25 empty rows
}

TEST_F(GridPageTest, AmountColumnsEndAtTheRightOfTheirCellsOthersStartAfterTheGap) {
    draw(sheetOver(1), 1, 5);
    const preview::PageItem* date = findText(surface.page(), "D1");
    const preview::PageItem* amount = findText(surface.page(), "1.00");
    ASSERT_TRUE(date && amount);
    EXPECT_DOUBLE_EQ(date->x1, kMargin + 10);
    // A column takes its width plus a gap of 10, so the third cell starts 1510 + 2510 = 4020 right
    // of the margin. Its text must end 1500 further on, before the cell's own gap.
    const double amountCell = kMargin + (1500 + 10) + (2500 + 10);
    EXPECT_NEAR(amount->x1 + preview::MeasureTextWidth(amount->font, amount->text), amountCell + 1500, 0.01);
}

TEST_F(GridPageTest, TheJournalHasNoSubtitle) {
    GridSheet s = sheetOver(1);
    // The subtitle text itself stays filled in, so the flag alone must keep it off the page.
    s.hasSubtitle = false;
    // The fourth text is already the first column title, which shows that the page text directly
    // follows the company and nothing was drawn in the subtitle's place.
    EXPECT_EQ(texts(draw(s, 1, 5)).mid(0, 4), (QStringList{"明细分类帐", "北方商行", "第  1页(共  1页)", "日期"}));
}

TEST_F(GridPageTest, AWholePageHoldsGridLineRowsAndTheFooterNearTheBottom) {
    // Indexed by the orientation flag: 0 is portrait, 1 is landscape.
    int rowsPerPage[2] = {};
    for (bool landscape : {false, true}) {
        // 200 rows are enough to fill the first page in either orientation, so the row just past
        // the page's end exists and its absence below means something.
        const GridSheet s = sheetOver(200);
        engine.setLandscape(landscape);
        engine.PrintStartDoc(&surface, 1);
        // Read after the bind, because the number of rows depends on the paper the engine has at
        // that moment.
        const int gridLine = GridLineOf(engine);
        rowsPerPage[landscape] = gridLine;
        DrawGridPage(engine, s, 1, gridLine, GridPageText(1, 1));
        const preview::PageItem* footer = findText(surface.page(), GridFooterText(s));
        ASSERT_TRUE(footer);
        EXPECT_DOUBLE_EQ(footer->y1, engine.PaperHeight() - 2 * kMargin - 1.5 * kCm);
        // The table ends above the footer: nothing overlaps.
        double tableBottom = 0;
        // Finds the lowest point of any line by looking at both ends, since vertical and
        // horizontal edges are mixed in the list.
        for (const preview::PageItem& item : surface.page().items)
            if (item.kind == preview::PageItem::Line)
                tableBottom = std::max({tableBottom, item.y1, item.y2});
        EXPECT_LT(tableBottom, footer->y1) << (landscape ? "landscape" : "portrait");
        // One more than the data rows, for the column titles.
        EXPECT_EQ(tableRows(surface.page()), gridLine + 1);
        EXPECT_TRUE(findText(surface.page(), QStringLiteral("D%1").arg(gridLine)));
        EXPECT_FALSE(findText(surface.page(), QStringLiteral("D%1").arg(gridLine + 1)));
    }
    EXPECT_GT(rowsPerPage[0], rowsPerPage[1]);
    EXPECT_GT(rowsPerPage[1], 10);
}

namespace {
// The area a text covers: its recorded point is the top-left corner, and the size is measured in
// the item's own font, so text drawn in smaller type gets a smaller rectangle.
QRectF rectOf(const preview::PageItem& item) {
    return QRectF(item.x1, item.y1, preview::MeasureTextWidth(item.font, item.text),
                  preview::MeasureTextHeight(item.font, item.text));
}
}  // namespace

TEST_F(GridPageTest, TheUnitNameTheSubtitleAndThePageTextNeverOverprintOneAnother) {
    const QString longName = QStringLiteral("城关区第一中学附属幼儿园");
    const QString longAccount =
        ledgers::AccountCaption(QStringLiteral("502010101"), QStringLiteral("城关区第一中学附属幼儿园食堂经费"));
    const struct {
        QString company, subtitle;
        bool landscape;
    } cases[] = {
        {longName, longAccount, false},
        {longName, longAccount, true},
        {QStringLiteral("北方商行"), ledgers::AccountCaption(QStringLiteral("10101"), QStringLiteral("现金")), false},
        {longName + longName, longAccount + longAccount, false},
    };
    for (const auto& c : cases) {
        GridSheet s = sheetOver(3);
        s.company = c.company;
        s.subtitle = c.subtitle;
        engine.setLandscape(c.landscape);
        engine.PrintStartDoc(&surface, 1);
        const QString pageText = GridPageText(1, 1);
        DrawGridPage(engine, s, 1, 5, pageText);
        // findText compares whole strings, so finding an item also proves that its text was not
        // cut. The subtitle is looked up trimmed, as that is how it stands on the page.
        const preview::PageItem* items[] = {findText(surface.page(), c.company),
                                            findText(surface.page(), c.subtitle.trimmed()),
                                            findText(surface.page(), pageText)};
        const std::string what = (c.company + " / " + c.subtitle).toStdString();
        for (const preview::PageItem* item : items)
            ASSERT_NE(item, nullptr) << what;
        // The first row edge drawn belongs to the column titles, so its upper end is the top of
        // the table. The three heading texts must end above it.
        const double tableTop = rowEdges(surface.page()).front()->y1;
        for (int i = 0; i < 3; ++i) {
            const QRectF r = rectOf(*items[i]);
            EXPECT_GE(r.left(), 0) << what;
            EXPECT_LE(r.right(), engine.PaperWidth()) << what;
            EXPECT_LE(r.bottom(), tableTop) << what;
            // Starting at i + 1 checks each of the three pairs once. QRectF::intersects needs a
            // shared area, so texts that merely touch pass.
            for (int j = i + 1; j < 3; ++j)
                EXPECT_FALSE(r.intersects(rectOf(*items[j])))
                    << what << ": " << items[i]->text.toStdString() << " overprints " << items[j]->text.toStdString();
        }
    }
}

TEST_F(GridPageTest, TheLedgersAndTheJournalPrintTheirTypedRowsUnderColumnTitlesNeverCut) {
    const QDate day(2024, 1, 5);
    // Built through QLocale instead of written out, because the short date format comes from Qt's
    // locale data.
    const QString dayText = QLocale(QLocale::Chinese, QLocale::China).toString(day, QLocale::ShortFormat);
    const Money hundred = Money::fromUnits(100);
    // The expected texts skip the amount that is left empty in each row, so for the ledgers 100.00
    // stands for both the debit and the balance.
    const struct {
        const char* what;
        ReportSheet sheet;
        QStringList titles, row;
    } cases[] = {
        {"general ledger",
         ledgers::GeneralLedgerSheet(QStringLiteral("总分类帐"),
                                     {{QStringLiteral("101"), QStringLiteral("现金"), QStringLiteral("本期合计"), hundred,
                                       {}, QStringLiteral("借"), hundred}}),
         {"科目代码", "科目名称", "摘要", "借方", "贷方", "余额"},
         {"101", "现金", "本期合计", "100.00", "借", "100.00"}},
        {"detail ledger",
         ledgers::DetailLedgerSheet(QStringLiteral("明细分类帐"),
                                    {{day, 12, QStringLiteral("提现"), hundred, {}, QStringLiteral("借"), hundred}}),
         {"日期", "凭证号", "摘要", "借方", "贷方", "余额"},
         {dayText, "12", "提现", "100.00", "借", "100.00"}},
        {"journal",
         vouchers::JournalSheet(QStringLiteral("会计分录序时薄"),
                                {{7, day, QStringLiteral("许慧敏"), vouchers::kNotAudited, vouchers::kNotPosted,
                                  QStringLiteral("提现"), QStringLiteral("101"), QStringLiteral("现金"), {}, hundred}}),
         {"日期", "制单", "审核", "过帐", "ID", "摘要", "科目代码", "科目名称", "借方金额", "贷方金额"},
         {dayText, "许慧敏", "未审核", "未过帐", "7", "提现", "101", "现金", "100.00"}},
    };
    for (const auto& c : cases) {
        GridSheet s;
        static_cast<ReportSheet&>(s) = c.sheet;
        s.company = QStringLiteral("北方商行");
        // The orientation must be chosen before draw(), which binds the surface and takes the
        // paper size from it.
        engine.setLandscape(GridNeedsLandscape(s));
        draw(s, 1, 5);
        // An exact match is required, so a title or value shortened to fit its column fails here.
        for (const QString& text : c.titles + c.row)
            EXPECT_NE(findText(surface.page(), text), nullptr) << c.what << ": " << text.toStdString();
    }
    // The journal builder itself switches the subtitle off; the loop above never sets it.
    EXPECT_FALSE(cases[2].sheet.hasSubtitle);
}

TEST(GridLandscape, OnlyATableWiderThanAPortraitSheetTurns) {
    // The first widths add up to 11800, or 11870 with a gap of 10 each. That is just under the
    // 11907 of a portrait sheet and still turns it, so the rule counts more than the columns. The
    // second set comes to 9600 and stays portrait.
    const struct {
        const char* what;
        QList<int> widths;
        bool landscape;
    } cases[] = {
        {"general ledger", {1500, 2000, 2000, 2000, 2000, 300, 2000}, true},
        {"detail ledger", {2000, 300, 2500, 1500, 1500, 300, 1500}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridNeedsLandscape(sheetOf(3, c.widths)), c.landscape) << c.what;
}

// --- voucher sheets -------------------------------------------------------------------------

namespace {

// Draws voucher sheets on a preview surface. The static helpers give the texts expected from
// voucherOf(), piece by piece in drawing order, so a change to its sample data has to be made in
// them too.
class VoucherSheetTest : public ::testing::Test {
protected:
    // Builds a voucher whose line i has the debit "i.00" and no credit. The totals are fixed texts
    // and not sums: two lines of 1.00 and 2.00 still show 100.00, because the drawing code prints
    // what the sheet holds.
    VoucherSheet voucherOf(int lines) {
        VoucherSheet s;
        s.number = QStringLiteral("7");
        s.date = QDate(2000, 5, 8);
        for (int i = 1; i <= lines; ++i)
            s.lines << VoucherSheetLine{QStringLiteral("101"), QStringLiteral("现金"), QStringLiteral("摘%1").arg(i),
                                        QStringLiteral("%1.00").arg(i), QString()};
        s.capitals = QStringLiteral("币壹佰元整");
        s.debitTotal = QStringLiteral("100.00");
        s.creditTotal = QStringLiteral("100.00");
        s.auditor = QStringLiteral("邓立新");
        s.poster = QStringLiteral("何文涛");
        s.maker = QStringLiteral("许慧敏");
        return s;
    }
    // The sheet count follows from the number of lines, five to a sheet. A voucher without lines
    // has the count 0, which is passed on unchanged.
    const preview::Page& draw(const VoucherSheet& s, int page) {
        const int count = VoucherSheetCount(int(s.lines.size()));
        engine.PrintStartDoc(&surface, 1);
        DrawVoucherSheet(engine, s, page, count, VoucherPageText(page, count));
        return surface.page();
    }
    // Code and name share one cell, separated by three blanks. The empty credit leaves no text
    // item, so a line yields three texts for four columns.
    static QStringList line(int i) {
        return {QStringLiteral("101   现金"), QStringLiteral("摘%1").arg(i), QStringLiteral("%1.00").arg(i)};
    }
    static QStringList signatures() {
        return {"会计主管：", "复核：邓立新", "记帐：何文涛", "出纳：", "经办：", "制单：许慧敏"};
    }
    static QStringList header(const QString& page) { return {"记 帐 凭 证", "凭证号7", "2000年5月8日", page}; }
    static QStringList titles() { return {"会计科目", "摘  要", "借方金额", "贷方金额"}; }

    preview::ctlPreViewPrint surface;
    CPreViewPrint engine;
};

}  // namespace

TEST(VoucherSheetCount, FiveLinesASheet) {
    // Pairs of line count and sheet count. Unlike a grid, which has at least one page, a voucher
    // without lines counts 0 sheets.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(VoucherSheetCount(c[0]), c[1]) << c[0] << " lines";
    // The sheet number is padded to three characters and the total is not.
    EXPECT_EQ(VoucherPageText(1, 2), "第(  1/2)页");
    EXPECT_EQ(VoucherDateText(QDate(2000, 5, 8)), "2000年5月8日");
    // A null date gives an empty text.
    EXPECT_EQ(VoucherDateText(QDate()), "");
}

TEST_F(VoucherSheetTest, TwoLinesFillTheTableWithEmptyRowsAndEndWithTheTotals) {
    const VoucherSheet s = voucherOf(2);
    QStringList expected = header("第(  1/1)页") + titles() + line(1) + line(2);
    expected << "大写： 币壹佰元整" << "100.00" << "100.00";
    expected << signatures();
    EXPECT_EQ(texts(draw(s, 1)), expected);
    // The title row, two lines, three empty rows to make up five, and the totals row.
    EXPECT_EQ(tableRows(surface.page()), 1 + 2 + 3 + 1);
    // The signatures stand on one line.
    const double y = findText(surface.page(), "会计主管：")->y1;
    for (const QString& label : signatures())
        EXPECT_DOUBLE_EQ(findText(surface.page(), label)->y1, y) << label.toStdString();
}

TEST_F(VoucherSheetTest, TotalsStandOnTheLastSheetOnly) {
    const VoucherSheet six = voucherOf(6);
    QStringList first = header("第(  1/2)页") + titles();
    for (int i = 1; i <= 5; ++i)
        first << line(i);
    // Before the last sheet the capitals label is printed with nothing after it, and both total
    // cells stay empty.
    first << "大写： " << signatures();
    EXPECT_EQ(texts(draw(six, 1)), first);
    EXPECT_EQ(tableRows(surface.page()), 7);

    const QStringList second =
        header("第(  2/2)页") + titles() + line(6) + QStringList{"大写： 币壹佰元整", "100.00", "100.00"} + signatures();
    EXPECT_EQ(texts(draw(six, 2)), second);
    EXPECT_EQ(tableRows(surface.page()), 7);

    // Eleven lines give three sheets, and the third begins after the ten lines of the first two.
    const QStringList third = header("第(  3/3)页") + titles() + line(11) +
                              QStringList{"大写： 币壹佰元整", "100.00", "100.00"} + signatures();
    EXPECT_EQ(texts(draw(voucherOf(11), 3)), third);
}

TEST_F(VoucherSheetTest, NoLinesShowsEmptyRowsAndNoTotals) {
    // The first page of a count of 0 reads "1/0". The sheet does hold capitals and totals, but
    // they are left out because this page is not the last of the count.
    EXPECT_EQ(texts(draw(voucherOf(0), 1)), header("第(  1/0)页") + titles() + QStringList{"大写： "} + signatures());
    EXPECT_EQ(tableRows(surface.page()), 7);
}

TEST_F(VoucherSheetTest, ALineWithoutCodePrintsTheNameAlone) {
    VoucherSheet s = voucherOf(1);
    // With no code the three separating blanks must go as well; the exact lookup below would miss
    // a name with blanks before it.
    s.lines[0].code.clear();
    draw(s, 1);
    EXPECT_NE(findText(surface.page(), "现金"), nullptr);
    EXPECT_EQ(findText(surface.page(), "101   现金"), nullptr);
}

TEST(VoucherSheetOf, AStoredVoucherAsEntryShowsIt) {
    vouchers::Voucher v;
    v.id = 12;
    v.date = QDate(2024, 1, 5);
    v.maker = QStringLiteral("许慧敏");
    v.auditor = QStringLiteral("邓立新");
    // One debit line and one credit line. The amount missing on each side must come out as an
    // empty text and not as 0.00.
    v.lines = {{QStringLiteral("现金"), QStringLiteral("101"), QStringLiteral("提现"), Money::fromUnits(100), {}},
               {QStringLiteral("工商银行"), QStringLiteral("10201"), QString(), {}, Money::fromUnits(100)}};
    const VoucherSheet s = VoucherSheetOf(v);
    EXPECT_EQ(s.number, "12");
    EXPECT_EQ(s.date, QDate(2024, 1, 5));
    ASSERT_EQ(s.lines.size(), 2);
    EXPECT_EQ(s.lines[0].code, "101");
    EXPECT_EQ(s.lines[0].debit, "100.00");
    EXPECT_EQ(s.lines[0].credit, "");
    EXPECT_EQ(s.lines[1].credit, "100.00");
    EXPECT_EQ(s.debitTotal, "100.00");
    EXPECT_EQ(s.creditTotal, "100.00");
    // The capitals are made from the voucher's total, here 100, which both sides share.
    EXPECT_EQ(s.capitals, AmountToCapital(Money::fromUnits(100)));
    EXPECT_EQ(s.poster, "");
    EXPECT_EQ(s.maker, "许慧敏");
}

TEST_F(VoucherSheetTest, TheAmountInCapitalsIsNeverCutItShrinksToItsCell) {
    // The largest raw value gives an extreme case for the length of the text. Its negative is used
    // too, which is still within the range of int64_t.
    const Money largest = Money::fromRaw(std::numeric_limits<int64_t>::max());
    const Money cases[] = {Money::fromRaw(1234567891200), Money::fromRaw(987654331366400), largest, -largest};
    for (Money amount : cases) {
        vouchers::Voucher v;
        v.id = 1;
        // Debit and credit stand on separate lines, so each total adds the amount just once. Twice
        // the largest value on one side would overflow.
        v.lines = {{QStringLiteral("现金"), QStringLiteral("101"), QString(), amount, {}},
                   {QStringLiteral("工商银行"), QStringLiteral("10201"), QString(), {}, amount}};
        draw(VoucherSheetOf(v), 1);
        const QString expected = QStringLiteral("大写： ") + AmountToCapital(amount);
        const preview::PageItem* capitals = findText(surface.page(), expected);
        ASSERT_NE(capitals, nullptr) << amount.toPlainText().toStdString();
        // The cell ends where the second line cell ends.
        const double cellRight = kMargin + 11 * kCm + 10 + 10;
        EXPECT_LE(capitals->x1 + preview::MeasureTextWidth(capitals->font, capitals->text), cellRight)
            << amount.toPlainText().toStdString();
    }
}

// --- a print run that fails part-way ----------------------------------------------------------

TEST(PrintSheets, AFailurePartWaySaysWhichSheetsWereWrittenAndWhere) {
    QTemporaryDir folder;
    preview::SystemPrinter::SetPrintToFile(true);
    preview::SystemPrinter::SetPrintFolder(folder.path());
    // A regular file that later stands where a folder is needed. It is made before the run, so
    // switching the print folder is enough to make the third sheet fail.
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Handed over unbound. PrintPrint refuses to work without a surface, so PrintSheets has to
    // bind the engine before it calls draw.
    CPreViewPrint engine;
    SheetRun run;
    run.report = QStringLiteral("明细分类帐");
    run.count = [] { return 3; };
    // Asked about a sheet before that sheet is written, which makes it the place to change the
    // folder between the second and the third. Returning true lets the run go on.
    run.accept = [&](int sheet, int) {
        if (sheet == 3)  // the folder goes away after two sheets
            preview::SystemPrinter::SetPrintFolder(folder.filePath("blocker/sheets"));
        return true;
    };
    // Any text will do, but something must be drawn, since a blank page produces no file.
    run.draw = [&](int sheet, int, const QString&) { engine.PrintPrint(QString::number(sheet)); };
    const PrintResult result = PrintSheets(engine, run);
    // Done before the assertions: a failing ASSERT leaves the test at once and would otherwise
    // leave the static folder pointing into the blocked path.
    preview::SystemPrinter::SetPrintFolder(QString());

    ASSERT_TRUE(result.failed());
    // Sheet 3 was accepted and drawn but not written, so it must not be listed.
    EXPECT_EQ(result.sheets, (QList<int>{1, 2}));
    ASSERT_EQ(result.files.size(), 2);
    for (const QString& file : result.files)
        EXPECT_TRUE(QFile::exists(file));
    // Three lines are expected: the cause, the sheets already printed, and where they are.
    const QStringList said = FailureText(result).split(u'\n');
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said[0], result.error);
    EXPECT_EQ(said[1], "已打印第1、2张");
    // Names the folder because two files were written, and it is the folder that holds them, not
    // the one set for the failed sheet.
    EXPECT_EQ(said[2], "已打印到文件：" + QDir::toNativeSeparators(folder.path()));
}
