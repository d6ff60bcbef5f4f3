// The opening-balance window: its grid and views, the cell editor and its keys, every message,
// and what reaches the books through it.
#include "accounts/OpeningBalances.h"
#include "accounts/PeriodFigures.h"
#include "accounts/frmInitData.h"
#include "accounts/frmSubject.h"
#include "app/WindowRegistry.h"
#include "app/CDatabase.h"
#include "app/modMain.h"
#include "platform/engine/FailureInjection.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "tests/support/Books.h"
#include "tests/support/TestSupport.h"
#include "users/frmPerson.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace testing_support;
using forms::FlexGrid;

namespace {

constexpr int kYtdDebit = frmInitData::ColYtdDebit;
constexpr int kYtdCredit = frmInitData::ColYtdCredit;
constexpr int kOpeningDebit = frmInitData::ColOpeningDebit;
constexpr int kOpeningCredit = frmInitData::ColOpeningCredit;
const QColor kYellow(255, 255, 0);

// Each test works on its own program folder and records the messages shown. Figures go in through
// key events (type, enter) and are read back either from the grid (cell) or from the books
// (stored, snapshot), which keeps what is shown apart from what is stored.
class InitDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        firstPeriod(4);
        // At 96 dpi one pixel is 1440 / 96 = 15 twips, the tolerance the geometry test below
        // allows.
        forms::setLogicalDpiOverride(96);
    }
    void TearDown() override {
        // The window goes first because it holds the shared connection while open. If it has
        // already deleted itself, the QPointer is null and the delete does nothing.
        delete window.data();
        modMain::ReleaseDatabase();
        modMain::SetAccountSet({});
        forms::setLogicalDpiOverride(0);
    }
    // The account set as the wizard's first step leaves it: not yet enabled.
    static void firstPeriod(int period) { modMain::SetAccountSet({2024, period, period, false, QString()}); }
    frmInitData* open() {
        // Kept in a QPointer, since the window deletes itself on closing and waitGone watches for
        // that.
        window = new frmInitData;
        window->show();
        return window;
    }
    FlexGrid* grid() const { return window->grid(); }
    // Grid row 0 is the header, so the account at index 0 stands in row 1. The result is -1 for a
    // code the window does not list, which tests use to show that an account is gone.
    int rowOf(const QString& code) const {
        const auto& rows = window->rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].code == code)
                return int(i) + 1;
        return -1;
    }
    QString cell(const QString& code, int col) const { return grid()->textMatrix(rowOf(code), col); }
    // Types `text` into the cell as the operator does: the first key opens the editor.
    void type(const QString& code, int col, const QString& text) {
        // Moving to the cell comes first and counts as leaving the previous one, so an editor
        // still open there stores or refuses its text before the new key arrives.
        grid()->setRowCol(rowOf(code), col);
        typeText(grid(), text.left(1));
        typeText(window->editor(), text.mid(1));
    }
    void enter(const QString& code, int col, const QString& text) {
        type(code, col, text);
        QTest::keyClick(window->editor(), Qt::Key_Return);
    }
    // Reads the books, not the window. Period 0 is the opening of the year (the M00 columns),
    // period 4 the first period the fixture sets (M04).
    PeriodFigures stored(const QString& code, int period) {
        return withBooks([&](engine::Database db) { return ReadPeriodFigures(db, code, period); });
    }
    // The whole account table as text, so comparing two snapshots catches a changed figure as well
    // as an added or lost account.
    std::vector<std::string> snapshot() {
        return withBooks([](engine::Database db) { return rowsOf(db, "select * from kmmx"); });
    }
    void execute(const QString& sql, const QVariantList& params = {}) {
        withBooks([&](engine::Database db) { return db.execute(sql, params); });
    }

    static void waitGone(const QPointer<frmInitData>& w) {
        // Waits up to 200 times 10 ms, two seconds in all. qWait runs the event loop, without
        // which a deferred deletion would not happen.
        for (int i = 0; i < 200 && !w.isNull(); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(w.isNull());
    }

    TempProgramFolder folder;
    MessageRecorder recorder;
    QPointer<frmInitData> window;
};

}  // namespace

TEST_F(InitDataTest, OpensOnTheEntryViewOfEveryAccount) {
    frmInitData* w = open();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("初始数据录入"));
    EXPECT_EQ(w->viewBox()->currentText(), frmInitData::kEntryView);
    EXPECT_NE(modMain::gDatabase(), nullptr);  // held while the window is open

    FlexGrid* g = grid();
    const int accounts = int(w->rows().size());
    ASSERT_EQ(accounts, 45);
    EXPECT_EQ(g->rows(), accounts + 1);
    EXPECT_EQ(g->cols(), 9);
    EXPECT_EQ(g->fixedRows(), 1);
    // Number, code, name and the two year-opening columns are fixed, so typing starts at column 5.
    EXPECT_EQ(g->fixedCols(), 5);
    EXPECT_EQ(g->rowTexts(0), (QStringList{"序号", "科目代码", "科目名称", "年初借方", "年初贷方", "累计借方", "累计贷方",
                                           "期初借方", "期初贷方"}));
    EXPECT_EQ(g->backColorFixed(), QColor(Qt::white));
    // The header's corner cell supplies the colour that the number column of detail accounts is
    // compared with below.
    const QColor menu = g->cellBackColorAt(0, 0);
    EXPECT_NE(menu, QColor(Qt::white));
    // Columns 3 and 4, the year opening, exist in the entry view but have no width; the trial
    // balance shows them.
    const std::pair<int, int> widths[] = {{1, 2000}, {2, 2500}, {3, 0}, {4, 0}, {5, 1500}, {6, 1500}, {7, 1500}, {8, 1500}};
    for (const auto& [col, twips] : widths)
        EXPECT_EQ(g->colWidth(col), twips) << col;

    // Code and name cells carry a trailing blank, which comparisons of their text must include.
    EXPECT_EQ(g->rowTexts(1).mid(0, 3), (QStringList{"1", "101 ", "现金 "}));
    EXPECT_EQ(g->textMatrix(accounts, 0), QString::number(accounts));
    EXPECT_EQ(g->cellAlignmentAt(1, 0), FlexGrid::AlignCenterCenter);
    for (int r = 1; r <= accounts; ++r) {
        const OpeningBalances::Row& row = w->rows()[size_t(r - 1)];
        SCOPED_TRACE(row.code.toStdString());
        for (int c = 0; c < 9; ++c) {
            // Summary accounts are yellow across the row. Detail accounts have the header's colour
            // in the number column and no colour of their own in the amount columns.
            if (!row.detail) {
                EXPECT_EQ(g->cellBackColorAt(r, c), kYellow) << c;
            } else if (c == 0) {
                EXPECT_EQ(g->cellBackColorAt(r, c), menu);
            } else if (c >= 5) {
                EXPECT_FALSE(g->cellBackColorAt(r, c).isValid()) << c;
            }
        }
        // Sub-accounts stand a little taller, top-level accounts at the grid's own height.
        EXPECT_EQ(g->rowHeight(r) == 280, !row.topLevel);
    }
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(InitDataTest, JanuaryHidesTheYearToDateColumns) {
    // Set again before the window opens, because it takes the first period while loading. Starting
    // in January, no earlier month of the year can have movements to enter.
    firstPeriod(1);
    open();
    EXPECT_EQ(grid()->colWidth(kYtdDebit), 0);
    EXPECT_EQ(grid()->colWidth(kYtdCredit), 0);
    // The first cell that takes a figure is the opening debit.
    EXPECT_EQ(grid()->col(), kOpeningDebit);
}

TEST_F(InitDataTest, StoredFiguresShowInTheAmountFormatAndBlankWhenZero) {
    // Raw money counts ten-thousandths: 125000 is 12.50 and 9876543 is 987.6543. Two decimals are
    // the minimum, and further ones appear when the figure has them.
    execute("update kmmx set M04_Jfye = ?, M04_Jflj = ?, M00_Jfye = ? where km_id = '101'",
            {Money::fromUnits(1000), Money::fromRaw(125000), Money::fromRaw(9876543)});
    open();
    EXPECT_EQ(cell("101", kOpeningDebit), "1000.00");
    EXPECT_EQ(cell("101", kYtdDebit), "12.50");
    EXPECT_EQ(cell("101", frmInitData::ColYearDebit), "987.6543");
    EXPECT_EQ(cell("101", kOpeningCredit), "");
}

TEST_F(InitDataTest, AWindowThatCannotOpenTheBooksSaysSoAndCloses) {
    const struct {
        const char* name;
        QString dbName;
        int startMonth;
        QString message;
    } cases[] = {
        {"missing books", folder.file("missing.mdb"), 4, "Error in application:打开数据库出错。"},
        {"no first period", folder.dbPath(), 0, "Error in application:起始期间 0 不在 1 到 12 之间。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.messages.clear();
        modMain::gDbName = c.dbName;
        firstPeriod(c.startMonth);
        QPointer<frmInitData> w = new frmInitData;
        // Loading takes place in the constructor, so the failure is known before the window is
        // shown; the window then still has to close itself and leave no connection behind.
        EXPECT_FALSE(w->isLoaded());
        w->show();
        waitGone(w);
        ASSERT_EQ(recorder.messages.size(), 1);
        EXPECT_TRUE(recorder.last().startsWith(c.message)) << recorder.last().toStdString();
        EXPECT_EQ(recorder.messages[0].icon, forms::Icon::None);
        EXPECT_EQ(modMain::gDatabase(), nullptr);
    }
    modMain::gDbName = folder.dbPath();
}

// --- The cell editor ----------------------------------------------------------------------

TEST_F(InitDataTest, TypedAmountsAreStoredInTheCellInTheAmountFormatOrRefused) {
    // Plain numbers with up to two decimals and a leading minus pass, and zero is shown blank.
    // Separators, currency signs, exponents, a third decimal and letters are refused.
    const struct {
        const char* typed;
        const char* shown;  // nullptr: refused
    } cases[] = {
        {"12", "12.00"},     {"-0.5", "-0.50"},  {"7.5", "7.50"},  {"0", ""},
        {"1,000", nullptr},  {"¥5", nullptr},    {"1e3", nullptr}, {"1.234", nullptr},
        {"abc", nullptr},    {"12a", nullptr},
    };
    frmInitData* w = open();
    // The cell starts from a known figure, so the blank expected for "0" cannot be mistaken for a
    // cell that was never written.
    enter("105", kOpeningDebit, "99");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        recorder.messages.clear();
        enter("105", kOpeningDebit, QString::fromUtf8(c.typed));
        if (c.shown) {
            EXPECT_TRUE(recorder.messages.isEmpty());
            EXPECT_FALSE(w->isEditing());
            EXPECT_TRUE(w->editor()->isHidden());
            EXPECT_EQ(cell("105", kOpeningDebit), QString::fromUtf8(c.shown));
        } else {
            ASSERT_EQ(recorder.texts(), QStringList{"请输入数字值！"});
            EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Information);
            EXPECT_TRUE(w->isEditing());
            EXPECT_FALSE(w->editor()->isHidden());
            EXPECT_EQ(w->editor()->text(), QString::fromUtf8(c.typed));
            // A refused text keeps the editor open; Esc drops it so that the next entry does not
            // meet it again.
            QTest::keyClick(w->editor(), Qt::Key_Escape);
            EXPECT_FALSE(w->isEditing());
        }
        enter("105", kOpeningDebit, "99");
    }
}

TEST_F(InitDataTest, BlanksAroundAnAmountAndAClearedCellAreTaken) {
    frmInitData* w = open();
    grid()->setRowCol(rowOf("105"), kOpeningDebit);
    w->GridEdit(32);  // a blank edits the cell's own text
    // The surrounding blanks are dropped before the amount is read, so " 12 " becomes 12.00.
    w->editor()->setText(" 12 ");
    QTest::keyClick(w->editor(), Qt::Key_Return);
    EXPECT_EQ(cell("105", kOpeningDebit), "12.00");
    // Key code 8 is Backspace, which also opens the editor on the cell's own text. The cursor
    // stands behind the five characters of "12.00".
    w->GridEdit(8);
    EXPECT_EQ(w->editor()->text(), "12.00");
    EXPECT_EQ(w->editor()->cursorPosition(), 5);
    // An empty text is a valid entry that blanks the cell, unlike other texts that are not
    // numbers.
    w->editor()->clear();
    QTest::keyClick(w->editor(), Qt::Key_Return);
    EXPECT_EQ(cell("105", kOpeningDebit), "");
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(InitDataTest, EditorKeys) {
    // One window runs through the keys in turn, so each step starts from the figures the step
    // before left. The 40 entered first gives Esc something to go back to.
    frmInitData* w = open();
    FlexGrid* g = grid();
    enter("105", kOpeningDebit, "40");
    ASSERT_EQ(cell("105", kOpeningDebit), "40.00");

    // A character replaces the text; Esc leaves the cell as it was.
    type("105", kOpeningDebit, "7");
    EXPECT_EQ(w->editor()->text(), "7");
    // The editor lies exactly over the cell; both rectangles are in the coordinates of the grid's
    // parent.
    EXPECT_EQ(w->editor()->geometry(), g->cellGeometryInParent());
    QTest::keyClick(w->editor(), Qt::Key_Escape);
    EXPECT_TRUE(w->editor()->isHidden());
    EXPECT_EQ(cell("105", kOpeningDebit), "40.00");

    // A double click edits the text that is there.
    emit g->doubleClicked();
    EXPECT_EQ(w->editor()->text(), "40.00");
    QTest::keyClick(w->editor(), Qt::Key_Escape);

    // Down stores and moves one row down, Up one row up.
    type("105", kOpeningDebit, "5");
    QTest::keyClick(w->editor(), Qt::Key_Down);
    EXPECT_EQ(cell("105", kOpeningDebit), "5.00");
    EXPECT_EQ(g->row(), rowOf("105") + 1);
    EXPECT_EQ(g->col(), kOpeningDebit);
    type("107", kOpeningCredit, "6");
    QTest::keyClick(w->editor(), Qt::Key_Up);
    EXPECT_EQ(cell("107", kOpeningCredit), "6.00");
    // The target is taken relative to rowOf, so the check does not depend on which account stands
    // above 107.
    EXPECT_EQ(g->row(), rowOf("107") - 1);

    // Up on the first row and Down on the last store without moving.
    type("101", kYtdDebit, "1");
    QTest::keyClick(w->editor(), Qt::Key_Up);
    EXPECT_EQ(cell("101", kYtdDebit), "1.00");
    EXPECT_EQ(g->row(), 1);
    const int last = g->rows() - 1;
    // The last row is addressed by number, whatever account it holds. Down has no row to go to
    // there but must still store the figure.
    g->setRowCol(last, kYtdCredit);
    typeText(g, "2");
    QTest::keyClick(w->editor(), Qt::Key_Down);
    EXPECT_EQ(g->textMatrix(last, kYtdCredit), "2.00");
    EXPECT_EQ(g->row(), last);

    // A refused text keeps the editor and the row.
    type("105", kOpeningDebit, "x");
    QTest::keyClick(w->editor(), Qt::Key_Down);
    EXPECT_EQ(recorder.texts(), QStringList{"请输入数字值！"});
    // Refusal comes before the move: if the row changed first, the editor would stand over another
    // account's cell.
    EXPECT_EQ(g->row(), rowOf("105"));
    EXPECT_TRUE(w->isEditing());
}

TEST_F(InitDataTest, LeavingTheCellStoresTheEditorsText) {
    frmInitData* w = open();
    type("105", kOpeningDebit, "8.5");
    // The current cell is moved by code, with no key pressed in the editor, and the pending 8.50
    // must land in the row being left, not in the new one.
    grid()->setRowCol(rowOf("107"), kOpeningDebit);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(cell("105", kOpeningDebit), "8.50");
    EXPECT_EQ(cell("107", kOpeningDebit), "");
}

TEST_F(InitDataTest, OnlyAmountCellsOfDetailAccountsTakeTheEditor) {
    frmInitData* w = open();
    // 102 and 504 are summary accounts, so even their amount columns refuse the editor; 50401
    // below 504 accepts it.
    const struct {
        const char* code;
        int col;
        bool editable;
    } cases[] = {
        {"101", kYtdDebit, true},   {"101", kOpeningCredit, true}, {"102", kOpeningDebit, false},
        {"504", kYtdDebit, false},  {"50401", kYtdCredit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        grid()->setRowCol(rowOf(c.code), c.col);
        w->GridEdit('3', "3");
        EXPECT_EQ(w->isEditing(), c.editable);
        if (w->isEditing())
            QTest::keyClick(w->editor(), Qt::Key_Escape);
    }
    // The trial balance and a save leave nothing to type into until the entry view is chosen.
    for (const QString& view : {frmInitData::kTrialView, frmInitData::kSaveView}) {
        // Going through the entry view first gives both views the same starting point, so the
        // second result does not lean on the first.
        w->ChooseView(frmInitData::kEntryView);
        w->ChooseView(view);
        grid()->setRowCol(rowOf("101"), kOpeningDebit);
        w->GridEdit('3', "3");
        EXPECT_FALSE(w->isEditing()) << view.toStdString();
    }
    w->ChooseView(frmInitData::kEntryView);
    grid()->setRowCol(rowOf("101"), kOpeningDebit);
    w->GridEdit('3', "3");
    EXPECT_TRUE(w->isEditing());
}

TEST_F(InitDataTest, ClickingAnotherCellStoresTheTextOrRefusesItOnce) {
    frmInitData* w = open();
    w->activateWindow();
    // The editor can hold the keyboard focus only in an active window, and the focus checks below
    // depend on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    FlexGrid* g = grid();
    const auto click = [&](const QString& code, int col) {
        // Cells are painted on the grid's viewport and are not widgets, so the click is aimed at
        // the middle of the cell's rectangle there.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRectAt(rowOf(code), col).center());
    };
    type("105", kOpeningDebit, "5");
    ASSERT_TRUE(w->editor()->hasFocus());
    click("107", kOpeningDebit);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(cell("105", kOpeningDebit), "5.00");
    EXPECT_EQ(g->row(), rowOf("107"));

    type("107", kOpeningDebit, "x");
    click("108", kOpeningDebit);
    // The click both takes the focus and asks for another cell, yet the text must be refused a
    // single time. Focus and current row then stay with 107 so that the operator can correct it.
    EXPECT_EQ(recorder.texts(), QStringList{"请输入数字值！"});
    EXPECT_TRUE(w->isEditing());
    EXPECT_TRUE(w->editor()->hasFocus());
    EXPECT_EQ(g->row(), rowOf("107"));
    EXPECT_EQ(cell("107", kOpeningDebit), "");

    // Another control of the window takes the text as well.
    w->editor()->setText("7");
    QTest::mouseClick(w->information(), Qt::LeftButton);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(cell("107", kOpeningDebit), "7.00");
    // Still the one message from the refused "x": the corrected 7 was stored without another.
    EXPECT_EQ(recorder.messages.size(), 1);
}

// --- The views ------------------------------------------------------------------------------

TEST_F(InitDataTest, TheTrialBalanceStoresAndShowsTheTopLevelAccountsWithTheirTotals) {
    frmInitData* w = open();
    // The openings balance: 1000 + 100 + 50 = 1150 on the debit side against 1150 on the credit
    // side. 101 alone has movements, so its year opening has to differ from its opening balance.
    enter("101", kYtdDebit, "300");
    enter("101", kYtdCredit, "100");
    enter("101", kOpeningDebit, "1000");
    enter("10201", kOpeningDebit, "100");
    enter("10202", kOpeningDebit, "50");
    enter("201", kOpeningCredit, "1150");

    w->ChooseView(frmInitData::kTrialView);
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(w->information()->text(), frmInitData::kTrialView);
    EXPECT_EQ(w->viewBox()->currentText(), frmInitData::kTrialView);
    EXPECT_FALSE(grid()->isHidden());

    // Stored: the cash account with its year opening, and the bank's sum.
    const PeriodFigures cash = stored("101", 4);
    EXPECT_EQ(std::pair(cash.jflj, cash.dflj), std::pair(Money::fromUnits(300), Money::fromUnits(100)));
    EXPECT_EQ(cash.jfye, Money::fromUnits(1000));
    // The year opening is worked back from the opening balance and the movements: 1000 - 300 + 100
    // = 800. The balance at the end of period 3 equals the opening of period 4.
    EXPECT_EQ(stored("101", 0).jfye, Money::fromUnits(800));
    EXPECT_EQ(stored("101", 3).jfye, Money::fromUnits(1000));
    // Nothing was typed for 102 itself; its 150 is the sum of 10201 and 10202.
    EXPECT_EQ(stored("102", 4).jfye, Money::fromUnits(150));
    EXPECT_EQ(stored("201", 0).dfye, Money::fromUnits(1150));

    FlexGrid* g = grid();
    const int accounts = int(w->rows().size());
    // The header, one row for each account and the total row.
    ASSERT_EQ(g->rows(), accounts + 2);
    const int total = accounts + 1;
    int visible = 0;
    for (int r = 1; r <= accounts; ++r) {
        const bool top = w->rows()[size_t(r - 1)].topLevel;
        // Sub-accounts are hidden, not removed, so grid rows still match the window's row list and
        // rowOf keeps working in this view.
        EXPECT_EQ(g->isRowHidden(r), !top) << r;
        if (top) {
            // Visible rows are numbered without gaps, and the total row takes the next number.
            EXPECT_EQ(g->textMatrix(r, 0), QString::number(++visible));
        }
    }
    EXPECT_EQ(g->textMatrix(total, 0), QString::number(visible + 1));
    EXPECT_EQ(g->cellAlignmentAt(total, 0), FlexGrid::AlignLeftCenter);
    // Only top-level accounts are added up, otherwise the bank's 150 would count twice.
    // Year-opening debit is 800 + 150 = 950 and opening debit 1000 + 150 = 1150.
    EXPECT_EQ(g->rowTexts(total),
              (QStringList{QString::number(visible + 1), "", "  合  计 ", "950", "1150", "300", "100", "1150", "1150"}));
    EXPECT_EQ(cell("102", kOpeningDebit), "150.00");
    EXPECT_EQ(g->colWidth(1), 800);
    EXPECT_EQ(g->colWidth(3), 1500);
    EXPECT_EQ(g->colWidth(4), 1500);

    // Back to entry: every row again, at the entry widths, the stored figures in place.
    w->ChooseView(frmInitData::kEntryView);
    EXPECT_EQ(w->information()->text(), frmInitData::kEntryView);
    EXPECT_EQ(g->rows(), accounts + 1);
    for (int r = 1; r <= accounts; ++r)
        EXPECT_FALSE(g->isRowHidden(r)) << r;
    EXPECT_EQ(g->colWidth(1), 2000);
    EXPECT_EQ(g->colWidth(3), 0);
    EXPECT_EQ(cell("101", kOpeningDebit), "1000.00");
    EXPECT_EQ(cell("10202", kOpeningDebit), "50.00");
    EXPECT_EQ(g->textMatrix(accounts, 0), QString::number(accounts));
}

TEST_F(InitDataTest, AZeroTotalShowsZero) {
    frmInitData* w = open();
    w->ChooseView(frmInitData::kTrialView);
    const int total = grid()->rows() - 1;
    // Unlike amount cells, which are blank at zero, the total row writes a plain 0.
    EXPECT_EQ(grid()->rowTexts(total).mid(3), (QStringList{"0", "0", "0", "0", "0", "0"}));
}

TEST_F(InitDataTest, SavingShowsTheSumsAndWhatIsStoredInTheSameView) {
    frmInitData* w = open();
    enter("10201", kOpeningDebit, "100");
    enter("10202", kOpeningDebit, "50");
    enter("105", kOpeningDebit, "100");
    // 105 gets a figure on both sides; saving nets them to 100 - 30 = 70 debit, both in the grid
    // and in the books.
    enter("105", kOpeningCredit, "30");
    w->ChooseView(frmInitData::kSaveView);
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(w->information()->text(), frmInitData::kSaved);
    EXPECT_EQ(cell("102", kOpeningDebit), "150.00");
    EXPECT_EQ(stored("102", 4).jfye, Money::fromUnits(150));
    // A balance is held on one side.
    EXPECT_EQ(cell("105", kOpeningDebit), "70.00");
    EXPECT_EQ(cell("105", kOpeningCredit), "");
    EXPECT_EQ(stored("105", 4).dfye, Money());
    EXPECT_EQ(grid()->rows(), int(w->rows().size()) + 1);
    // Saving keeps the entry layout, with sub-accounts visible and no total row.
    EXPECT_FALSE(grid()->isRowHidden(rowOf("10201")));
}

TEST_F(InitDataTest, ACellClearedAndSavedStoresZero) {
    // Without movements the year opening equals the opening balance, so both columns are filled to
    // start from consistent books.
    execute("update kmmx set M04_Jfye = ?, M00_Jfye = ? where km_id = '105'", {Money::fromUnits(500), Money::fromUnits(500)});
    frmInitData* w = open();
    ASSERT_EQ(cell("105", kOpeningDebit), "500.00");
    grid()->setRowCol(rowOf("105"), kOpeningDebit);
    w->GridEdit(8);
    w->editor()->clear();
    QTest::keyClick(w->editor(), Qt::Key_Return);
    w->ChooseView(frmInitData::kSaveView);
    EXPECT_EQ(w->information()->text(), frmInitData::kSaved);
    EXPECT_EQ(stored("105", 4).jfye, Money());
    // The year opening is worked out again on saving, so clearing the one visible figure brings it
    // to zero as well.
    EXPECT_EQ(stored("105", 0).jfye, Money());
    // Rereads the books, which shows that the blank comes from the stored zero and is not just
    // left over from typing.
    w->ChooseView(frmInitData::kEntryView);
    EXPECT_EQ(cell("105", kOpeningDebit), "");
}

TEST_F(InitDataTest, TypedFiguresFollowTheirAccountsWhenTheChartChangesMeanwhile) {
    frmInitData* w = open();
    enter("105", kOpeningDebit, "5");
    enter("107", kOpeningDebit, "7");
    enter("108", kOpeningDebit, "8");
    // The chart window opened from the wizard takes the connection and adds accounts.
    modMain::OpenDatabase();
    // 106 sorts between 105 and 107 and pushes the later rows down, so figures kept by row number
    // would end up on the wrong accounts.
    modMain::SharedDb().execute("insert into kmmx (km_id, km_name, km_mx) values ('106', '新科目', 1)");
    // 107 stops being a detail account and gets 10701 below it, so the 7 typed for it has no cell
    // to return to.
    modMain::SharedDb().execute("update kmmx set km_mx = 0 where km_id = '107'");
    modMain::SharedDb().execute("insert into kmmx (km_id, km_name, km_mx) values ('10701', '下级', 1)");
    // The shared connection is gone at this point, and the window has to read and save without the
    // one it opened with.
    modMain::ReleaseDatabase();

    // The typed figures are kept by code; the one of 107, now a summary account, is named.
    w->ChooseView(frmInitData::kEntryView);
    EXPECT_EQ(recorder.texts(), QStringList{"以下科目的数据未能保留：107 库存材料"});
    recorder.messages.clear();
    EXPECT_EQ(cell("106", 2), "新科目 ");
    EXPECT_EQ(cell("105", kOpeningDebit), "5.00");
    EXPECT_EQ(cell("106", kOpeningDebit), "");
    EXPECT_EQ(cell("108", kOpeningDebit), "8.00");
    EXPECT_EQ(grid()->cellBackColorAt(rowOf("107"), kOpeningDebit), kYellow);
    EXPECT_EQ(cell("107", kOpeningDebit), "");

    // The new sub-account supplies the figure for 107: after saving, the summary shows 3, not the
    // 7 that was dropped.
    enter("10701", kOpeningDebit, "3");
    w->ChooseView(frmInitData::kSaveView);
    EXPECT_EQ(w->information()->text(), frmInitData::kSaved);
    EXPECT_EQ(cell("107", kOpeningDebit), "3.00");
    EXPECT_EQ(stored("105", 4).jfye, Money::fromUnits(5));
    EXPECT_EQ(stored("106", 4).jfye, Money());
    EXPECT_EQ(stored("107", 4).jfye, Money::fromUnits(3));
    EXPECT_EQ(stored("108", 4).jfye, Money::fromUnits(8));
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(InitDataTest, AViewOverFiguresTheChartTookAwayStoresNothingAndNamesThem) {
    const struct {
        QString view;
        const char* code;
        const char* text;
    } cases[] = {
        {frmInitData::kSaveView, "107", "以下科目的数据未能保留：107 库存材料"},
        {frmInitData::kTrialView, "108", "以下科目的数据未能保留：108 应收帐款"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case opens a new window on the same books, so the second starts with 107 already
        // deleted and 5 stored for 105.
        delete window.data();
        recorder.messages.clear();
        frmInitData* w = open();
        enter("105", kOpeningDebit, "5");
        enter(c.code, kOpeningDebit, "7");
        execute("delete from kmmx where km_id = ?", {c.code});
        // Taken after the account is deleted, so a difference can come only from choosing the
        // view.
        const auto before = snapshot();
        w->ChooseView(c.view);
        EXPECT_EQ(recorder.texts(), QStringList{c.text});
        EXPECT_EQ(snapshot(), before);
        // The requested view is abandoned and the window is back in the entry view, where the
        // operator sees what was kept before storing it.
        EXPECT_EQ(w->information()->text(), frmInitData::kEntryView);
        EXPECT_EQ(w->viewBox()->currentText(), frmInitData::kEntryView);
        EXPECT_EQ(rowOf(c.code), -1);
        EXPECT_EQ(cell("105", kOpeningDebit), "5.00");
        // Named once, the next save stores what was kept.
        recorder.messages.clear();
        w->ChooseView(frmInitData::kSaveView);
        EXPECT_TRUE(recorder.messages.isEmpty());
        EXPECT_EQ(w->information()->text(), frmInitData::kSaved);
        EXPECT_EQ(stored("105", 4).jfye, Money::fromUnits(5));
    }
}

TEST_F(InitDataTest, AChangeInTheChartWindowRefreshesTheRowsAndNamesWhatCannotBeKept) {
    frmInitData* w = open();
    // open() creates the window directly, so it is registered by name here for the chart window's
    // change to reach it.
    WindowRegistry::Adopt("frmInitData", w);
    enter("105", kOpeningDebit, "5");
    enter("107", kOpeningDebit, "7");
    auto* chart = new frmSubject;
    QPointer<frmSubject> chartAlive(chart);
    chart->show();
    // Nodes of the chart's tree are keyed by "A" and the account code.
    chart->SubTree()->setCurrentItem(chart->nodeByKey("A107"));
    chart->cmdDelete_Click();
    // Deleted through the QPointer, so a chart window that has already deleted itself is not
    // deleted twice.
    delete chartAlive.data();

    // The message comes from the deletion in the chart window alone; no view was chosen in
    // between.
    EXPECT_EQ(recorder.texts(), QStringList{"以下科目的数据未能保留：107 库存材料"});
    EXPECT_EQ(rowOf("107"), -1);
    EXPECT_EQ(grid()->rows(), int(w->rows().size()) + 1);
    EXPECT_EQ(cell("105", kOpeningDebit), "5.00");
    // The refresh rereads the accounts but does not store: the 5 for 105 is still waiting for a
    // save.
    EXPECT_TRUE(w->HasUnstoredFigures());
    recorder.messages.clear();
    w->ChooseView(frmInitData::kSaveView);
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(stored("105", 4).jfye, Money::fromUnits(5));
}

TEST_F(InitDataTest, UnstoredFiguresAreThoseThatDifferFromTheBooks) {
    execute("update kmmx set M04_Jfye = ?, M00_Jfye = ? where km_id = '105'", {Money::fromUnits(500), Money::fromUnits(500)});
    frmInitData* w = open();
    EXPECT_FALSE(w->HasUnstoredFigures());
    enter("101", kOpeningDebit, "10");
    EXPECT_TRUE(w->HasUnstoredFigures());
    w->ChooseView(frmInitData::kEntryView);  // a reread of the chart stores nothing
    EXPECT_TRUE(w->HasUnstoredFigures());
    w->ChooseView(frmInitData::kSaveView);
    EXPECT_FALSE(w->HasUnstoredFigures());
    // The same figure typed again, and a pending editor.
    w->ChooseView(frmInitData::kEntryView);
    // Figures are compared by value, so typing the stored 500 again does not count as a change.
    enter("105", kOpeningDebit, "500");
    EXPECT_FALSE(w->HasUnstoredFigures());
    // A text still in the editor counts too, before it reaches the cell; Esc takes it back and the
    // figures match the books again.
    type("105", kOpeningDebit, "501");
    EXPECT_TRUE(w->HasUnstoredFigures());
    QTest::keyClick(w->editor(), Qt::Key_Escape);
    EXPECT_FALSE(w->HasUnstoredFigures());
    // The trial balance stores before it shows, so it leaves nothing unstored either.
    w->ChooseView(frmInitData::kTrialView);
    EXPECT_FALSE(w->HasUnstoredFigures());
}

TEST_F(InitDataTest, NothingIsStoredOnceTheAccountSetIsEnabled) {
    frmInitData* w = open();
    enter("101", kOpeningDebit, "1000");
    // The account set is enabled after the window has loaded and a figure has been typed, so the
    // state has to be checked when storing, not just on opening.
    execute("update Status set IniInfo = 1");
    const auto before = snapshot();
    for (const QString& view : {frmInitData::kSaveView, frmInitData::kTrialView}) {
        SCOPED_TRACE(view.toStdString());
        recorder.messages.clear();
        w->ChooseView(view);
        EXPECT_EQ(recorder.texts(), QStringList{OpeningBalances::kAccountSetEnabled});
        EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Information);
        EXPECT_NE(w->information()->text(), frmInitData::kSaved);
        EXPECT_EQ(snapshot(), before);
    }
    // The trial balance of what is stored is still shown.
    EXPECT_TRUE(grid()->isRowHidden(rowOf("10201")));
    // The typed 1000 is gone from the grid, since this view now shows the books, which never
    // received it.
    EXPECT_EQ(cell("101", kOpeningDebit), "");
}

TEST_F(InitDataTest, AFailedStoreIsReportedAndChangesNothing) {
    frmInitData* w = open();
    enter("101", kOpeningDebit, "1000");
    enter("105", kOpeningDebit, "5");
    const auto before = snapshot();
    // The second round works with the same typed figures, which shows that a failed save leaves
    // them fit for another try.
    for (const QString& view : {frmInitData::kSaveView, frmInitData::kTrialView}) {
        SCOPED_TRACE(view.toStdString());
        recorder.messages.clear();
        engine::FailurePlan plan;
        // The plan makes a write fail while the figures are being stored. It belongs to this pass
        // of the loop, so the entry after the loop runs without it.
        plan.failWrite(3);
        w->ChooseView(view);
        ASSERT_EQ(recorder.messages.size(), 1);
        EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
        // Unchanged books mean that a store takes effect as a whole or not at all.
        EXPECT_EQ(snapshot(), before);
        // After the failure the window has to be usable again: grid visible, entry view selected,
        // typed figures in place and no total row left behind.
        EXPECT_FALSE(grid()->isHidden());
        EXPECT_EQ(w->information()->text(), QString());
        EXPECT_EQ(w->viewBox()->currentText(), frmInitData::kEntryView);
        EXPECT_EQ(cell("101", kOpeningDebit), "1000.00");
        EXPECT_EQ(grid()->rows(), int(w->rows().size()) + 1);
    }
    // Typing goes on where it stopped.
    enter("105", kOpeningDebit, "6");
    EXPECT_EQ(cell("105", kOpeningDebit), "6.00");
}

TEST_F(InitDataTest, APendingRefusedTextStopsAView) {
    frmInitData* w = open();
    // No Return follows, so the text is still in the editor when the view is chosen. The view has
    // to take it in first, and its refusal stops the save before the books are touched.
    type("101", kOpeningDebit, "1e3");
    const auto before = snapshot();
    w->ChooseView(frmInitData::kSaveView);
    EXPECT_EQ(recorder.texts(), QStringList{"请输入数字值！"});
    EXPECT_TRUE(w->isEditing());
    EXPECT_EQ(w->information()->text(), QString());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(InitDataTest, TheViewListAndTextsThatAreNoView) {
    frmInitData* w = open();
    // Opening the list fills it again, so the three views are offered even after it was emptied.
    w->viewBox()->clear();
    w->viewBox()->showPopup();
    w->viewBox()->hidePopup();
    ASSERT_EQ(w->viewBox()->count(), 3);
    EXPECT_EQ(w->viewBox()->itemText(0), frmInitData::kEntryView);
    EXPECT_EQ(w->viewBox()->itemText(1), frmInitData::kTrialView);
    EXPECT_EQ(w->viewBox()->itemText(2), frmInitData::kSaveView);
    // Choosing an item from the list runs its view.
    emit w->viewBox()->activated(1);
    EXPECT_EQ(w->information()->text(), frmInitData::kTrialView);

    const auto before = snapshot();
    // A view's text has to match exactly; an empty or merely similar one changes neither the view
    // nor the books and gives no message.
    for (const char* other : {"", "试算", "保存数据!"}) {
        w->ChooseView(QString::fromUtf8(other));
        EXPECT_EQ(w->information()->text(), frmInitData::kTrialView) << other;
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(InitDataTest, AnEmptyChartShowsTheHeaderOnlyInEveryView) {
    execute("delete from kmmx");
    frmInitData* w = open();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(grid()->rows(), 1);
    for (const QString& view : {frmInitData::kTrialView, frmInitData::kSaveView, frmInitData::kEntryView}) {
        w->ChooseView(view);
        // With no accounts the trial balance adds no total row either, so the header stays the
        // sole row.
        EXPECT_EQ(grid()->rows(), 1) << view.toStdString();
        // There is no account row to edit, so the key must not open the editor over the header.
        w->GridEdit('1', "1");
        EXPECT_FALSE(w->isEditing());
    }
    // A save that had nothing to store does not claim to have saved.
    EXPECT_NE(w->information()->text(), frmInitData::kSaved);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(InitDataTest, TheGridFillsTheWindowBelowTheViewBoxes) {
    frmInitData* w = open();
    w->resize(forms::twipsToPixels(QSize(9000, 6000)));
    const QRect g = forms::geometryTwips(grid());
    EXPECT_EQ(g.left(), 0);
    // Positions are whole pixels, so a value given in twips may be off by up to one pixel, or 15
    // twips.
    EXPECT_NEAR(g.top(), 360, 15);
    EXPECT_NEAR(g.width(), forms::pixelsToTwips(w->width()), 15);
    EXPECT_NEAR(g.height(), forms::pixelsToTwips(w->height()) - 300, 15);
    // A window 200 twips high is lower than the 360 the grid normally starts at, so the grid moves
    // to the top edge.
    w->resize(forms::twipsToPixels(QSize(9000, 200)));
    EXPECT_EQ(forms::geometryTwips(grid()).top(), 0);
}

TEST_F(InitDataTest, OpensWideEnoughToShowEveryColumn) {
    open();
    int columns = 0;
    // Column widths are in twips and the viewport in pixels, hence the conversion of the sum
    // below. Hidden columns add 0.
    for (int c = 0; c < grid()->cols(); ++c)
        columns += grid()->colWidth(c);
    EXPECT_GE(grid()->viewport()->width(), forms::twipsToPixels(columns));
    EXPECT_GE(grid()->colWidth(kOpeningCredit), 1000);
}

TEST_F(InitDataTest, ClosingDropsWhatIsNotStoredAndReleasesTheConnection) {
    frmInitData* w = open();
    enter("101", kOpeningDebit, "1000");
    // This text would be refused on leaving the cell. Closing must drop it without a message and
    // without keeping the window open.
    type("105", kOpeningDebit, "abc");
    const auto before = snapshot();
    w->close();
    waitGone(window);
    // The connection the window held since opening is released together with it.
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(InitDataTest, ClosingLeavesAConnectionThatIsNotItsOwn) {
    frmInitData* w = open();
    // The shared connection is replaced while the window is open, as another window would do.
    CDatabase& other = modMain::OpenDatabase();
    w->close();
    waitGone(window);
    // On closing, the window may release the shared connection only if it is still the one it
    // opened; otherwise it would cut off the new holder.
    EXPECT_EQ(modMain::gDatabase(), &other);
}
