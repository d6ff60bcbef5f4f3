// The detail ledger's query dialog and result window on the supplied chart: the pick list and the
// two mode boxes, the account caption, the refusals and engine failures (the dialog stays), the
// rows the window shows with and without vouchers not yet posted, and a second query into the
// open window.
#include "ledgers/frmPart.h"
#include "ledgers/frmPartView.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "tests/ledgers/LedgerWindowFixture.h"
#include "vouchers/frmEntry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>

using namespace ledger_tests;
using forms::FlexGrid;
using forms::Icon;

namespace {

// One side of a voucher line. The initialisers follow the field order code, debit, credit,
// summary, and {} stands for the side that carries no amount.
struct Line {
    QString code;
    Money debit;
    Money credit;
    QString summary;
};

// Writes the header row to jzpz first, then one pzmx row per line under the same pz_id. A voucher
// not yet posted gets a single blank in pz_sh and pz_jz, not a null. km_name is stored empty, so
// an account name in a caption cannot come from these rows.
void voucher(int id, const QDate& date, bool posted, const QList<Line>& lines) {
    sql("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz) values (?, ?, '许慧敏', ?, ?)",
        {id, date, posted ? "邓立新" : " ", posted ? "何文涛" : " "});
    for (const Line& l : lines)
        sql("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, '', ?, ?, ?)",
            {id, l.code, l.summary, l.debit, l.credit});
}

// March of cash: a credit opening of 50, two posted vouchers and one not yet posted; the bank
// has one posted line.
void marchOfCash() {
    // The period figures are set by hand and do not follow from the vouchers below, so the two
    // must be kept in step: 62.5 is the 50 and 12.5 of the posted vouchers 1 and 2. The 20 of
    // voucher 3 is in none of them.
    figures("101", {{"M02_Dfye", yuan("50")}, {"M03_Jffs", yuan("62.5")}, {"M03_Jflj", yuan("100")},
                    {"M03_Dflj", yuan("30")}});
    // Each of the three vouchers balances, so the other side gives a second account its lines:
    // 10201 and 201 get one posted line each, which the caption test counts.
    voucher(1, QDate(2024, 3, 5), true, {{"101", yuan("50"), {}, "收款"}, {"10201", {}, yuan("50"), "收款"}});
    voucher(2, QDate(2024, 3, 6), true, {{"101", yuan("12.5"), {}, "收款"}, {"201", {}, yuan("12.5"), ""}});
    voucher(3, QDate(2024, 3, 7), false, {{"101", {}, yuan("20"), "付款"}, {"105", yuan("20"), {}, ""}});
}

// First row of both expected tables below: the credit opening of 50 gives the word 贷 and 50.00.
// The trailing blanks belong to the cell texts and are compared exactly.
const QStringList kOpening = {" 1", " ", "", "---期初余额--- ", "", "", "贷 ", "50.00"};

class DetailLedgerWindowTest : public LedgerWindowTest {
protected:
    // Uses show() and not a nested modal loop, so control returns to the test while the dialog is
    // open. The call overwrites the pointer to an earlier dialog, so one that is still open has to
    // be deleted first.
    frmPartView* openDialog() {
        dialog = new frmPartView(main.get());
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    // Drops box `index` down and clicks the item of `code` in the pick list.
    void pick(int index, const QString& code) {
        // Both boxes share the one pick list, so the box dropped down decides where the list
        // appears and which box the click fills.
        dialog->accountBox(index)->showPopup();
        QListWidget* list = dialog->pickList();
        ASSERT_TRUE(list->isVisible());
        // The code is the first 15 characters without their padding. Comparing it whole keeps a
        // code from matching a longer one that merely starts with the same digits.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().left(15).trimmed() == code) {
                // The item must be scrolled into view first: visualItemRect is in viewport
                // coordinates, and a click on an item outside the visible part would miss it. The
                // click goes to the viewport because that is the widget that receives an item
                // view's mouse events.
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(list->item(i)).center());
                return;
            }
        FAIL() << "no pick-list item " << code.toStdString();
    }
    // Sets the period, then forgets earlier messages so that those found afterwards stem from
    // pressing OK. The tests read the outcome only after settle(): a null dialog means the query
    // was accepted, a live one that it was refused or failed.
    void run(int period = 3) {
        dialog->periodBar()->setValue(period);
        recorder.messages.clear();
        dialog->button(0)->click();
        settle();
    }
    // Looks the window up without opening one, so a null result tells that no detail ledger is
    // open.
    frmPart* ledger() const { return qobject_cast<frmPart*>(WindowRegistry::Existing("frmPart")); }
    // Starts at row 1 because row 0 holds the headings. It needs an open ledger, so check ledger()
    // for null before calling.
    QList<QStringList> rows() const {
        QList<QStringList> out;
        for (int r = 1; r < ledger()->grid()->rows(); ++r)
            out << ledger()->grid()->rowTexts(r);
        return out;
    }

    // Turns null by itself when the dialog is destroyed, which is how the tests see that it has
    // closed.
    QPointer<frmPartView> dialog;
};

}  // namespace

TEST_F(DetailLedgerWindowTest, TheDialogStartsInTheDetailModeWaitingForAPick) {
    openDialog();
    EXPECT_EQ(dialog->windowTitle(), "明细帐查询");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // a fixed dialog
    EXPECT_EQ(dialog->periodBox()->text(), "3");
    EXPECT_EQ(std::make_pair(dialog->periodBar()->minimum(), dialog->periodBar()->maximum()), std::make_pair(1, 3));
    EXPECT_EQ(dialog->unpostedBox()->text(), "包含未记帐凭证");
    EXPECT_FALSE(dialog->unpostedBox()->isChecked());
    EXPECT_EQ(dialog->modeBox(0)->text(), "明细科目");
    EXPECT_EQ(dialog->modeBox(1)->text(), "所有科目");
    EXPECT_TRUE(dialog->modeBox(0)->isChecked());
    EXPECT_FALSE(dialog->modeBox(1)->isChecked());
    EXPECT_TRUE(dialog->accountBox(0)->isEnabled());
    EXPECT_FALSE(dialog->accountBox(1)->isEnabled());
    EXPECT_TRUE(dialog->accountBox(0)->isEditable());
    EXPECT_FALSE(dialog->pickList()->isVisible());
    EXPECT_FALSE(dialog->button(0)->isEnabled());
    EXPECT_EQ(dialog->button(0)->text(), "确定");
    EXPECT_EQ(dialog->button(1)->text(), "取消");
}

TEST_F(DetailLedgerWindowTest, ThePeriodsUpperArrowCountsUpAndTheLowerDown) {
    openDialog();
    expectSpinnerSteps(dialog->periodBar(), dialog->periodBox());
}

TEST_F(DetailLedgerWindowTest, APickFillsTheTickedModesBoxAndEnablesOk) {
    openDialog();
    dialog->accountBox(0)->showPopup();
    QListWidget* list = dialog->pickList();
    ASSERT_TRUE(list->isVisible());
    // The detail accounts in code order, each "code padded to 15|name".
    ASSERT_GT(list->count(), 3);
    // The name starts after 15 characters and the bar: "101" is followed by 12 blanks, "10201" by
    // 10. pick() relies on this layout.
    EXPECT_EQ(list->item(0)->text(), "101            |现金");
    EXPECT_EQ(list->item(1)->text(), "10201          |工商银行");
    // QRect::bottom() is the last pixel row inside the box, so one more is the first row below it.
    EXPECT_EQ(list->geometry().top(), dialog->accountBox(0)->geometry().bottom() + 1);  // under box 0
    EXPECT_EQ(list->geometry().left(), dialog->accountBox(0)->geometry().left());
    EXPECT_NE(modMain::gDatabase(), nullptr);  // held while the dialog is open

    pick(0, "10201");
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(dialog->accountBox(0)->currentText(), "10201");
    EXPECT_EQ(dialog->accountCaption(), "明细科目10201(工商银行)");
    EXPECT_TRUE(dialog->button(0)->isEnabled());

    // The other mode: its own box, the list above it, OK waiting again for a pick.
    dialog->modeBox(1)->click();
    // A code picked in one mode does not count for the other, even though the first box keeps its
    // text, as checked below.
    EXPECT_FALSE(dialog->button(0)->isEnabled());
    pick(1, "101");
    // For the lower box the list opens upwards, so its last row ends directly above the box.
    EXPECT_EQ(list->geometry().bottom() + 1, dialog->accountBox(1)->geometry().top());
    EXPECT_EQ(dialog->accountBox(1)->currentText(), "101");
    EXPECT_EQ(dialog->accountBox(0)->currentText(), "10201");
    EXPECT_TRUE(dialog->button(0)->isEnabled());

    dialog->button(1)->click();
    settle();
    EXPECT_TRUE(dialog.isNull());
    // Cancelling gives up the connection that was held while the dialog was open.
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST_F(DetailLedgerWindowTest, TheModeBoxesExcludeEachOther) {
    openDialog();
    struct Step {
        int click;
        bool detail, all;  // ticked afterwards
        bool okAfter;      // a switch waits for a new pick; a click on the ticked box changes nothing
    };
    // Starting in mode 0, the first step clicks box 1: the mode switches and OK goes grey. The
    // second picks in mode 1 and clicks box 1 again: it stays ticked and OK stays enabled. The
    // next two do the same for box 0, and the last switches back once more.
    const Step steps[] = {{1, false, true, false}, {1, false, true, true}, {0, true, false, false},
                          {0, true, false, true}, {1, false, true, false}};
    int mode = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        // A fresh pick before each click enables OK, so a disabled OK afterwards can only come
        // from the click.
        pick(mode, "101");
        ASSERT_TRUE(dialog->button(0)->isEnabled());
        dialog->modeBox(s.click)->click();
        EXPECT_EQ(dialog->modeBox(0)->isChecked(), s.detail);
        EXPECT_EQ(dialog->modeBox(1)->isChecked(), s.all);
        EXPECT_EQ(dialog->accountBox(0)->isEnabled(), s.detail);
        EXPECT_EQ(dialog->accountBox(1)->isEnabled(), s.all);
        EXPECT_EQ(dialog->button(0)->isEnabled(), s.okAfter);
        // The next pick must use the box that is now enabled, so the mode follows the ticks
        // expected after this step.
        mode = s.all ? 1 : 0;
    }
}

TEST_F(DetailLedgerWindowTest, AQueryShowsTheAccountsLinesWithTheirRunningBalance) {
    marchOfCash();
    main->resize(1200, 900);
    // Another child window maximised in the frame, as the general ledger opens.
    QMdiSubWindow* other = main->AddChild(new QWidget);
    other->showMaximized();
    struct Case {
        bool unposted;
        QList<QStringList> rows;
    };
    // The balance starts at 50 credit. The debit of 50 brings it to nil, shown as 平 with no
    // amount; 12.50 debit makes it 借 12.50; the unposted credit of 20 turns it to 贷 7.50. The two
    // total rows show the figures set for the account, so they are the same in both cases and only
    // their row numbers shift.
    const Case cases[] = {
        {false,
         {kOpening,
          {" 2", "2024/3/5 ", "1 ", "收款 ", "50.00", "", "平 ", ""},
          {" 3", "2024/3/6 ", "2 ", "收款 ", "12.50", "", "借 ", "12.50"},
          {" 4", " ", "", "---本期合计--- ", "62.50", "", " ", ""},
          {" 5", " ", "", "---本期累计--- ", "100.00", "30.00", " ", ""}}},
        {true,
         {kOpening,
          {" 2", "2024/3/5 ", "1 ", "收款 ", "50.00", "", "平 ", ""},
          {" 3", "2024/3/6 ", "2 ", "收款 ", "12.50", "", "借 ", "12.50"},
          {" 4", "2024/3/7 ", "3 ", "付款 ", "", "20.00", "贷 ", "7.50"},
          {" 5", " ", "", "---本期合计--- ", "62.50", "", " ", ""},
          {" 6", " ", "", "---本期累计--- ", "100.00", "30.00", " ", ""}}},
    };
    // The ledger stays open between the cases, so the second one also covers going from five rows
    // to six in the same window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unposted);
        openDialog();
        dialog->unpostedBox()->setChecked(c.unposted);
        pick(0, "101");
        run();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
        EXPECT_TRUE(dialog.isNull());
        ASSERT_NE(ledger(), nullptr);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(modMain::gDatabase(), nullptr);
    }

    EXPECT_EQ(ledger()->windowTitle(), "明细帐查询");
    EXPECT_EQ(ledger()->titleLabel()->text(), "明细分类帐");
    EXPECT_EQ(ledger()->accountLabel()->text(), "明细科目101(现金)");
    EXPECT_EQ(ledger()->Kmname(), "明细科目101(现金)");
    EXPECT_EQ(ledger()->periodLabel()->text(), "会计期间：2024年3月");
    FlexGrid* grid = ledger()->grid();
    EXPECT_EQ(grid->rowTexts(0), (QStringList{"序号", "日期", "凭证号", "摘要", "借方", "贷方", "", "余额"}));
    EXPECT_EQ(grid->colWidth(1), 2000);
    EXPECT_EQ(grid->colWidth(3), 2500);
    EXPECT_EQ(grid->colWidth(4), 1500);
    // Column widths are in twips while font metrics give pixels, so the text width is converted
    // before the comparison.
    EXPECT_GT(grid->colWidth(2), forms::pixelsToTwips(grid->fontMetrics().horizontalAdvance("2 ")));
    // The debit, credit and balance columns; column 6, with the empty heading, holds only the
    // direction word.
    for (int c : {4, 5, 7})
        EXPECT_EQ(grid->colAlignment(c), FlexGrid::AlignRightCenter) << c;

    // Beside the maximised child it opens maximised as well, and the other stays so.
    auto* sub = qobject_cast<QMdiSubWindow*>(ledger()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    // Each child is made active before its state is checked or changed. The ledger must be the
    // active one again before it is restored below.
    main->MdiArea()->setActiveSubWindow(other);
    EXPECT_TRUE(other->isMaximized());
    main->MdiArea()->setActiveSubWindow(sub);
    // Restored, it has its outer size, widened to show every column and the whole account
    // caption clear of the period line; the labels side by side.
    sub->showNormal();
    settle();
    // The constants describe the window with its frame, so they are compared with the subwindow
    // and not with the ledger inside it.
    const QSize outer = forms::twipsToPixels(QSize(frmPart::kOuterWidth, frmPart::kOuterHeight));
    EXPECT_EQ(sub->height(), outer.height());
    EXPECT_GT(sub->width(), outer.width());
    // The widths are added in twips and converted once, so that no rounding error builds up per
    // column. The viewport is measured because it leaves out the grid's border and scroll bars.
    int columns = 0;
    for (int c = 0; c < grid->cols(); ++c)
        columns += grid->colWidth(c);
    EXPECT_GE(grid->viewport()->width(), forms::twipsToPixels(columns));
    // A width equal to the size hint means that the caption is shown uncut.
    EXPECT_EQ(ledger()->accountLabel()->width(), ledger()->accountLabel()->sizeHint().width());
    EXPECT_EQ(ledger()->periodLabel()->geometry().right() + 1, ledger()->width());
    EXPECT_LE(ledger()->accountLabel()->geometry().right(), ledger()->periodLabel()->geometry().left());
    EXPECT_GE(ledger()->accountLabel()->x(), ledger()->titleLabel()->geometry().right());
}

TEST_F(DetailLedgerWindowTest, TheCaptionNamesTheAccountWhoseLinesAreShown) {
    marchOfCash();
    struct Case {
        int mode;
        QString picked;
        QString typed;  // after the pick; empty: none
        QString caption;
        int lines;  // rows between the opening and the totals
    };
    // Unposted vouchers are left out here, so 101 has the two lines of vouchers 1 and 2. In the
    // second and fourth cases the typed code replaces the picked one, and the blanks around 201 do
    // not matter.
    const Case cases[] = {
        {0, "101", "", "明细科目101(现金)", 2},
        {0, "101", "10201", "明细科目10201(工商银行)", 1},
        {1, "10201", "", "明细科目10201(工商银行)", 1},
        {1, "10201", " 201 ", "明细科目201(借入款项)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        openDialog();
        if (c.mode == 1)
            dialog->modeBox(1)->click();
        pick(c.mode, c.picked);
        if (!c.typed.isEmpty()) {
            // The pick has filled the box, so it is emptied before typing; otherwise the new code
            // would be added to the old one.
            dialog->accountBox(c.mode)->lineEdit()->clear();
            typeText(dialog->accountBox(c.mode)->lineEdit(), c.typed);
        }
        run();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
        ASSERT_NE(ledger(), nullptr);
        EXPECT_EQ(ledger()->accountLabel()->text(), c.caption);
        // Heading, opening, the lines and two totals: 101 with its two lines gives 6 rows.
        EXPECT_EQ(ledger()->grid()->rows(), 1 + 1 + c.lines + 2);
    }
}

TEST_F(DetailLedgerWindowTest, RefusalsKeepTheDialogOpen) {
    marchOfCash();
    struct Case {
        int startMonth;
        int period;
        const char* code;
        QString message;
    };
    // In the first case period 2 lies before the start month 3. In the others the start month is
    // 1, so the period is allowed and the query fails only because no line is found.
    const Case cases[] = {
        {3, 2, "101", QStringLiteral("不能查询启用之前会计期间的数据！")},
        {1, 2, "101", QStringLiteral("相应明细帐数据为空！")},  // nothing in February
        {1, 3, "104", QStringLiteral("相应明细帐数据为空！")},  // nothing on the account
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        modMain::SetAccountSet({2024, 3, c.startMonth, true, QString()});
        openDialog();
        pick(0, QString::fromLatin1(c.code));
        run(c.period);
        EXPECT_EQ(shown(), (QList<Shown>{{c.message, Icon::Information}}));
        EXPECT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->button(0)->isEnabled());
        EXPECT_EQ(ledger(), nullptr);
        // A refused dialog stays open, so it is deleted here before the next case opens its own.
        delete dialog.data();
    }
}

TEST_F(DetailLedgerWindowTest, ASecondQueryRefillsTheOpenLedger) {
    marchOfCash();
    openDialog();
    pick(0, "101");
    run();
    QPointer<frmPart> first = ledger();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->grid()->rows(), 6);

    // A February line on another account, so that account, period and row count must all change in
    // the refilled window.
    voucher(4, QDate(2024, 2, 9), true, {{"10201", yuan("8"), {}, "存款"}});
    openDialog();
    pick(0, "10201");
    run(2);
    EXPECT_EQ(ledger(), first.data());
    EXPECT_EQ(first->accountLabel()->text(), "明细科目10201(工商银行)");
    EXPECT_EQ(first->periodLabel()->text(), "会计期间：2024年2月");
    // No opening figure is set for 10201, so the balance after the first line is the 8.00 itself.
    EXPECT_EQ(first->grid()->rowTexts(2), (QStringList{" 2", "2024/2/9 ", "4 ", "存款 ", "8.00", "", "借 ", "8.00"}));
    EXPECT_EQ(first->grid()->rows(), 5);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
}

TEST_F(DetailLedgerWindowTest, AnEngineFailureIsReportedAndTheDialogStays) {
    marchOfCash();
    openDialog();
    pick(0, "101");
    // The table goes only after the pick, so the dialog has opened normally and the failure arises
    // when OK runs the query.
    withBooks([](engine::Database db) { return db.execute("drop table mxzcx"); });
    run();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(ledger(), nullptr);
}

TEST_F(DetailLedgerWindowTest, TheCaptionAndMonthAreKeptTrimmedInProperCase) {
    marchOfCash();
    openDialog();
    pick(0, "101");
    run();
    ASSERT_NE(ledger(), nullptr);
    // Only the ends are trimmed: the two blanks inside "petty  cash" stay while each word gets a
    // capital. Chinese characters, digits and brackets pass through unchanged.
    const std::pair<QString, QString> cases[] = {{"  petty  cash ", "Petty  Cash"}, {"明细科目101(现金)", "明细科目101(现金)"}};
    for (const auto& [given, kept] : cases) {
        ledger()->setProperty("Kmname", given);
        EXPECT_EQ(ledger()->Kmname(), kept);
        EXPECT_EQ(ledger()->accountLabel()->text(), kept);
    }
    ledger()->setProperty("Month", " 3 ");
    EXPECT_EQ(ledger()->periodLabel()->text(), "会计期间：2024年3月");
}

TEST_F(DetailLedgerWindowTest, PrintReportHidesTheGridWhileThePreviewIsOpen) {
    marchOfCash();
    openDialog();
    pick(0, "101");
    run();
    ASSERT_NE(ledger(), nullptr);
    // A bare dialog takes the place of the real preview, so the test needs nothing but the moment
    // at which it is open.
    WindowRegistry::Register("frmViewPart", [] { return new QDialog; });
    // Starts as true so that the test fails if the handler does not run.
    bool gridShown = true;
    QString captionRead;
    // The handler must be set up before PrintReport is invoked, since that call does not return
    // until the preview closes. Rejecting the preview ends it.
    whenModal([&](QWidget* preview) {
        gridShown = ledger()->grid()->isVisible();
        captionRead = ledger()->findChild<QLabel*>("lblKmname")->text();
        qobject_cast<QDialog*>(preview)->reject();
    });
    EXPECT_TRUE(WindowRegistry::Invoke(ledger(), "PrintReport"));
    EXPECT_FALSE(gridShown);
    EXPECT_EQ(captionRead, "明细科目101(现金)");
    EXPECT_TRUE(ledger()->grid()->isVisible());
}
