// Voucher entry on the supplied chart and summaries: opening by role, the cell editors and their
// commit rules, the pick list, the pop-ups, navigation, audit, closing and a failed store.
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FailureInjection.h"
#include "platform/forms/FlexGrid.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"
#include "vouchers/frmBalance.h"
#include "vouchers/frmEntry.h"
#include "vouchers/frmKeep.h"
#include "vouchers/frmUnBalance.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace testing_support;
using forms::FlexGrid;

namespace {

// The operator whose vouchers the tests expect to be editable. The default maker of store and
// storeBalanced and the expected header texts spell the same name out, so a change here has to be
// made there too; otherwise the stored vouchers belong to another maker and open read-only.
const QString kMaker = QStringLiteral("许慧敏");
const QString kAuditor = QStringLiteral("邓立新");

// One line of a voucher as the tests write it straight into the books. It is filled by position:
// code, name, debit, credit, summary. An omitted summary is one blank, not an empty text, and this
// is also what the window stores for a line without one, as in "101|现金| |100|0".
struct StoredLine {
    QString code;
    QString name;
    Money debit{};
    Money credit{};
    QString summary = QStringLiteral(" ");
};

// Fixture for one voucher entry window on books of its own. Tests write vouchers with sql, store
// and storeBalanced, open the window, drive its editors through typeInto, pick and their
// combinations, then compare the labels, the grid, the recorded messages and the rows read back by
// stored. The operator and the period live in modMain's globals, which the window reads, so they
// must be set before open is called.
class EntryWindowTest : public ::testing::Test {
protected:
    // The open period is set twice, in the Status row and in the program's own account set, and
    // both have to say January 2024. A save compares the two: when only the row moves on, it is
    // refused with the message that the period has changed.
    void SetUp() override {
        sql("update Status set Year = '2024', Month = '1', StartMonth = '1', IniInfo = 1");
        modMain::SetAccountSet({2024, 1, 1, true, QString()});
        login(kMaker, Rights::kVoucherMaker);
    }
    // The window goes first, while the database and the globals it uses still exist. It is deleted
    // directly because close() can be refused while a voucher is incomplete. The pointer may
    // already be null when a test deleted the window or the window deleted itself.
    void TearDown() override {
        if (window) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete window.data();
        }
        QApplication::processEvents();
        modMain::ReleaseDatabase();
        modMain::gUserName.clear();
        modMain::gUserLevel.clear();
        modMain::gYear.clear();
        modMain::gMonth.clear();
    }

    // Changes only the two globals. A window that is already open goes on with the rights it
    // worked out before, until it is told through OperatorChanged.
    static void login(const QString& name, const QString& role) {
        modMain::gUserName = name;
        modMain::gUserLevel = role;
    }

    // Another operator, as the login tells the windows left open.
    static void loginTellingWindows(const QString& name, const QString& role) {
        login(name, role);
        WindowRegistry::InvokeEach("OperatorChanged");
    }

    // Opens a window as the program would. With id 0 no number is set and the window chooses by
    // role: a new voucher for a maker, voucher 1 for an auditor. A number has to be given before
    // show(). The fixture keeps track of one window only, so a test that opens several in a loop
    // deletes each before the next.
    frmEntry* open(qint64 id = 0) {
        window = new frmEntry;
        if (id)
            window->setID(id);
        window->show();
        window->activateWindow();
        // The editors commit on losing the focus, so the window has to be the active one for
        // hasFocus() and the mouse test to work. Processing the events lets showing and activation
        // finish before the test looks.
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
        return window;
    }

    // Writes directly to the books without telling the window. Tests use it after open() to play
    // another program that changes the data meanwhile.
    void sql(const QString& statement, const QVariantList& params = {}) {
        withBooks([&](engine::Database db) { return db.execute(statement, params); });
    }
    // A stored voucher, dated in January 2024, written as the books hold it.
    void store(qint64 id, const QList<StoredLine>& lines, const QString& maker = QStringLiteral("许慧敏"),
               const QString& auditor = QStringLiteral(" "), const QString& poster = QStringLiteral(" ")) {
        // The date, 5 January 2024, and the attachment count of 2 are fixed, and tests expect both
        // in the header. A single blank as auditor or poster means not audited or not posted.
        // Nothing is checked here, so a test can also store what the window would refuse.
        sql("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) values (?, ?, ?, ?, ?, 2)",
            {id, QDate(2024, 1, 5), maker, auditor, poster});
        for (const StoredLine& l : lines)
            sql("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ?, ?, ?)",
                {id, l.code, l.name, l.summary, l.debit, l.credit});
    }
    void storeBalanced(qint64 id, const QString& maker = QStringLiteral("许慧敏"),
                       const QString& auditor = QStringLiteral(" ")) {
        // Debits 100 to 101 and credits 100 to 10201. Only the first line gets a summary; the
        // second keeps the single blank.
        store(id,
              {{"101", "现金", Money::fromUnits(100), {}, "提取现金"}, {"10201", "工商银行", {}, Money::fromUnits(100)}},
              maker, auditor);
    }
    // "id|date|maker|auditor|poster|attachments" and one "code|name|summary|debit|credit" per line.
    QStringList stored(qint64 id) {
        // Reads the voucher back in one list, header first, so [0] is the header and [1] the first
        // line. When the header is missing the list begins with the lines, and when nothing is
        // stored it is empty. Amounts appear as the books hold them, 100 and 0, not as the grid
        // formats them.
        return withBooks([id](engine::Database db) {
            QStringList out;
            for (auto rs = db.openRecordset("select * from jzpz where pz_id = ?", {id}); !rs.eof(); rs.moveNext())
                out << QStringList{rs.text("pz_id"), rs.text("pz_date"), rs.text("pz_zd"), rs.text("pz_sh"),
                                   rs.text("pz_jz"), rs.text("pz_fjzs")}
                           .join(u'|');
            for (auto rs = db.openRecordset("select * from pzmx where pz_id = ?", {id}); !rs.eof(); rs.moveNext())
                out << QStringList{rs.text("km_id"), rs.text("km_name"), rs.text("pz_zy"), rs.text("jf_je"),
                                   rs.text("df_je")}
                           .join(u'|');
            return out;
        });
    }
    // Counts headers only; lines left without a header do not show up here.
    qint64 voucherCount() {
        return withBooks([](engine::Database db) {
            return db.openRecordset("select count(*) as n from jzpz").integer("n");
        });
    }

    FlexGrid* grid() const { return window->grid(); }
    QString cell(int row, int col) const { return grid()->textMatrix(row, col); }
    QString labelText(const char* name) const { return window->label(QString::fromLatin1(name))->text(); }

    // Opens the text editor over the cell and puts `text` in it.
    void typeInto(int row, int col, const QString& text) {
        // Moving to the cell first also leaves an editor still open on another cell, and so
        // commits it. The editor's starting text does not matter, because setText replaces it
        // whole.
        grid()->setRowCol(row, col);
        window->GridEdit(32);
        // A failed ASSERT ends only this helper, not the test that called it. The test runs on and
        // may report further failures that follow from this one.
        ASSERT_TRUE(window->isTextEditing());
        window->textEditor()->setText(text);
    }
    // Leaves the edited cell for another one, as a click elsewhere does.
    void leaveTo(int row, int col) { grid()->setRowCol(row, col); }
    // Puts an account on a line through the pick list.
    void pick(int row, const QString& code) {
        // Goes the way an operator does: open the account editor, drop the list down, choose an
        // item. The window then writes both the name and the hidden code into the line.
        grid()->setRowCol(row, frmEntry::ColAccount);
        window->GridEdit(32);
        window->accountEditor()->showPopup();
        QListWidget* list = window->pickList();
        ASSERT_TRUE(list->isVisible());
        // An item built with an empty name has only the code at its start, so the account is found
        // by code alone and the caller need not know its name. The check that follows demands
        // exactly one match.
        const auto found = list->findItems(PickListItem(code, QString()).left(16), Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1) << code.toStdString();
        emit list->itemClicked(found.first());
    }
    // A line with an account and an amount, the amount committed by leaving the cell.
    void fillLine(int row, const QString& code, int col, const QString& amount) {
        // The account comes first, then the amount, and moving to the summary of the same line
        // commits the amount by the leave rule. That formats it, "100" to "100.00", and blanks the
        // opposite side.
        pick(row, code);
        typeInto(row, col, amount);
        leaveTo(row, frmEntry::ColSummary);
    }
    // A cell typed and left for another line's summary.
    void typeCell(int row, int col, const QString& text) {
        typeInto(row, col, text);
        leaveTo(row == 1 ? 2 : 1, frmEntry::ColSummary);
    }
    // Account text typed into a line and left.
    void typeAccount(int row, const QString& text) {
        // Types into the editor without opening the list, so the window has to find the account
        // from the text when the cell is left. An empty text clears the account.
        grid()->setRowCol(row, frmEntry::ColAccount);
        window->GridEdit(32);
        ASSERT_TRUE(window->isAccountEditing());
        window->accountEditor()->setEditText(text);
        leaveTo(row, frmEntry::ColSummary);
    }
    // Voucher 1 of the two lines that storeBalanced stores, typed.
    void typeBalanced() {
        // Both lines stay without a summary, so they are stored with the single blank. The
        // attachment count is left as it was.
        fillLine(1, "101", frmEntry::ColDebit, "100");
        fillLine(2, "10201", frmEntry::ColCredit, "100");
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the recorder. Each
    // test gets a new fixture, hence new books and an empty message list.
    TempProgramFolder folder;
    MessageRecorder recorder;
    // Does not own the window. It becomes null when the window is deleted, whether by a test or by
    // the window itself on closing, which is what TearDown relies on.
    QPointer<frmEntry> window;
};

}  // namespace

// --- opening ---------------------------------------------------------------------------------------

TEST_F(EntryWindowTest, AMakerGetsANewVoucherNumberedAboveTheLast) {
    // The new number is the highest stored one plus one: vouchers 1 and 2 are there, so 3 is
    // offered.
    storeBalanced(1);
    storeBalanced(2);
    frmEntry* w = open();
    // The text after << is evaluated only when the check fails, so recorder.last() is not called
    // on an empty list here. The same form is used throughout the tests.
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    EXPECT_EQ(w->windowTitle(), "凭证录入");
    EXPECT_EQ(w->ID(), 3);
    EXPECT_EQ(w->NextIDValue(), 3);
    EXPECT_EQ(w->voucherNumber()->text(), "3");
    EXPECT_EQ(w->attachments()->text(), "0");
    EXPECT_EQ(labelText("lblzd"), kMaker);
    EXPECT_EQ(labelText("lblsh"), "");
    EXPECT_EQ(labelText("lblJf"), "");
    EXPECT_EQ(labelText("lblDx"), "");
    // Today lies outside the open period: the last voucher's date.
    EXPECT_EQ(w->dateEdit()->date(), QDate(2024, 1, 5));
    EXPECT_EQ(w->dateEdit()->displayFormat(), "yyyy年M月d日");
    EXPECT_TRUE(w->dateEdit()->calendarPopup());
    // One heading row and the two empty lines a new voucher starts with. A form without a voucher
    // has the heading row only.
    EXPECT_EQ(grid()->rows(), 3);
    EXPECT_TRUE(w->IsEmpty());
    EXPECT_TRUE(w->AllowEdit());
    EXPECT_TRUE(w->dateEdit()->isEnabled());
    EXPECT_TRUE(w->attachmentSpinner()->isEnabled());
    EXPECT_TRUE(grid()->isVisible());
    QStringList titles;
    for (int c = 0; c < grid()->cols(); ++c)
        titles << cell(0, c);
    EXPECT_EQ(titles, (QStringList{"", "会计科目", "摘  要", "借方金额", "贷方金额", ""}));
    EXPECT_TRUE(grid()->isColHidden(frmEntry::ColCode));
}

TEST_F(EntryWindowTest, AnAuditorGetsVoucherOneReadOnly) {
    // The amount of 250 differs from voucher 2's 100, so the totals prove that voucher 1 is the
    // one shown.
    store(1, {{"101", "现金", Money::fromUnits(250), {}, "提取现金"}, {"10201", "工商银行", {}, Money::fromUnits(250)}});
    storeBalanced(2);
    login(kAuditor, Rights::kVoucherAuditor);
    frmEntry* w = open();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(w->ID(), 1);
    EXPECT_EQ(w->voucherNumber()->text(), "1");
    EXPECT_EQ(w->attachments()->text(), "2");
    EXPECT_EQ(labelText("lblzd"), kMaker);
    EXPECT_EQ(w->dateEdit()->date(), QDate(2024, 1, 5));
    EXPECT_EQ(grid()->rows(), 3);
    // Texts loaded from the books carry a trailing blank in the grid, while typed or picked ones
    // do not. Other tests therefore trim a loaded cell before comparing it. A side without an
    // amount is shown empty, not as 0.00.
    EXPECT_EQ(grid()->rowTexts(1), (QStringList{"", "现金 ", "提取现金 ", "250.00", "", "101 "}));
    EXPECT_EQ(labelText("lblJf"), "250.00");
    EXPECT_EQ(labelText("lblDf"), "250.00");
    EXPECT_EQ(labelText("lblDx"), AmountToCapital(Money::fromUnits(250)));
    EXPECT_FALSE(w->AllowEdit());
    EXPECT_FALSE(w->dateEdit()->isEnabled());
    EXPECT_FALSE(w->attachmentSpinner()->isEnabled());
    // Read-only: no editor opens.
    grid()->setRowCol(1, frmEntry::ColDebit);
    w->GridEdit(32);
    EXPECT_FALSE(w->isTextEditing());
}

TEST_F(EntryWindowTest, AnAuditorWithNoVoucherIsRefusedAndSeesAnEmptyForm) {
    // Unlike a maker, an auditor cannot start a voucher, so empty books leave nothing to show. The
    // window stays open with number 0 after the message instead of closing.
    login(kAuditor, Rights::kVoucherAuditor);
    frmEntry* w = open();
    ASSERT_EQ(recorder.texts(), QStringList{Rights::kStartVoucherRefused});
    EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
    EXPECT_EQ(w->ID(), 0);
    EXPECT_TRUE(w->IsEmpty());
    EXPECT_FALSE(w->AllowEdit());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(EntryWindowTest, BooksThatCannotBeOpenedAreReportedAndTheWindowCloses) {
    ASSERT_TRUE(QFile::remove(folder.dbPath()));
    open();
    QApplication::processEvents();
    // processEvents does not deliver deferred deletions, so they are sent explicitly here. The
    // last check accepts both outcomes, a window already deleted or one merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
    EXPECT_TRUE(!window || !window->isVisible());
}

TEST_F(EntryWindowTest, ANumberGivenBeforeShowingOpensThatVoucher) {
    // The second voucher's maker is the other operator, which is what makes it read-only for the
    // maker logged in.
    storeBalanced(1);
    storeBalanced(2, kAuditor);
    frmEntry* w = open(2);
    EXPECT_EQ(w->ID(), 2);
    EXPECT_EQ(labelText("lblzd"), kAuditor);
    EXPECT_FALSE(w->AllowEdit());  // another maker's voucher
}

TEST_F(EntryWindowTest, ANumberWithoutAVoucherClearsTheHeaderAndTheLines) {
    storeBalanced(1);
    frmEntry* w = open(1);
    // The number asked for is kept, but everything belonging to a voucher is emptied. One grid row
    // is left, the headings, so no line can be typed into.
    w->FillGrid(7);
    EXPECT_EQ(w->ID(), 7);
    EXPECT_EQ(w->voucherNumber()->text(), "");
    EXPECT_EQ(w->attachments()->text(), "");
    EXPECT_EQ(labelText("lblzd"), "");
    EXPECT_EQ(labelText("lblJf"), "");
    EXPECT_EQ(w->dateEdit()->text().trimmed(), "");
    EXPECT_EQ(grid()->rows(), 1);
    EXPECT_FALSE(w->AllowEdit());
}

// --- the cell editors ----------------------------------------------------------------------------------

TEST_F(EntryWindowTest, LeavingAnAmountCellFormatsItClearsTheOtherSideAndUpdatesTheTotals) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // At least two decimals are shown and further ones are kept: 12.5 becomes 12.50, 12.345 stays.
    // Blanks around the number are dropped and a minus sign is accepted.
    for (const Case& c : {Case{"100", "100.00"}, {"12.5", "12.50"}, {"12.345", "12.345"}, {" 7 ", "7.00"},
                          {"-5", "-5.00"}}) {
        open();
        // The credit is entered first so that there is something for the debit to clear. A side
        // whose total is nothing shows an empty label rather than 0.00.
        typeCell(1, frmEntry::ColCredit, "30");
        typeInto(1, frmEntry::ColDebit, c.typed);
        leaveTo(2, frmEntry::ColSummary);
        EXPECT_FALSE(window->isTextEditing()) << c.typed;
        EXPECT_EQ(cell(1, frmEntry::ColDebit), c.shown) << c.typed;
        EXPECT_EQ(cell(1, frmEntry::ColCredit), "") << c.typed;
        EXPECT_EQ(labelText("lblJf"), c.shown) << c.typed;
        EXPECT_EQ(labelText("lblDf"), "") << c.typed;
        EXPECT_TRUE(recorder.messages.isEmpty()) << c.typed;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
}

TEST_F(EntryWindowTest, ClickingAnotherCellWithTheMouseCommitsByTheLeaveRule) {
    // The editor loses the focus before the grid sees the press that moves the cell.
    open();
    typeCell(1, frmEntry::ColCredit, "30");
    typeInto(1, frmEntry::ColDebit, "100");
    ASSERT_TRUE(window->textEditor()->hasFocus());
    // cellRectAt is in the grid's coordinates, but the click is sent to the viewport, so the
    // centre of the cell is mapped from one to the other.
    const auto at = [&](int row, int col) {
        return grid()->viewport()->mapFrom(grid(), grid()->cellRectAt(row, col).center());
    };
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at(2, frmEntry::ColSummary));
    EXPECT_FALSE(window->isTextEditing());
    EXPECT_EQ(cell(1, frmEntry::ColDebit), "100.00");
    EXPECT_EQ(cell(1, frmEntry::ColCredit), "");
    EXPECT_EQ(labelText("lblJf"), "100.00");
    EXPECT_EQ(grid()->row(), 2);
    // A refused amount keeps the editor and the cell.
    typeInto(1, frmEntry::ColCredit, "abc");
    ASSERT_TRUE(window->textEditor()->hasFocus());
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at(2, frmEntry::ColSummary));
    // One click takes the focus from the editor and also tries to move the cell, yet the refusal
    // has to appear just once. The list therefore has to match exactly.
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::kNotANumber});
    EXPECT_TRUE(window->isTextEditing());
    EXPECT_EQ(grid()->row(), 1);
    EXPECT_EQ(cell(1, frmEntry::ColDebit), "100.00");
}

TEST_F(EntryWindowTest, EnterWritesTheAmountAsTypedAndKeepsTheOtherSide) {
    open();
    // The credit of 30 is there to show the difference from leaving the cell: Enter writes "100"
    // unformatted and leaves the credit alone. The total is still worked out from it and
    // formatted.
    typeCell(1, frmEntry::ColCredit, "30");
    typeInto(1, frmEntry::ColDebit, "100");
    QTest::keyClick(window->textEditor(), Qt::Key_Return);
    EXPECT_FALSE(window->isTextEditing());
    EXPECT_EQ(cell(1, frmEntry::ColDebit), "100");
    EXPECT_EQ(cell(1, frmEntry::ColCredit), "30.00");
    EXPECT_EQ(labelText("lblJf"), "100.00");
    // Moving on later does not reformat it.
    leaveTo(2, frmEntry::ColDebit);
    EXPECT_EQ(cell(1, frmEntry::ColDebit), "100");
}

TEST_F(EntryWindowTest, EscapeDropsTheTypedText) {
    open();
    typeCell(1, frmEntry::ColSummary, "原有摘要");
    typeInto(1, frmEntry::ColSummary, "新摘要");
    QTest::keyClick(window->textEditor(), Qt::Key_Escape);
    EXPECT_FALSE(window->isTextEditing());
    EXPECT_FALSE(window->textEditor()->isVisible());
    EXPECT_EQ(cell(1, frmEntry::ColSummary), "原有摘要");
    // Leaving the cell afterwards must not commit the dropped text after all.
    leaveTo(2, frmEntry::ColSummary);
    EXPECT_EQ(cell(1, frmEntry::ColSummary), "原有摘要");
}

TEST_F(EntryWindowTest, ClearingAnAmountAndLeavingBlanksItAndLowersTheTotals) {
    open();
    typeCell(1, frmEntry::ColDebit, "50");
    typeCell(2, frmEntry::ColDebit, "20");
    // 50 and 20 make 70; blanking the first leaves 20. An empty amount is a valid entry and gives
    // no message.
    ASSERT_EQ(labelText("lblJf"), "70.00");
    typeInto(1, frmEntry::ColDebit, "");
    leaveTo(2, frmEntry::ColSummary);
    EXPECT_FALSE(window->isTextEditing());
    EXPECT_EQ(cell(1, frmEntry::ColDebit), "");
    EXPECT_EQ(labelText("lblJf"), "20.00");
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(EntryWindowTest, AmountsThatAreNoNumberOrBeyondTheRangeAreRefusedAndTheEditorStays) {
    struct Case {
        const char* typed;
        QString message;
        bool enter;
    };
    // Grouping commas, exponents and trailing letters are no numbers here, and neither is 1.23456
    // with its five decimals. 999999999999999999 is well formed but larger than the largest
    // amount, so it gets the other message. Some texts are tried both ways, by Enter and by
    // leaving the cell.
    for (const Case& c : {Case{"abc", vouchers::kNotANumber, false}, {"abc", vouchers::kNotANumber, true},
                          {"1,234.5", vouchers::kNotANumber, false}, {"12abc", vouchers::kNotANumber, true},
                          {"1.23456", vouchers::kNotANumber, false}, {"1e3", vouchers::kNotANumber, false},
                          {"999999999999999999", vouchers::kOutOfRange, false},
                          {"999999999999999999", vouchers::kOutOfRange, true}}) {
        open();
        recorder.messages.clear();
        typeInto(1, frmEntry::ColDebit, c.typed);
        if (c.enter)
            QTest::keyClick(window->textEditor(), Qt::Key_Return);
        else
            window->SaveVoucherCommand();  // leaves the cell first
        // Exactly one message also shows that the save stopped at the refused cell and did not go
        // on to complain about the unfinished voucher.
        EXPECT_EQ(recorder.texts(), QStringList{c.message}) << c.typed;
        // EXPECT_EQ does not stop the test on failure, and first() must not be called on an empty
        // list, hence the guard.
        if (!recorder.messages.isEmpty()) {
            EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
        }
        EXPECT_TRUE(window->isTextEditing()) << c.typed;
        EXPECT_EQ(window->textEditor()->text(), c.typed);
        EXPECT_EQ(cell(1, frmEntry::ColDebit), "") << c.typed;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
}

TEST_F(EntryWindowTest, AnAmountThatWouldCarryTheTotalBeyondTheRangeIsRefused) {
    open();
    // Each amount fits by itself, but two of them make 1800000000000000, above the limit of
    // 922337203685477.5807. The check covers each side separately, which is why the same amount is
    // accepted as a credit further down.
    typeInto(1, frmEntry::ColDebit, "900000000000000");
    leaveTo(2, frmEntry::ColSummary);
    ASSERT_TRUE(recorder.messages.isEmpty());
    typeInto(2, frmEntry::ColDebit, "900000000000000");
    leaveTo(1, frmEntry::ColSummary);
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::kOutOfRange});
    EXPECT_TRUE(window->isTextEditing());
    EXPECT_EQ(cell(2, frmEntry::ColDebit), "");
    EXPECT_EQ(labelText("lblJf"), "900000000000000.00");
    // The same amount on the credit side is fine.
    window->textEditor()->clear();
    // The refused editor is still open and would be refused again on leaving the cell, so it is
    // dropped with Escape before the next entry.
    QTest::keyClick(window->textEditor(), Qt::Key_Escape);
    typeInto(2, frmEntry::ColCredit, "900000000000000");
    leaveTo(1, frmEntry::ColSummary);
    EXPECT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(labelText("lblDf"), "900000000000000.00");
}

TEST_F(EntryWindowTest, ArrowKeysCommitAndMoveBetweenLines) {
    open();
    // Down and Up write the text as they move the line. On the last line Down has nowhere to go,
    // so the row stays at 2.
    typeInto(1, frmEntry::ColSummary, "报销差旅费");
    QTest::keyClick(window->textEditor(), Qt::Key_Down);
    EXPECT_FALSE(window->isTextEditing());
    EXPECT_EQ(cell(1, frmEntry::ColSummary), "报销差旅费");
    EXPECT_EQ(grid()->row(), 2);
    typeInto(2, frmEntry::ColSummary, "x");
    QTest::keyClick(window->textEditor(), Qt::Key_Down);  // the last line: stays
    EXPECT_EQ(grid()->row(), 2);
    typeInto(2, frmEntry::ColSummary, "y");
    QTest::keyClick(window->textEditor(), Qt::Key_Up);
    EXPECT_EQ(grid()->row(), 1);
    EXPECT_EQ(cell(2, frmEntry::ColSummary), "y");
}

TEST_F(EntryWindowTest, ATypedCharacterStartsTheEditorWithIt) {
    open();
    typeCell(1, frmEntry::ColSummary, "旧");
    grid()->setRowCol(1, frmEntry::ColSummary);
    // The character is passed as key code and as text, and it replaces the old content of the
    // cell. Key 13, used below, opens the editor on the existing text instead.
    window->GridEdit(u'提', QStringLiteral("提"));
    EXPECT_EQ(window->textEditor()->text(), "提");
    QTest::keyClick(window->textEditor(), Qt::Key_Escape);
    window->GridEdit(13);
    EXPECT_EQ(window->textEditor()->text(), "旧");
}

// --- the account pick list -------------------------------------------------------------------------------

TEST_F(EntryWindowTest, ThePickListOffersDetailAccountsAndFillsNameAndCode) {
    open();
    grid()->setRowCol(1, frmEntry::ColAccount);
    window->GridEdit(32);
    ASSERT_TRUE(window->isAccountEditing());
    window->accountEditor()->showPopup();
    QListWidget* list = window->pickList();
    ASSERT_TRUE(list->isVisible());
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    EXPECT_TRUE(items.contains(PickListItem("10201", "工商银行")));
    EXPECT_TRUE(items.contains(PickListItem("101", "现金")));
    // 102 is only the sum of accounts such as 10201, and vouchers may be entered on detail
    // accounts only.
    EXPECT_FALSE(items.contains(PickListItem("102", "银行存款")));  // has sub-accounts
    // The choices live in the separate list widget; the combo box has no items of its own.
    EXPECT_EQ(window->accountEditor()->count(), 0);
    emit list->itemClicked(list->findItems(PickListItem("10201", "工商银行"), Qt::MatchExactly).first());
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(window->isAccountEditing());
    EXPECT_EQ(cell(1, frmEntry::ColAccount), "工商银行");
    EXPECT_EQ(cell(1, frmEntry::ColCode), "10201");
}

TEST_F(EntryWindowTest, AccountTextPicksTheDetailAccountItNamesOrIsRefusedOnLeaving) {
    open();
    struct Case {
        const char* typed;
        const char* name;
        const char* code;
        bool refused;
    };
    // The line was picked as 现金 (101).
    for (const Case& c : {Case{"10201", "工商银行", "10201", false}, {"建设银行", "建设银行", "10202", false},
                          {" 工商银行 ", "工商银行", "10201", false}, {"现金", "现金", "101", false},
                          {"工商", "工商", "", true}, {"102", "102", "", true}, {"", "", "", false}}) {
        // Each round starts from a line that has a code, so a code left over from before would
        // show up in the refused and empty cases.
        pick(1, "101");
        recorder.messages.clear();
        typeAccount(1, c.typed);
        EXPECT_EQ(cell(1, frmEntry::ColAccount), c.name) << c.typed;
        EXPECT_EQ(cell(1, frmEntry::ColCode), c.code) << c.typed;
        EXPECT_EQ(recorder.texts(), c.refused ? QStringList{vouchers::kNoSuchDetailAccount} : QStringList{})
            << c.typed;
    }
    // A code typed is stored like a picked account.
    typeAccount(1, "101");
    typeCell(1, frmEntry::ColDebit, "100");
    typeAccount(2, "10201");
    typeCell(2, frmEntry::ColCredit, "100");
    recorder.messages.clear();
    window->SaveVoucherCommand();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    // mid(1) skips the header and leaves only the lines to compare.
    EXPECT_EQ(stored(1).mid(1), (QStringList{"101|现金| |100|0", "10201|工商银行| |0|100"}));
}

TEST_F(EntryWindowTest, ATypedNameEqualToTheAccountsCurrentNameKeepsTheCode) {
    // The line keeps a copy of an older name; typing the account's name now keeps the line on it.
    store(1, {{"101", "库存现金", Money::fromUnits(5)}, {"10201", "工商银行", {}, Money::fromUnits(5)}});
    frmEntry* w = open(1);
    ASSERT_TRUE(w->AllowEdit());
    grid()->setRowCol(1, frmEntry::ColAccount);
    w->GridEdit(32);
    w->accountEditor()->setEditText("现金");
    leaveTo(1, frmEntry::ColSummary);
    // Trimmed because the code was loaded from the books and carries the trailing blank.
    EXPECT_EQ(cell(1, frmEntry::ColCode).trimmed(), "101");
}

TEST_F(EntryWindowTest, ClosingThePickListWithAnEmptiedEditorPutsTheAccountBack) {
    open();
    pick(1, "101");
    grid()->setRowCol(1, frmEntry::ColAccount);
    // A click on the grid opens the account editor as well, so this covers the way in that pick
    // does not use.
    emit grid()->clicked();
    ASSERT_TRUE(window->isAccountEditing());
    window->accountEditor()->showPopup();
    ASSERT_TRUE(window->pickList()->isVisible());
    window->accountEditor()->setEditText(QString());
    // The list closes when it loses the focus. The event is sent directly, so the result does not
    // depend on how the platform moves the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(window->pickList(), &out);
    EXPECT_FALSE(window->pickList()->isVisible());
    EXPECT_EQ(cell(1, frmEntry::ColAccount), "现金");
    // Closing the list without a choice cancels the edit, so leaving afterwards must not write the
    // emptied text. Clearing the text without the list open does remove the account.
    leaveTo(2, frmEntry::ColAccount);
    EXPECT_EQ(cell(1, frmEntry::ColAccount), "现金");
    EXPECT_EQ(cell(1, frmEntry::ColCode), "101");
}

// --- the pop-ups, lines and the spinner ---------------------------------------------------------------

TEST_F(EntryWindowTest, TheRightButtonOffersSummariesOnColumnTwoAndLineCommandsOnAmounts) {
    open();
    auto rightClick = [&](int col) {
        // Both menus are hidden first, because one left open by the previous click would make the
        // visibility checks meaningless.
        window->summaryMenu()->hide();
        window->lineMenu()->hide();
        grid()->setRowCol(1, col);
        emit grid()->mouseUp(FlexGrid::RightButton);
    };
    rightClick(frmEntry::ColSummary);
    ASSERT_TRUE(window->summaryMenu()->isVisible());
    EXPECT_FALSE(window->lineMenu()->isVisible());
    QStringList captions;
    // The menu also holds entries that are not summaries, and only actions with this object name
    // are counted. Two entries come before the first summary, so index 2 is 提取现金 and index 3 is
    // the one after it.
    for (QAction* a : window->summaryMenu()->actions())
        if (a->objectName() == "mnuFileItems")
            captions << a->text();
    EXPECT_EQ(captions.size(), 12);
    EXPECT_EQ(captions.first(), "提取现金");
    window->summaryMenu()->actions()[3]->trigger();
    EXPECT_EQ(cell(1, frmEntry::ColSummary), "现金存入银行");
    // Chosen while the cell's editor is open: the choice wins over the typed text.
    typeInto(1, frmEntry::ColSummary, "打了一半");
    rightClick(frmEntry::ColSummary);
    window->summaryMenu()->actions()[2]->trigger();
    EXPECT_FALSE(window->isTextEditing());
    EXPECT_EQ(cell(1, frmEntry::ColSummary), "提取现金");
    // With the editor closed by the choice, leaving the cell must not bring the half-typed text
    // back.
    leaveTo(2, frmEntry::ColSummary);
    EXPECT_EQ(cell(1, frmEntry::ColSummary), "提取现金");

    for (int col : {frmEntry::ColDebit, frmEntry::ColCredit}) {
        rightClick(col);
        EXPECT_TRUE(window->lineMenu()->isVisible()) << col;
        EXPECT_FALSE(window->summaryMenu()->isVisible()) << col;
    }
    rightClick(frmEntry::ColAccount);
    EXPECT_FALSE(window->lineMenu()->isVisible());
    EXPECT_FALSE(window->summaryMenu()->isVisible());

    window->lineMenu()->findChild<QAction*>("PopMenuAdd_Delete_Add")->trigger();
    EXPECT_EQ(grid()->rows(), 4);
}

TEST_F(EntryWindowTest, AVoucherThatMayNotChangeOffersNoPopUp) {
    storeBalanced(1, kAuditor);
    open(1);
    ASSERT_FALSE(window->AllowEdit());
    for (int col : {frmEntry::ColSummary, frmEntry::ColDebit}) {
        // The columns tried are ones that do open a menu on an editable voucher, so it is the
        // missing right that keeps both menus away.
        grid()->setRowCol(1, col);
        emit grid()->mouseUp(FlexGrid::RightButton);
        EXPECT_FALSE(window->summaryMenu()->isVisible());
        EXPECT_FALSE(window->lineMenu()->isVisible());
    }
    window->AddEntryLine();
    // Still the headings and two lines: the command checks the right itself, not just the menu
    // that offers it.
    EXPECT_EQ(grid()->rows(), 3);
}

TEST_F(EntryWindowTest, DeletingALineUpdatesTheTotalsAndKeepsTwoLines) {
    open();
    window->AddEntryLine();
    typeCell(3, frmEntry::ColDebit, "40");
    typeCell(1, frmEntry::ColDebit, "10");
    ASSERT_EQ(labelText("lblJf"), "50.00");
    // Deleting works on the grid's current line. Three lines with debits of 10 and 40 become two
    // with a total of 10; the next deletion would leave one line and is refused.
    grid()->setRowCol(3, frmEntry::ColDebit);
    window->DeleteEntryLine();
    EXPECT_EQ(grid()->rows(), 3);
    EXPECT_EQ(labelText("lblJf"), "10.00");
    window->DeleteEntryLine();
    EXPECT_EQ(recorder.texts(), QStringList{"凭证至少应有两条分录！"});
    EXPECT_EQ(recorder.messages.first().icon, forms::Icon::None);
    EXPECT_EQ(grid()->rows(), 3);
}

TEST_F(EntryWindowTest, TheSpinnerWritesItsValueIntoTheAttachmentCount) {
    open();
    // Setting the value and stepping it must both reach the text field, since that field shows the
    // attachment count.
    window->attachmentSpinner()->setValue(3);
    EXPECT_EQ(window->attachments()->text(), "3");
    window->attachmentSpinner()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(window->attachments()->text(), "4");
}

TEST_F(EntryWindowTest, TheSpinnersUpperArrowCountsTheAttachmentsUpAndTheLowerDown) {
    open();
    expectSpinnerSteps(window->attachmentSpinner(), window->attachments());
}

// --- toolbar and menus -----------------------------------------------------------------------------------

TEST_F(EntryWindowTest, TheToolbarHasItsButtonsAndTheOnesWithoutActionDoNothing) {
    storeBalanced(1);
    open();
    // An empty key stands for a separator. Buttons are counted from 1 and this list from 0, hence
    // keys[i - 1]. Other tests use the same positions, 17 for Auditing and 24 for Exit.
    const QStringList keys{"New", "Save", "Undo", "", "Print", "PreView", "", "Cut", "Copy", "Paste", "", "First",
                           "Prev", "Next", "Last", "", "Auditing", "", "AddItem", "DeleteItem", "", "ViewCode", "",
                           "Exit"};
    for (int i = 1; i <= 24; ++i) {
        QAction* a = window->button(i);
        ASSERT_TRUE(a) << i;
        EXPECT_EQ(a->isSeparator(), keys[i - 1].isEmpty()) << i;
        if (!a->isSeparator()) {
            EXPECT_EQ(a->objectName(), keys[i - 1]);
        }
    }
    EXPECT_EQ(window->button(12)->toolTip(), "第一张凭证");
    // Something typed has to be there, so that an undo, cut or paste that did act would be
    // noticed, and so would a save.
    typeInto(1, frmEntry::ColSummary, "未完");
    leaveTo(2, frmEntry::ColSummary);
    for (int i : {2, 3, 5, 6, 8, 9, 10, 22})
        window->button(i)->trigger();
    for (const char* name : {"mnuFileUndo", "mnuFileVerify", "mnuFilePrintSetup", "mnuFilePrintPreview", "mnuFilePrint",
                             "mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuViewSubject", "mnuViewItem",
                             "mnuViewCalc"})
        window->menuItem(name)->trigger();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    EXPECT_EQ(window->ID(), 2);
    EXPECT_EQ(cell(1, frmEntry::ColSummary), "未完");
    EXPECT_EQ(voucherCount(), 1);
    EXPECT_EQ(window->menuItem("mnuFileSave")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(window->menuItem("mnuFileVerify")->shortcut(), QKeySequence("F3"));
}

// --- save, new voucher and navigation ---------------------------------------------------------------------

TEST_F(EntryWindowTest, AMakerEntersAndSavesABalancedVoucher) {
    open();
    fillLine(1, "101", frmEntry::ColDebit, "100");
    typeInto(1, frmEntry::ColSummary, "提取现金");
    leaveTo(2, frmEntry::ColSummary);
    fillLine(2, "10201", frmEntry::ColCredit, "100");
    window->attachmentSpinner()->setValue(3);
    window->SaveVoucherCommand();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    EXPECT_TRUE(window->Successed());
    EXPECT_EQ(window->NextIDValue(), 2);
    // With no voucher stored and today outside the period, the voucher gets the first day of
    // January 2024. The blanks are the missing auditor and poster, and the 3 comes from the
    // spinner.
    EXPECT_EQ(stored(1), (QStringList{"1|2024-01-01|许慧敏| | |3", "101|现金|提取现金|100|0", "10201|工商银行| |0|100"}));
    EXPECT_EQ(labelText("lblDx"), AmountToCapital(Money::fromUnits(100)));
}

TEST_F(EntryWindowTest, AHundredAttachmentsShowWholeBeforeAndAfterTheVoucherIsStored) {
    open();
    fillLine(1, "101", frmEntry::ColDebit, "100");
    fillLine(2, "10201", frmEntry::ColCredit, "100");
    // Starts at 99 so that one click on the arrow takes the number from two digits to three, where
    // a field that is too narrow would cut it.
    window->attachmentSpinner()->setValue(99);
    clickArrow(window->attachmentSpinner(), Arrow::Upper);
    EXPECT_EQ(window->attachments()->text(), "100");
    EXPECT_TRUE(showsWholeText(window->attachments()));
    window->SaveVoucherCommand();
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    ASSERT_EQ(stored(1).value(0), "1|2024-01-01|许慧敏| | |100");

    // The voucher is opened again in a new window, so the number checked next comes from the books
    // and not from the spinner.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    delete window.data();
    open(1);
    EXPECT_EQ(window->attachments()->text(), "100");
    EXPECT_TRUE(showsWholeText(window->attachments()));
}

TEST_F(EntryWindowTest, AmountsCommittedWithEnterAreWhatTheSaveChecks) {
    open();
    pick(1, "101");
    typeInto(1, frmEntry::ColDebit, "100");
    // Enter leaves "100" unformatted in the cell, so the save has to read that form as well as
    // "100.00".
    QTest::keyClick(window->textEditor(), Qt::Key_Return);
    pick(2, "10201");
    typeInto(2, frmEntry::ColCredit, "100");
    QTest::keyClick(window->textEditor(), Qt::Key_Return);
    window->SaveVoucherCommand();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    EXPECT_EQ(stored(1).mid(1), (QStringList{"101|现金| |100|0", "10201|工商银行| |0|100"}));
}

TEST_F(EntryWindowTest, SaveRefusalsAreShownWithTheirIcons) {
    struct Case {
        const char* name;
        std::function<void()> fill;
        QString message;
        forms::Icon icon;
    };
    const QList<Case> cases{
        {"incomplete line",
         [&] {
             typeCell(1, frmEntry::ColDebit, "100");
             fillLine(2, "10201", frmEntry::ColCredit, "100");
         },
         vouchers::kIncompleteLine, forms::Icon::None},
        {"unbalanced",
         [&] {
             fillLine(1, "101", frmEntry::ColDebit, "100");
             fillLine(2, "10201", frmEntry::ColCredit, "90");
         },
         vouchers::kUnbalanced, forms::Icon::Information},
        {"a date outside the open period",
         [&] {
             typeBalanced();
             window->dateEdit()->setDate(QDate(2024, 2, 1));
         },
         vouchers::kDateNotAllowed, forms::Icon::Information},
    };
    for (const Case& c : cases) {
        open();
        c.fill();
        // Anything said while the lines were being filled is dropped, so that only the answer of
        // the save is compared.
        recorder.messages.clear();
        window->SaveVoucherCommand();
        EXPECT_EQ(recorder.texts(), QStringList{c.message}) << c.name;
        if (!recorder.messages.isEmpty()) {
            EXPECT_EQ(recorder.messages.first().icon, c.icon) << c.name;
        }
        EXPECT_FALSE(window->Successed()) << c.name;
        EXPECT_EQ(voucherCount(), 0) << c.name;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
}

TEST_F(EntryWindowTest, NewSaysSoWhenAVoucherOfALaterPeriodLeavesNoDate) {
    // Left so by a reverse closing: voucher 1 in February, the books in January.
    storeBalanced(1);
    // The last voucher now lies after the end of the open period, so no date in January can follow
    // it. The window refuses to start a voucher and stays at number 0 rather than offering 2.
    sql("update jzpz set pz_date = '2024-02-05'");
    open();
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::kNoDateLeft});
    EXPECT_EQ(window->ID(), 0);
    EXPECT_FALSE(window->AllowEdit());
}

TEST_F(EntryWindowTest, NewWithUnsavedChangesStoresThemFirstAndStopsWhenRefused) {
    open();
    ASSERT_EQ(window->ID(), 1);
    // Two in a row with nothing typed leave no gap.
    window->NewVoucherCommand();
    EXPECT_EQ(window->ID(), 1);
    // An incomplete voucher is kept with the refusal.
    fillLine(1, "101", frmEntry::ColDebit, "100");
    window->NewVoucherCommand();
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::kIncompleteLine});
    EXPECT_EQ(window->ID(), 1);
    EXPECT_EQ(cell(1, frmEntry::ColAccount), "现金");
    // A complete one is stored, then the next begins, with totals of its own.
    fillLine(2, "10201", frmEntry::ColCredit, "100");
    window->NewVoucherCommand();
    // The list was not cleared after the refusal above, so a size of 1 means that the second
    // attempt added no message.
    EXPECT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(voucherCount(), 1);
    EXPECT_EQ(window->ID(), 2);
    EXPECT_EQ(window->voucherNumber()->text(), "2");
    EXPECT_TRUE(window->IsEmpty());
    EXPECT_EQ(grid()->rows(), 3);
    EXPECT_EQ(labelText("lblJf"), "");
    EXPECT_EQ(labelText("lblDf"), "");
    EXPECT_EQ(labelText("lblDx"), "");
}

TEST_F(EntryWindowTest, ANewVoucherAfterAStoredOneShowsItsOwnEmptyTotals) {
    store(1, {{"101", "现金", Money::fromUnits(4000)}, {"10201", "工商银行", {}, Money::fromUnits(4000)}});
    open(1);
    ASSERT_EQ(labelText("lblJf"), "4000.00");
    // The total of 4000 was on display, so a label not reset for the new voucher would still show
    // it.
    window->NewVoucherCommand();
    EXPECT_EQ(window->ID(), 2);
    EXPECT_EQ(labelText("lblJf"), "");
    EXPECT_EQ(labelText("lblDf"), "");
    EXPECT_EQ(labelText("lblDx"), "");
}

TEST_F(EntryWindowTest, NavigationStepsThroughTheStoredVouchersAndSaysWhereItEnds) {
    storeBalanced(1);
    storeBalanced(2);
    storeBalanced(3);
    login(kAuditor, Rights::kVoucherAuditor);
    open();
    ASSERT_EQ(window->ID(), 1);
    struct Step {
        void (frmEntry::*command)();
        qint64 id;
        const char* message;
    };
    // Each step starts where the one before ended, so their order matters: the numbers run 1, 1,
    // 2, 3, 3, 3, 2, 1. A message comes only when the window already stands at the end it is sent
    // to; arriving there, as in the last step, is silent. A null message means that none is
    // expected.
    for (const Step& s : {Step{&frmEntry::MoveFirstCommand, 1, "已到第一条记录!"},
                          {&frmEntry::MovePrevCommand, 1, "已到第一条记录!"},
                          {&frmEntry::MoveNextCommand, 2, nullptr},
                          {&frmEntry::MoveLastCommand, 3, nullptr},
                          {&frmEntry::MoveNextCommand, 3, "已到最后一条记录!"},
                          {&frmEntry::MoveLastCommand, 3, "已到最后一条记录!"},
                          {&frmEntry::MovePrevCommand, 2, nullptr},
                          {&frmEntry::MoveFirstCommand, 1, nullptr}}) {
        recorder.messages.clear();
        (window->*s.command)();
        EXPECT_EQ(window->ID(), s.id);
        EXPECT_EQ(window->voucherNumber()->text(), QString::number(s.id));
        EXPECT_EQ(recorder.texts(), s.message ? QStringList{QString::fromUtf8(s.message)} : QStringList{});
        if (s.message) {
            EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
        }
    }
}

TEST_F(EntryWindowTest, ANewVoucherLeadsBackToTheLastStoredOne) {
    storeBalanced(1);
    storeBalanced(2);
    open();
    ASSERT_EQ(window->ID(), 3);
    // The unsaved voucher 3 counts as standing after the last stored one: next has nowhere to go,
    // and previous leads to 2. Nothing was typed, so nothing is stored on the way.
    window->MoveNextCommand();
    EXPECT_EQ(recorder.texts(), QStringList{"已到最后一条记录!"});
    window->MovePrevCommand();
    EXPECT_EQ(window->ID(), 2);
}

TEST_F(EntryWindowTest, MoveLastWithNoStoredVoucherSaysItIsTheLast) {
    open();
    // Without stored vouchers there is nothing to move to, so the new voucher 1 stays on the form.
    window->MoveLastCommand();
    EXPECT_EQ(recorder.texts(), QStringList{"已到最后一条记录!"});
    EXPECT_EQ(window->ID(), 1);
}

TEST_F(EntryWindowTest, ShowVoucherStoresTheShownOneFirstAndStaysWhenRefused) {
    storeBalanced(1);
    storeBalanced(2);
    frmEntry* w = open(1);
    ASSERT_TRUE(w->AllowEdit());
    typeCell(1, frmEntry::ColSummary, "改过的摘要");
    w->ShowVoucher(2);
    EXPECT_EQ(w->ID(), 2);
    EXPECT_EQ(stored(1)[1], "101|现金|改过的摘要|100|0");
    // A refused store keeps the shown voucher and its number together.
    typeCell(1, frmEntry::ColDebit, "90");
    w->setProperty("ID", 1);
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::kUnbalanced});
    EXPECT_EQ(w->ID(), 2);
    EXPECT_EQ(cell(1, frmEntry::ColDebit), "90.00");
}

TEST_F(EntryWindowTest, TheJournalOpensTheWindowByNameAtAVoucher) {
    storeBalanced(1);
    storeBalanced(2, kAuditor);
    window = new frmEntry;
    // The call goes through Qt's meta-object by name, so it succeeds only while ShowVoucher can be
    // invoked that way with a qint64 argument. The window was not shown before, which proves that
    // the method shows it.
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "ShowVoucher", Q_ARG(qint64, 2)));
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ID(), 2);
    EXPECT_EQ(labelText("lblzd"), kAuditor);
    EXPECT_TRUE(recorder.messages.isEmpty());
    // Another row while it is open: the shown voucher is stored, then the chosen one shown.
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "ShowVoucher", Q_ARG(qint64, 1)));
    EXPECT_EQ(window->ID(), 1);
    EXPECT_TRUE(window->AllowEdit());
}

// --- audit ------------------------------------------------------------------------------------------------

TEST_F(EntryWindowTest, AuditRefusalsAndTheAuditStoredByTheNextStep) {
    storeBalanced(1);
    storeBalanced(2, kMaker, kAuditor);
    storeBalanced(3, kAuditor);
    struct Case {
        QString user;
        QString role;
        qint64 id;
        QString message;
        forms::Icon icon;
    };
    // One refusal for each rule: a maker has no right to audit, voucher 2 already has an auditor,
    // and voucher 3 was made by the very operator who wants to audit it.
    for (const Case& c : {Case{kMaker, Rights::kVoucherMaker, 1, Rights::kAuditRefused, forms::Icon::Information},
                          {kAuditor, Rights::kVoucherAuditor, 2, Rights::kAlreadyAudited, forms::Icon::Information},
                          {kAuditor, Rights::kVoucherAuditor, 3, Rights::kMakerCannotAudit, forms::Icon::None}}) {
        login(c.user, c.role);
        open(c.id);
        recorder.messages.clear();
        window->AuditCommand();
        EXPECT_EQ(recorder.texts(), QStringList{c.message}) << c.id;
        if (!recorder.messages.isEmpty()) {
            EXPECT_EQ(recorder.messages.first().icon, c.icon);
        }
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
    recorder.messages.clear();
    login(kAuditor, Rights::kVoucherAuditor);
    open(1);
    window->button(17)->trigger();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(labelText("lblsh"), kAuditor);
    // The audit is only on the form so far and the books still have a blank auditor. It is written
    // by the step to the next voucher, as the later check shows.
    EXPECT_EQ(stored(1)[0], "1|2024-01-05|许慧敏| | |2");
    window->MoveNextCommand();
    EXPECT_EQ(window->ID(), 2);
    EXPECT_EQ(stored(1)[0], "1|2024-01-05|许慧敏|邓立新| |2");
}

// --- closing ----------------------------------------------------------------------------------------------

TEST_F(EntryWindowTest, AnIncompleteVoucherKeepsTheWindowOpen) {
    open();
    fillLine(1, "101", frmEntry::ColDebit, "100");
    // close() returns false when the window refuses. An account and a debit alone are neither
    // empty nor complete, so they can be neither dropped nor stored.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(recorder.texts(), QStringList{"科目为空或借贷不平衡，请核对相应数据。"});
    EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
    EXPECT_TRUE(window->isVisible());
    // Cleared, it closes without storing.
    typeAccount(1, "");
    typeCell(1, frmEntry::ColDebit, "");
    // Keeps the window alive after it has closed, so that closing does not schedule its deletion
    // behind the test's back.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(voucherCount(), 0);
}

TEST_F(EntryWindowTest, ClosingStoresACompleteVoucher) {
    open();
    typeBalanced();
    // The window is still asked whether it is visible after the Exit button closed it, so it must
    // not delete itself.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->button(24)->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(voucherCount(), 1);
}

// --- a failed store -----------------------------------------------------------------------------------------

TEST_F(EntryWindowTest, AFailureDuringSaveIsShownAndLeavesTheStoredVoucherAsItWas) {
    storeBalanced(1);
    const QStringList before = stored(1);
    open(1);
    ASSERT_TRUE(window->AllowEdit());
    typeCell(1, frmEntry::ColSummary, "改过的摘要");
    typeCell(2, frmEntry::ColSummary, "也改了");
    // Lets the first, second, third and fourth write of the save fail in turn. Whichever fails,
    // the writes before it have to be undone, so the stored voucher is compared with its earlier
    // state every time.
    for (int n = 1; n <= 4; ++n) {
        recorder.messages.clear();
        {
            // The plan lives in a block of its own, so the failure ends before the books are read
            // back and before the next round.
            engine::FailurePlan plan;
            plan.failWrite(n);
            window->SaveVoucherCommand();
        }
        ASSERT_EQ(recorder.messages.size(), 1) << n;
        EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
        EXPECT_EQ(recorder.messages.first().icon, forms::Icon::None);
        EXPECT_FALSE(window->Successed());
        EXPECT_TRUE(grid()->isVisible());
        EXPECT_EQ(stored(1), before) << n;
    }
    // The window stays open on a failed store when closing.
    {
        engine::FailurePlan plan;
        // Here the writes succeed and the commit itself fails. Closing has to be refused then too,
        // or the typed changes would be lost.
        plan.failCommit();
        recorder.messages.clear();
        EXPECT_FALSE(window->close());
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(stored(1), before);
    // Without a failure the same changes are stored, so the failed attempts did not lose what was
    // typed.
    window->SaveVoucherCommand();
    EXPECT_EQ(stored(1)[1], "101|现金|改过的摘要|100|0");
}

// --- the operator and changes that cannot be stored --------------------------------------------------------

TEST_F(EntryWindowTest, AnotherOperatorsRightsApplyAtOnce) {
    storeBalanced(1);
    open(1);
    ASSERT_TRUE(window->AllowEdit());
    // This login changes just the globals; the window learns of it from the call that follows, and
    // its rights are checked only after that.
    login(kAuditor, Rights::kVoucherAuditor);
    ASSERT_TRUE(WindowRegistry::Invoke(window, "OperatorChanged"));
    EXPECT_FALSE(window->AllowEdit());
    EXPECT_FALSE(window->dateEdit()->isEnabled());
    EXPECT_FALSE(window->attachmentSpinner()->isEnabled());
    grid()->setRowCol(1, frmEntry::ColSummary);
    window->GridEdit(32);
    EXPECT_FALSE(window->isTextEditing());
    // And the auditor's own right at once: the audit.
    window->AuditCommand();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    EXPECT_EQ(labelText("lblsh"), kAuditor);
}

TEST_F(EntryWindowTest, ChangesThatCannotBeStoredAreSaidSoAndTheStoredVoucherIsShown) {
    storeBalanced(1);
    storeBalanced(2);
    open(1);
    typeCell(1, frmEntry::ColSummary, "改过的摘要");
    // Audited meanwhile: the maker may no longer change it.
    sql("update jzpz set pz_sh = ? where pz_id = 1", {kAuditor});
    // Taken after the outside audit, so the comparison below shows that the refused change left
    // the audited voucher alone.
    const QStringList before = stored(1);
    // The step first tries to store the changed summary and finds the voucher audited. The window
    // then stays at voucher 1 and loads it again as stored, which drops the typed text and makes
    // the form read-only.
    window->MoveNextCommand();
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::kChangesNotStored});
    EXPECT_EQ(window->ID(), 1);
    EXPECT_FALSE(window->Successed());
    EXPECT_EQ(cell(1, frmEntry::ColSummary).trimmed(), "提取现金");
    EXPECT_EQ(labelText("lblsh"), kAuditor);
    EXPECT_FALSE(window->AllowEdit());
    EXPECT_EQ(stored(1), before);
    // Nothing typed is left: the next step goes on.
    recorder.messages.clear();
    window->MoveNextCommand();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(window->ID(), 2);
}

// --- the books' period -----------------------------------------------------------------------------------

// Voucher entry stays open beside the journal while this program closes or reopens a period: the
// voucher it offers and every save go by the period as it stands now.
TEST_F(EntryWindowTest, OpenEntryFollowsClosingAndReverseClosingInThisProgram) {
    // After closing January the last voucher, of 5 January, lies before the open period, so its
    // first day is offered. After reverse closing February, January is open again and the last
    // voucher's own date is offered.
    const struct {
        const char* what;
        const char* month;  // the open period before the run
        bool reverse;       // reverse closing (as the administrator) instead of closing
        QDate offered;      // the date offered after the run
    } cases[] = {
        {"closing January", "1", false, QDate(2024, 2, 1)},
        {"reverse closing February", "2", true, QDate(2024, 1, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from empty books. Lines and headers are separate tables and have to be
        // cleared separately.
        sql("delete from pzmx");
        sql("delete from jzpz");
        sql("update Status set Month = ?", {QString::fromLatin1(c.month)});
        modMain::SetAccountSet({2024, QString::fromLatin1(c.month).toInt(), 1, true, QString()});
        // Voucher 1, January, posted: it blocks neither run.
        store(1, {{"101", "现金", Money::fromUnits(100)}, {"10201", "工商银行", {}, Money::fromUnits(100)}}, kMaker,
              kAuditor, QStringLiteral("何文涛"));
        open();
        // The test created the window itself, so it registers it by name. Calls sent through the
        // registry, such as OperatorChanged, reach the window only then.
        WindowRegistry::Adopt(QStringLiteral("frmEntry"), window);
        ASSERT_EQ(window->ID(), 2);

        // Both period windows share this base, so one pointer serves closing and reverse closing.
        QPointer<PeriodWindow> run;
        if (c.reverse)
            run = new frmUnBalance;
        else
            run = new frmBalance;
        run->show();
        // Reverse closing is the administrator's: he logs in for it, and the maker again after.
        if (c.reverse)
            loginTellingWindows(QStringLiteral("何文涛"), Rights::kAdministrator);
        run->button(0)->click();
        delete run.data();
        if (c.reverse)
            loginTellingWindows(kMaker, Rights::kVoucherMaker);
        ASSERT_EQ(recorder.texts(), QStringList{c.reverse ? "反结帐完成！" : "结帐完成！"});
        recorder.messages.clear();

        // The new voucher nothing was typed into is offered in the open period at once.
        EXPECT_EQ(window->dateEdit()->date(), c.offered);
        typeBalanced();
        window->SaveVoucherCommand();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
        ASSERT_EQ(voucherCount(), 2);
        // Picks the second field of the header, the date, to check that the save used the date
        // offered after the run and not the one from before it.
        EXPECT_EQ(stored(2).first().section(u'|', 1, 1), c.offered.toString(Qt::ISODate));
        window->NewVoucherCommand();
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
        EXPECT_EQ(window->ID(), 3);
        EXPECT_EQ(window->dateEdit()->date(), c.offered);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
}

// Posting in this program: the audited voucher shown, nothing typed, shows its poster at once.
TEST_F(EntryWindowTest, AVoucherShownWithNothingTypedShowsItsPostingAtOnce) {
    // The voucher already has an auditor but no poster. The maker is the one logged in when
    // posting runs, so it is the maker's name that appears as the poster.
    store(1, {{"101", "现金", Money::fromUnits(100)}, {"10201", "工商银行", {}, Money::fromUnits(100)}}, kMaker,
          kAuditor);
    open(1);
    WindowRegistry::Adopt(QStringLiteral("frmEntry"), window);
    ASSERT_EQ(labelText("lblgz"), "");
    QPointer<PeriodWindow> run = new frmKeep;
    run->show();
    run->button(0)->click();
    delete run.data();
    ASSERT_EQ(recorder.texts(), QStringList{"过帐完成！"});
    EXPECT_EQ(labelText("lblgz"), kMaker);
}

// Only another program moving the period is news to voucher entry.
TEST_F(EntryWindowTest, APeriodMovedByAnotherProgramIsStillSaidSo) {
    open();
    typeBalanced();
    // Only the books move on; the program still believes January is open. The save notices the
    // difference, writes nothing and takes over the new period, as the last check shows.
    sql("update Status set Month = '2'");
    window->SaveVoucherCommand();
    EXPECT_EQ(recorder.texts(), QStringList{"帐套的会计期间已经改变，请重新登录！"});
    EXPECT_EQ(voucherCount(), 0);
    EXPECT_EQ(modMain::gAccountSet.period, 2);
}

// --- what the form shows ----------------------------------------------------------------------------------

TEST_F(EntryWindowTest, TheTotalsAreNeverCut) {
    // The largest total a voucher holds is the largest amount there is; the longest capitals have
    // every digit and both decimals non-zero, and a sign.
    for (const char* amount : {"1234567.89", "922337203685477.5807", "911111111111111.11", "-911111111111111.11"}) {
        SCOPED_TRACE(amount);
        open();
        fillLine(1, "101", frmEntry::ColDebit, QString::fromLatin1(amount));
        fillLine(2, "10201", frmEntry::ColCredit, QString::fromLatin1(amount));
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
        const Money total = ParseAmountText(QString::fromLatin1(amount), kVoucherDecimals).amount;
        // The lines run from left to right as Line8, Line5, Line4, Line3, and neighbouring totals
        // share the one between them.
        const struct {
            const char* label;
            QString text;
            const char* leftLine;  // the totals row's lines on either side
            const char* rightLine;
        } totals[] = {
            {"lblDx", AmountToCapital(total), "Line8", "Line5"},
            {"lblJf", AmountCellText(total), "Line5", "Line4"},
            {"lblDf", AmountCellText(total), "Line4", "Line3"},
        };
        for (const auto& t : totals) {
            SCOPED_TRACE(t.label);
            QLabel* label = window->label(QString::fromLatin1(t.label));
            EXPECT_EQ(label->text(), t.text);
            const QRect room = label->contentsRect();
            // Measured with the label's own alignment and word wrap, so the rectangle matches how
            // the text is drawn. If the text does not fit, the rectangle grows beyond the room and
            // the check fails.
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect needed = QFontMetrics(label->font()).boundingRect(room, flags, label->text());
            EXPECT_TRUE(room.contains(needed)) << needed.width() << "x" << needed.height() << " in " << room.width()
                                               << "x" << room.height();
            const QWidget* left = window->findChild<QWidget*>(QString::fromLatin1(t.leftLine));
            const QWidget* right = window->findChild<QWidget*>(QString::fromLatin1(t.rightLine));
            ASSERT_TRUE(left && right);
            // Strictly greater and less, as right() is the last column a widget covers and a total
            // must not touch a line. These positions are relative to the parent, so the label and
            // the lines need the same one.
            EXPECT_GT(label->geometry().left(), left->geometry().right());
            EXPECT_LT(label->geometry().right(), right->geometry().left());
        }
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
}

// When no voucher can be started, the form is empty: no texts of the design show.
TEST_F(EntryWindowTest, AFormWithoutAVoucherShowsNoPlaceholders) {
    const struct {
        const char* what;
        bool maker;
        QString refusal;
    } cases[] = {
        {"a maker, a voucher of a later period standing", true, vouchers::kNoDateLeft},
        {"an auditor, no voucher", false, Rights::kStartVoucherRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sql("delete from pzmx");
        sql("delete from jzpz");
        // The maker is blocked by a February voucher while January is open, the auditor by books
        // without a voucher. Both ways must end in the same empty form.
        if (c.maker) {
            storeBalanced(1);
            sql("update jzpz set pz_date = '2024-02-05'");
            login(kMaker, Rights::kVoucherMaker);
        } else {
            login(kAuditor, Rights::kVoucherAuditor);
        }
        recorder.messages.clear();
        open();
        ASSERT_EQ(recorder.texts(), QStringList{c.refusal});
        EXPECT_EQ(window->voucherNumber()->text(), "");
        EXPECT_EQ(window->dateEdit()->text().trimmed(), "");
        for (const char* name : {"lblDx", "lblJf", "lblDf", "lblzd", "lblsh", "lblgz"})
            EXPECT_EQ(labelText(name), "") << name;
        // Only the headings, so there is no line to type into.
        EXPECT_EQ(grid()->rows(), 1);
        EXPECT_FALSE(window->AllowEdit());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
}

// --- a number taken meanwhile ---------------------------------------------------------------------------

// Another program stored a voucher under the number shown: the new voucher takes the next number,
// and the stored one keeps its lines.
TEST_F(EntryWindowTest, ANewVoucherWhoseNumberWasTakenIsStoredUnderTheNextOne) {
    storeBalanced(1);
    storeBalanced(2);
    open();
    ASSERT_EQ(window->ID(), 3);
    typeBalanced();
    // Stored after the window had chosen number 3 and under different amounts, so that either
    // voucher overwriting the other would be seen.
    store(3, {{"101", "现金", Money::fromUnits(222)}, {"10201", "工商银行", {}, Money::fromUnits(222)}});
    const QStringList theirs = stored(3);
    window->SaveVoucherCommand();
    ASSERT_EQ(recorder.texts(), QStringList{"凭证号 3 已被占用，本凭证已保存为第 4 号凭证。"});
    EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
    EXPECT_TRUE(window->Successed());
    EXPECT_EQ(stored(3), theirs);
    // The header and two lines: the voucher moved to number 4 complete.
    ASSERT_EQ(stored(4).size(), 3);
    EXPECT_EQ(stored(4)[1], "101|现金| |100|0");
    EXPECT_EQ(window->ID(), 4);
    EXPECT_EQ(window->voucherNumber()->text(), "4");
    EXPECT_EQ(window->NextIDValue(), 5);
    // It is a stored voucher now: a change is written to voucher 4, and nothing more is said.
    recorder.messages.clear();
    typeCell(1, frmEntry::ColSummary, "改过的摘要");
    window->SaveVoucherCommand();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.last().toStdString();
    EXPECT_EQ(stored(4)[1], "101|现金|改过的摘要|100|0");
    EXPECT_EQ(stored(3), theirs);
    window->MovePrevCommand();
    EXPECT_EQ(window->ID(), 3);
}

// --- books another program left behind ----------------------------------------------------------------

// Voucher numbers end at the largest long integer: a new voucher past it is refused as other new
// vouchers are, never stored under a number that wrapped, whether the last number was used here or
// stored beyond the range by another program.
TEST_F(EntryWindowTest, NoNewVoucherPastTheLargestNumber) {
    // The second value cannot be increased at all without overflowing, so the window must
    // recognise the end before it adds one.
    for (const qint64 last : {vouchers::kLastVoucherID, std::numeric_limits<qint64>::max()}) {
        sql("delete from pzmx");
        sql("delete from jzpz");
        storeBalanced(last);
        recorder.messages.clear();
        open();
        EXPECT_EQ(recorder.texts(), QStringList{vouchers::kNoNumberLeft}) << last;
        EXPECT_EQ(recorder.messages.value(0).icon, forms::Icon::Information) << last;
        EXPECT_FALSE(window->AllowEdit()) << last;
        window->NewVoucherCommand();
        // Asking again gives the same refusal a second time; the first text is still in the list
        // from opening the window.
        EXPECT_EQ(recorder.texts(), (QStringList{vouchers::kNoNumberLeft, vouchers::kNoNumberLeft})) << last;
        EXPECT_EQ(voucherCount(), 1) << last;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window.data();
    }
    // The last number taken by another program while the voucher was typed here.
    sql("delete from pzmx");
    sql("delete from jzpz");
    // One number is left and the window offers it. When another program takes it before the save,
    // there is no next one to move to, so the save is refused and the typed lines stay in the
    // grid.
    storeBalanced(vouchers::kLastVoucherID - 1);
    recorder.messages.clear();
    open();
    ASSERT_EQ(window->ID(), vouchers::kLastVoucherID);
    typeBalanced();
    storeBalanced(vouchers::kLastVoucherID);
    window->SaveVoucherCommand();
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::kNoNumberLeft});
    EXPECT_FALSE(window->Successed());
    // The two vouchers written directly by the test; the typed one was not stored.
    EXPECT_EQ(voucherCount(), 2);
    EXPECT_EQ(cell(1, frmEntry::ColAccount), "现金");
}

// A header deleted with its lines left: the new voucher that would take the number is refused and
// writes nothing, the stray lines stay as they were.
TEST_F(EntryWindowTest, ANewVoucherIsNotStoredOverLinesLeftUnderItsNumber) {
    storeBalanced(1);
    store(2, {{"101", "现金", Money::fromUnits(7)}, {"10201", "工商银行", {}, Money::fromUnits(7)}});
    // Numbers are chosen by the headers, so 2 is offered again although lines still lie under it.
    // Storing there would mix them with the new voucher's lines.
    sql("delete from jzpz where pz_id = 2");
    const QStringList stray = stored(2);
    open();
    ASSERT_EQ(window->ID(), 2);
    typeBalanced();
    window->SaveVoucherCommand();
    EXPECT_EQ(recorder.texts(), QStringList{vouchers::StrayLinesMessage(2)});
    EXPECT_EQ(recorder.messages.value(0).icon, forms::Icon::Warning);
    EXPECT_FALSE(window->Successed());
    EXPECT_EQ(stored(2), stray);
    EXPECT_EQ(voucherCount(), 1);
    EXPECT_EQ(cell(1, frmEntry::ColAccount), "现金");
}
