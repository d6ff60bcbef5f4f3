// The general ledger's query dialog and result window on the supplied chart: the dialog's boxes,
// its refusals and engine failures (the dialog stays), the rows, texts and columns the window
// shows, a second query into the open window, printing, and a failure to read.
#include "ledgers/frmAll.h"
#include "ledgers/frmAllView.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "tests/ledgers/LedgerWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>

using namespace ledger_tests;
using forms::FlexGrid;
using forms::Icon;

namespace {

const QString kBeforeStart = QStringLiteral("不能查询启用之前会计期间的数据！");
// Refusal for a period later than the current one; kBeforeStart is for one earlier than the month
// the set was started in.
const QString kNotClosed = QStringLiteral("本会计期间尚未做结帐处理！");

// Reads back what a query has left in zzcx, one "km_id|zy" text per row. withBooks hands on
// whatever its function returns.
QStringList workTable() {
    return withBooks([](engine::Database db) {
        QStringList out;
        for (auto rs = db.openRecordset("select km_id, zy from zzcx"); !rs.eof(); rs.moveNext())
            out << rs.text("km_id") + '|' + rs.text("zy");
        return out;
    });
}

// Period 3 of cash (a debit balance), loans (a credit balance) and one bank (level 2).
void threeAccounts() {
    // The figures of cash agree with each other: 500 + 100 - 12.5 = 587.5. The 0.125 checks that a
    // third decimal is shown and not rounded away.
    figures("101", {{"M02_Jfye", yuan("500")}, {"M03_Jffs", yuan("100")}, {"M03_Dffs", yuan("12.5")},
                    {"M03_Jflj", yuan("300")}, {"M03_Dflj", yuan("0.125")}, {"M03_Jfye", yuan("587.5")}});
    // Loans have no movement in March, only a cumulative credit of 7, so the balance of 1000 stays
    // as it was.
    figures("201", {{"M02_Dfye", yuan("1000")}, {"M03_Dflj", yuan("7")}, {"M03_Dfye", yuan("1000")}});
    // As a level 2 account it must be missing from a level 1 query. It has no figures before
    // March.
    figures("10201", {{"M03_Jffs", yuan("1")}, {"M03_Jflj", yuan("1")}, {"M03_Jfye", yuan("1")}});
}

class GeneralLedgerWindowTest : public LedgerWindowTest {
protected:
    frmAllView* openDialog() {
        dialog = new frmAllView(main.get());
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    // Chooses period and level with the bars and presses OK.
    void query(int period, int level) {
        // A dialog that is already open is used again. Tests rely on this to change the account
        // set between opening and OK, and to repeat a query in a dialog that stayed after a
        // failure.
        if (!dialog)
            openDialog();
        dialog->periodBar()->setValue(period);
        dialog->levelBar()->setValue(level);
        // Cleared just before OK, so the messages counted afterwards belong to this query alone.
        recorder.messages.clear();
        dialog->button(0)->click();
        settle();
    }
    // Null as long as no general ledger is open; the refusal tests depend on that.
    frmAll* ledger() const { return qobject_cast<frmAll*>(WindowRegistry::Existing("frmAll")); }
    QStringList rowTexts(int row) const { return ledger()->grid()->rowTexts(row); }

    // Becomes null when an accepted query or a cancel destroys the dialog.
    QPointer<frmAllView> dialog;
};

}  // namespace

TEST_F(GeneralLedgerWindowTest, TheDialogOffersPeriodsUpToTheCurrentOneAndLevelsOneToSix) {
    openDialog();
    EXPECT_EQ(dialog->windowTitle(), "总帐查询");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->periodBox()->text(), "3");
    EXPECT_EQ(std::make_pair(dialog->periodBar()->minimum(), dialog->periodBar()->maximum()), std::make_pair(1, 3));
    EXPECT_EQ(dialog->levelBox()->text(), "1");
    EXPECT_EQ(std::make_pair(dialog->levelBar()->minimum(), dialog->levelBar()->maximum()), std::make_pair(1, 6));
    // Both boxes only display their bar's value, so the bars are the way to change it.
    for (QLineEdit* box : {dialog->periodBox(), dialog->levelBox()}) {
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_TRUE(box->alignment() & Qt::AlignRight);
    }
    dialog->periodBar()->setValue(2);
    dialog->levelBar()->setValue(6);
    EXPECT_EQ(dialog->periodBox()->text(), "2");
    EXPECT_EQ(dialog->levelBox()->text(), "6");

    // The account range is shown and never usable.
    for (const char* name : {"Check", "cboSubject_0", "cboSubject_1"}) {
        // These controls have no accessor here and are found by object name.
        auto* w = dialog->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->isEnabled()) << name;
    }
    EXPECT_EQ(dialog->findChild<QCheckBox*>("Check")->text(), "科目代码范围");
    EXPECT_TRUE(dialog->button(0)->isDefault());
    EXPECT_EQ(modMain::gDatabase(), nullptr);  // no connection until a query

    dialog->button(1)->click();
    settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(ledger(), nullptr);
}

TEST_F(GeneralLedgerWindowTest, TheUpperArrowsCountPeriodAndLevelUpAndTheLowerDown) {
    openDialog();
    expectSpinnerSteps(dialog->periodBar(), dialog->periodBox());
    expectSpinnerSteps(dialog->levelBar(), dialog->levelBox());
}

TEST_F(GeneralLedgerWindowTest, RefusalsLeaveTheWorkTableAndKeepTheDialogOpen) {
    threeAccounts();
    // A marker row: if it is still the only row after a refusal, the query was turned down before
    // it touched the work table.
    sql("insert into zzcx (km_id, zy) values ('999', 'earlier')");
    struct Case {
        int startMonth;
        int monthAtRun;  // the current period when OK is pressed
        int period;
        QString message;
    };
    // The first two ask for a period just before the start month, 2 before 3 and 1 before 2. The
    // third asks for 3 when the current period is 2.
    const Case cases[] = {
        {3, 3, 2, kBeforeStart},
        {2, 3, 1, kBeforeStart},
        {1, 2, 3, kNotClosed},  // the current period moved back while the dialog was open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        // The account set is changed twice. The dialog takes its period range from the set in
        // force when it opens, so period 3 can be chosen; OK then has to check against the set as
        // it is by that time.
        modMain::SetAccountSet({2024, 3, c.startMonth, true, QString()});
        openDialog();
        modMain::SetAccountSet({2024, c.monthAtRun, c.startMonth, true, QString()});
        query(c.period, 6);
        EXPECT_EQ(shown(), (QList<Shown>{{c.message, Icon::Information}}));
        EXPECT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(workTable(), QStringList{"999|earlier"});
        EXPECT_EQ(ledger(), nullptr);
        // The refused dialog is still open, and query() would take it again in the next case with
        // the range of the old account set.
        delete dialog.data();
        modMain::SetAccountSet({2024, 3, 1, true, QString()});
    }
}

TEST_F(GeneralLedgerWindowTest, AQueryShowsThreeRowsPerAccountInTheMaximisedLedger) {
    threeAccounts();
    main->resize(1200, 900);  // a frame that holds the ledger's own size
    // Level 1 leaves out 10201, so two accounts with three rows each and the heading make 7 rows.
    query(3, 1);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    EXPECT_TRUE(dialog.isNull());
    ASSERT_NE(ledger(), nullptr);
    EXPECT_EQ(modMain::gDatabase(), nullptr);  // read, then let go

    auto* sub = qobject_cast<QMdiSubWindow*>(ledger()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(ledger()->windowTitle(), "总帐查询");
    EXPECT_EQ(ledger()->titleLabel()->text(), "总分类帐");
    EXPECT_EQ(ledger()->titleLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 0xC0));
    EXPECT_EQ(ledger()->Month(), "3");
    EXPECT_EQ(ledger()->periodLabel()->text(), "会计期间：2024年3月");
    EXPECT_EQ(ledger()->periodLabel()->geometry().right() + 1, ledger()->width());

    FlexGrid* grid = ledger()->grid();
    ASSERT_EQ(grid->rows(), 7);
    EXPECT_EQ(rowTexts(0), (QStringList{"序号", "科目代码", "科目名称", "摘要", "借方", "贷方", "", "余额"}));
    // The opening row shows the balance of period 2, the second row the movement and balance of
    // period 3, and the third the cumulative figures with no direction or balance. Amounts of zero
    // are left blank.
    const QStringList expected[] = {
        {" 1", "101 ", "现金 ", "---期初余额--- ", "", "", "借 ", "500.00"},
        {" 2", "101 ", "现金 ", "---本期发生--- ", "100.00", "12.50", "借 ", "587.50"},
        {" 3", "101 ", "现金 ", "---本期累计--- ", "300.00", "0.125", " ", ""},
        {" 4", "201 ", "借入款项 ", "---期初余额--- ", "", "", "贷 ", "1000.00"},
        {" 5", "201 ", "借入款项 ", "---本期发生--- ", "", "", "贷 ", "1000.00"},
        {" 6", "201 ", "借入款项 ", "---本期累计--- ", "", "7.00", " ", ""},
    };
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(rowTexts(r), expected[r - 1]) << r;

    // In twips and for columns 1 to 7, hence the index c - 1. Column 0, the row number, is not in
    // the list.
    const int widths[] = {1500, 2000, 2000, 2000, 2000, 300, 2000};
    for (int c = 1; c < 8; ++c) {
        if (c == 6) {
            EXPECT_GE(grid->colWidth(c), 300);  // widened until its word is readable
        } else {
            EXPECT_EQ(grid->colWidth(c), widths[c - 1]) << c;
        }
    }
    for (int c : {4, 5, 7})
        EXPECT_EQ(grid->colAlignment(c), FlexGrid::AlignRightCenter) << c;
    for (int c : {1, 2, 3})
        EXPECT_EQ(grid->colAlignment(c), FlexGrid::AlignLeftCenter) << c;
    EXPECT_EQ(grid->colAlignment(0), FlexGrid::AlignCenterCenter);
    EXPECT_FALSE(grid->mergeCells());

    // The grid under the bar, across the window.
    EXPECT_EQ(forms::geometryTwips(grid).top(), 360);
    EXPECT_EQ(grid->width(), ledger()->width());

    // Restored, it has a size of its own.
    sub->showNormal();
    // Here the ledger itself has the designed size, without the subwindow's frame around it.
    EXPECT_EQ(ledger()->size(), forms::twipsToPixels(QSize(frmAll::kNormalWidth, frmAll::kNormalHeight)));
}

TEST_F(GeneralLedgerWindowTest, ColumnsWidenSoNoCodeAmountOrWordIsCut) {
    // Twelve digits before the point and four after it, in the movement and in the balance, do not
    // fit the usual 2000 twips.
    figures("101", {{"M03_Jffs", yuan("123456789012.3456")}, {"M03_Jfye", yuan("123456789012.3456")}});
    query(3, 6);
    ASSERT_NE(ledger(), nullptr);
    FlexGrid* grid = ledger()->grid();
    // The text must be strictly narrower than its column, with pixels converted to twips first.
    const auto fits = [&](int row, int col) {
        const int text = forms::pixelsToTwips(grid->fontMetrics().horizontalAdvance(grid->textMatrix(row, col)));
        return text < grid->colWidth(col);
    };
    // Row 2 is the account's movement row, the one with the long amounts and the direction word.
    for (int col : {4, 5, 6, 7})
        EXPECT_TRUE(fits(2, col)) << col << " " << grid->colWidth(col);
    EXPECT_EQ(grid->textMatrix(2, 4), "123456789012.3456");
    EXPECT_EQ(grid->colWidth(3), 2000);  // text columns keep their width
}

TEST_F(GeneralLedgerWindowTest, ASecondQueryRefillsTheOpenLedger) {
    threeAccounts();
    // Without figures for February the bank would have nothing to show in the second query.
    figures("10201", {{"M02_Jffs", yuan("2")}, {"M02_Jfye", yuan("2")}});
    query(3, 1);
    QPointer<frmAll> first = ledger();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->grid()->rows(), 7);

    query(2, 2);
    // The same object as before: the open window is refilled and not replaced by a new one.
    EXPECT_EQ(ledger(), first.data());
    EXPECT_EQ(first->Month(), "2");
    EXPECT_EQ(first->periodLabel()->text(), "会计期间：2024年2月");
    // Period 2 in code order: cash, the bank (level 2), loans.
    ASSERT_EQ(first->grid()->rows(), 10);
    // The bank has no January balance to start from, so its opening is 平 with no amount.
    EXPECT_EQ(first->grid()->rowTexts(4), (QStringList{" 4", "10201 ", "工商银行 ", "---期初余额--- ", "", "", "平 ", ""}));
    EXPECT_EQ(first->grid()->rowTexts(5),
              (QStringList{" 5", "10201 ", "工商银行 ", "---本期发生--- ", "2.00", "", "借 ", "2.00"}));
    // Third account, second row: 2 x 3 + 2 = 8.
    EXPECT_EQ(first->grid()->rowTexts(8),
              (QStringList{" 8", "201 ", "借入款项 ", "---本期发生--- ", "", "", "贷 ", "1000.00"}));
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
}

TEST_F(GeneralLedgerWindowTest, NoListedAccountShowsThePeriodLineOverAnEmptyGrid) {
    threeAccounts();
    query(3, 1);
    ASSERT_EQ(ledger()->grid()->rows(), 7);
    // None of the accounts has a figure for period 1, so the work table has nothing to list.
    query(1, 1);  // nothing moved in January
    ASSERT_NE(ledger(), nullptr);
    EXPECT_EQ(ledger()->periodLabel()->text(), "会计期间：2024年1月");
    FlexGrid* grid = ledger()->grid();
    // An empty result still leaves a grid of two by two blank cells, so code that reads the grid
    // cannot take the eight columns for granted.
    EXPECT_EQ(std::make_pair(grid->rows(), grid->cols()), std::make_pair(2, 2));
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(grid->rowTexts(r), (QStringList{"", ""}));
}

// More rows than a 16-bit counter holds.
TEST_F(GeneralLedgerWindowTest, ThirtyThreeThousandRowsOpen) {
    withBooks([](engine::Database db) {
        // All rows are written in one transaction and take effect together with the commit.
        engine::Transaction t(db);
        // 11000 accounts at three rows each make 33000 rows, more than the 32767 a signed 16-bit
        // number can hold. The index is padded to six digits, so the last one, 10999, becomes the
        // code 9010999, and code order equals the order of creation.
        for (int i = 0; i < 11000; ++i)
            db.execute("insert into kmmx (km_id, km_name, km_mx, M03_Jffs) values (?, ?, 1, ?)",
                       {QStringLiteral("9%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("科目%1").arg(i),
                        Money::fromUnits(i + 1)});
        t.commit();
        return 0;
    });
    query(3, 6);
    ASSERT_NE(ledger(), nullptr);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    FlexGrid* grid = ledger()->grid();
    ASSERT_EQ(grid->rows(), 33001);
    // The last account's cumulative row. Only its period debit was set, so both amounts are blank.
    EXPECT_EQ(grid->rowTexts(33000),
              (QStringList{" 33000", "9010999 ", "科目10999 ", "---本期累计--- ", "", "", " ", ""}));
    // The movement row just above it: the last account was given 10999 + 1 units.
    EXPECT_EQ(grid->textMatrix(32999, 4), "11000.00");
    // The row number column must have grown enough for a five-digit number.
    EXPECT_LT(forms::pixelsToTwips(grid->fontMetrics().horizontalAdvance(" 33000")), grid->colWidth(0));
}

TEST_F(GeneralLedgerWindowTest, AnEngineFailureIsReportedAndTheDialogStays) {
    // The work table is gone before the dialog opens, and the dialog still opens because it does
    // not read the books until OK.
    withBooks([](engine::Database db) { return db.execute("drop table zzcx"); });
    query(3, 1);
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(ledger(), nullptr);

    // Books that cannot be opened at all: the same.
    ASSERT_TRUE(QFile::remove(folder.dbPath()));
    query(3, 1);
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:"));
    EXPECT_FALSE(dialog.isNull());
}

TEST_F(GeneralLedgerWindowTest, AWorkTableThatCannotBeReadIsReportedAndTheLedgerCloses) {
    threeAccounts();
    query(3, 1);
    QPointer<frmAll> open = ledger();
    ASSERT_NE(open, nullptr);
    withBooks([](engine::Database db) { return db.execute("drop table zzcx"); });
    recorder.messages.clear();
    // Refill reports the failure both by its result and by one message. The window closes
    // afterwards, so its pointer is checked only after settle().
    EXPECT_FALSE(open->Refill());
    settle();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
    EXPECT_TRUE(open.isNull());

    // A ledger made while the table is missing reports it once shown.
    recorder.messages.clear();
    // Made directly and not through the registry. Loading fails in the constructor, but the window
    // exists until it is shown, and only then is the message expected and the window destroyed.
    QPointer<frmAll> fresh = new frmAll;
    EXPECT_FALSE(fresh->isLoaded());
    fresh->ShowInFrame();
    settle();
    EXPECT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(fresh.isNull());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST_F(GeneralLedgerWindowTest, PrintReportHidesTheGridWhileThePreviewIsOpen) {
    threeAccounts();
    query(3, 1);
    ASSERT_NE(ledger(), nullptr);
    ledger()->PrintReport();  // no preview registered: nothing happens
    EXPECT_TRUE(ledger()->grid()->isVisible());

    WindowRegistry::Register("frmViewAll", [] { return new QDialog; });
    // Starts as true so that a handler that does not run makes the test fail.
    bool gridShown = true;
    QString periodRead;
    // Must be in place before the print command, which returns only when the preview has closed.
    // The locals it fills by reference outlive that call.
    whenModal([&](QWidget* preview) {
        gridShown = ledger()->grid()->isVisible();
        periodRead = ledger()->findChild<QLabel*>("lblInfo")->text();  // as the preview finds it
        qobject_cast<QDialog*>(preview)->reject();
    });
    // Goes through the frame's own command, so it also covers finding the ledger to print from
    // there.
    main->PrintCommand();
    EXPECT_FALSE(gridShown);
    EXPECT_EQ(periodRead, "会计期间：2024年3月");
    EXPECT_TRUE(ledger()->grid()->isVisible());
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(GeneralLedgerWindowTest, TheMonthIsKeptTrimmedInProperCase) {
    threeAccounts();
    query(3, 1);
    ASSERT_NE(ledger(), nullptr);
    // Blanks are removed at the ends only, and each word gets one capital with the rest in small
    // letters: "  nEXT  mONTH " becomes "Next  Month" with both inner blanks kept.
    const std::pair<QString, QString> cases[] = {{" 3 ", "3"}, {"twelve", "Twelve"}, {"  nEXT  mONTH ", "Next  Month"}};
    for (const auto& [given, kept] : cases) {
        ledger()->setProperty("Month", given);
        EXPECT_EQ(ledger()->Month(), kept);
        EXPECT_EQ(ledger()->periodLabel()->text(), "会计期间：2024年" + kept + "月");
    }
}

TEST_F(GeneralLedgerWindowTest, TheMenuOpensTheDialogModally) {
    threeAccounts();
    // Set up before the menu item is triggered, because the modal dialog holds up trigger() until
    // it closes. OK is pressed with the starting values, period 3 and level 1, which gives the 7
    // rows checked below.
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<frmAllView*>(w);
        ASSERT_NE(d, nullptr);
        d->button(0)->click();
    });
    auto* item = main->findChild<QAction*>("mnuAccAll");
    ASSERT_NE(item, nullptr);
    item->trigger();
    settle();
    ASSERT_NE(ledger(), nullptr);
    EXPECT_EQ(ledger()->grid()->rows(), 7);
    EXPECT_EQ(WindowRegistry::Existing("frmAllView"), nullptr);  // made anew next time
}
