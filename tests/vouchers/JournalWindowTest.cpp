// The voucher journal window: its grid and cell texts, merged header cells that never span two
// vouchers, its menu bar in the frame, opening voucher entry by double-click, failures to load.
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "tests/app/BooksFiles.h"
#include "tests/support/TestSupport.h"
#include "vouchers/frmView.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;
using forms::FlexGrid;

namespace {

// Stands in for voucher entry, which has its own tests: records what it was asked.
class EntryStandIn : public QWidget {
    Q_OBJECT
public:
    // Static, because the registry's factory builds the window and the test holds no pointer to
    // it. The lists therefore outlive each window and each test, and SetUp has to clear them.
    static inline QList<qint64> asked;
    // Runs parallel to asked, one entry per call, so index 0 of both describes the same request.
    static inline QList<bool> visibleWhenAsked;
    // Invokable, so it can be reached by name through the meta-object without the caller knowing
    // this class. It samples isVisible() at the moment of the call, which shows whether the
    // voucher was named before or after the window was shown.
    Q_INVOKABLE void ShowVoucher(qint64 id) {
        asked << id;
        visibleWhenAsked << isVisible();
    }
};

// A voucher entry that only takes its number as a property.
class EntryByProperty : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint64 ID MEMBER id)
public:
    // Starts at -1 so that a number that was never set can't pass for a voucher, nor for the 0
    // that stands for no voucher.
    qint64 id = -1;
};


// One voucher line as written to pzmx. A line carries one amount; the other side is left as {} and
// is expected to appear in the grid as an empty text, not as a zero.
struct Line {
    QString code;
    QString name;
    QString summary;
    Money debit;
    Money credit;
};

// Writes one header row to jzpz and one pzmx row per line, tied together by pz_id. The lines go in
// list order, which is the order the grid is expected to show. An auditor or poster of " " or ""
// makes a voucher the journal reports as not audited or not posted.
void addVoucher(qint64 id, const QString& date, const QString& auditor, const QString& poster,
                const QList<Line>& lines, const QString& maker = QStringLiteral("许慧敏")) {
    withBooks([&](engine::Database db) {
        db.execute("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz) values (?, ?, ?, ?, ?)",
                   {id, date, maker, auditor, poster});
        for (const Line& l : lines)
            db.execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ?, ?, ?)",
                       {id, l.code, l.name, l.summary, l.debit, l.credit});
        return 0;
    });
}

// Dereferences the parse result unchecked, so pass only well-formed decimal literals. Going
// through text keeps amounts such as 0.125 exact.
Money yuan(const char* text) { return *Money::fromDecimalText(QString::fromLatin1(text)); }

class JournalWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EntryStandIn::asked.clear();
        EntryStandIn::visibleWhenAsked.clear();
        WindowRegistry::Register("frmEntry", [] { return new EntryStandIn; });
    }
    // Destroys the windows before the fixture's members go. The journal may already be gone; the
    // QPointer is then null and the delete does nothing.
    void TearDown() override {
        delete window.data();
        for (QWidget* w : WindowRegistry::AllExisting())
            if (w != main.get())
                delete w;
        main.reset();
        // The global is a plain pointer that the menu test aims at main, so it would dangle into
        // the next test if it were left set.
        modMain::gMainForm = nullptr;
        QApplication::processEvents();
    }
    // Shows a journal on its own, outside any frame, and lets pending events run so that the grid
    // can be examined on return. A failed load may destroy the window later, so tests go through
    // the window member, which turns null when that happens.
    frmView* open() {
        window = new frmView;
        window->resize(900, 500);
        window->show();
        QApplication::processEvents();
        return window;
    }
    FlexGrid* grid() const { return window->grid(); }
    // Sends a real double-click to the middle of a cell. The cell's rectangle is in the grid's
    // coordinates while the mouse event goes to the viewport, hence the mapping between them.
    void doubleClick(int row, int col) {
        // Scrolling moves cells, so the cell is brought into view and events are processed before
        // its rectangle is read.
        grid()->showCell(row, col);
        QApplication::processEvents();
        const QRect cell = grid()->cellRectAt(row, col);
        const QPoint at = grid()->viewport()->mapFrom(grid(), cell.center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Declared first and so destroyed last: the folder with the books outlasts the recorder, the
    // frame and the window pointer.
    TempProgramFolder folder;
    MessageRecorder recorder;
    // Stays null except in the menu bar test, which is the one that needs a frame.
    std::unique_ptr<frmMain> main;
    // Does not own the journal; it turns null when the journal is destroyed, which is how tests
    // see that a window closed and deleted itself.
    QPointer<frmView> window;
};

}  // namespace

TEST_F(JournalWindowTest, NoVouchersShowTheTitleRowOnly) {
    open();
    EXPECT_EQ(window->windowTitle(), "会计凭证序时薄");
    EXPECT_EQ(window->titleLabel()->text(), "会计分录序时薄");
    EXPECT_EQ(grid()->rows(), 1);
    EXPECT_EQ(grid()->rowTexts(0), (QStringList{"", "日期", "制单", "审核", "过帐", "ID", "摘要", "科目代码",
                                                "科目名称", "借方金额", "贷方金额"}));
    // The blank first column plus date, maker, auditor, poster and ID; the line's own columns
    // start after them.
    EXPECT_EQ(grid()->fixedCols(), 6);
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(modMain::gDatabase(), nullptr);  // nothing held after the fill
}

TEST_F(JournalWindowTest, EveryLineIsARowWithItsVouchersHeaderInNumberOrder) {
    // Voucher 2 goes in before voucher 1, so rows in number order can't come from insertion order.
    addVoucher(2, "2024-01-06", "邓立新", "何文涛", {{"501", "管理费用", "", yuan("12.34"), {}},
                                                   {"10101", "人民币", "", {}, yuan("12.34")}});
    addVoucher(1, "2024-01-05", " ", " ", {{"10101", "人民币", "提取现金", yuan("100"), {}},
                                         {"102", "银行存款", "提取现金", {}, yuan("87.5")},
                                         {"201", "借入款项", "", {}, yuan("12.5")}});
    addVoucher(3, "2024-01-07", "", "", {{"102", "银行存款", "x", yuan("0.125"), {}}});
    // Gives voucher 3 an auditor but leaves its poster empty, so the last row shows the two states
    // are judged separately.
    withBooks([](engine::Database db) { return db.execute("update jzpz set pz_sh = '邓立新' where pz_id = 3"); });
    open();
    // The title row plus 2, 3 and 1 lines.
    ASSERT_EQ(grid()->rows(), 7);
    const QString d1 = QLocale(QLocale::Chinese, QLocale::China).toString(QDate(2024, 1, 5), QLocale::ShortFormat) + ' ';
    const QString d2 = QLocale(QLocale::Chinese, QLocale::China).toString(QDate(2024, 1, 6), QLocale::ShortFormat) + ' ';
    const QString d3 = QLocale(QLocale::Chinese, QLocale::China).toString(QDate(2024, 1, 7), QLocale::ShortFormat) + ' ';
    // Text cells end in a space, so a blank summary reads " ", while amounts have none. Amounts
    // get at least two decimals but lose no digits: 87.5 becomes 87.50 and 0.125 stays 0.125.
    const QStringList expected[] = {
        {"", d1, "许慧敏 ", "未审核", "未过帐", "1 ", "提取现金 ", "10101 ", "人民币 ", "100.00", ""},
        {"", d1, "许慧敏 ", "未审核", "未过帐", "1 ", "提取现金 ", "102 ", "银行存款 ", "", "87.50"},
        {"", d1, "许慧敏 ", "未审核", "未过帐", "1 ", " ", "201 ", "借入款项 ", "", "12.50"},
        {"", d2, "许慧敏 ", "邓立新 ", "何文涛 ", "2 ", " ", "501 ", "管理费用 ", "12.34", ""},
        {"", d2, "许慧敏 ", "邓立新 ", "何文涛 ", "2 ", " ", "10101 ", "人民币 ", "", "12.34"},
        {"", d3, "许慧敏 ", "邓立新 ", "未过帐", "3 ", "x ", "102 ", "银行存款 ", "0.125", ""},
    };
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(grid()->rowTexts(r), expected[r - 1]) << r;
        EXPECT_EQ(grid()->rowHeight(r), frmView::kRowHeight);
        EXPECT_EQ(grid()->cellBackColorAt(r, 0), grid()->cellBackColorAt(0, 5));  // the menu colour
    }
    // Pins the date to a literal, since the expected rows above are built with QLocale and would
    // follow any change in its format.
    EXPECT_EQ(d1, "2024/1/5 ");
    EXPECT_EQ(grid()->rowHeight(0), frmView::kRowHeight);
    // The current cell starts on the first line's summary, the first column that isn't fixed.
    EXPECT_EQ(std::make_pair(grid()->row(), grid()->col()), std::make_pair(1, int(frmView::ColSummary)));
    // In twips, as laid out; these short texts widen no column.
    const int widths[] = {200, 1000, 800, 800, 800, 600, 2000, 1350, 2000, 1000, 1000};
    for (int c = 0; c < frmView::kColumns; ++c)
        EXPECT_EQ(grid()->colWidth(c), widths[c]) << c;
    EXPECT_EQ(grid()->colAlignment(frmView::ColID), FlexGrid::AlignCenterCenter);
    EXPECT_EQ(grid()->colAlignment(frmView::ColDebit), FlexGrid::AlignRightCenter);
    EXPECT_EQ(grid()->colAlignment(frmView::ColSummary), FlexGrid::AlignLeftCenter);
}

// Widths that fit the short texts stay as laid out; a long date, number or amount widens its column.
TEST_F(JournalWindowTest, ColumnsWidenSoNoDateNumberOrAmountIsCut) {
    addVoucher(1, "2024-12-17", " ", " ", {{"10101", "人民币", "", yuan("123456789012.34"), {}},
                                          {"102", "银行存款", "", {}, yuan("123456789012.34")}});
    open();
    // Each line fills one amount column, so the credit text is in row 2 when row 1 is empty. The
    // text is measured in pixels and converted, because column widths are in twips.
    const auto fits = [&](int col) {
        const QString text = grid()->textMatrix(1, col).isEmpty() ? grid()->textMatrix(2, col) : grid()->textMatrix(1, col);
        return forms::pixelsToTwips(grid()->fontMetrics().horizontalAdvance(text)) < grid()->colWidth(col);
    };
    for (int col : {int(frmView::ColDate), int(frmView::ColDebit), int(frmView::ColCredit)})
        EXPECT_TRUE(fits(col)) << col << " " << grid()->colWidth(col);
    // Widening the date and amount columns leaves a column whose text fits at its laid-out width.
    EXPECT_EQ(grid()->colWidth(frmView::ColSummary), 2000);
}

TEST_F(JournalWindowTest, HeaderCellsMergeOverAVoucherAndNeverIntoTheNext) {
    // Three vouchers alike in date and names: only the number tells them apart.
    for (qint64 id : {1, 2, 3})
        addVoucher(id, "2024-01-05", "邓立新", " ",
                   {{"10101", "人民币", "收款", yuan("1"), {}}, {"10101", "人民币", "收款", yuan("1"), {}},
                    {"201", "借入款项", "收款", {}, yuan("2")}});
    open();
    ASSERT_EQ(grid()->rows(), 10);
    for (int c = frmView::ColDate; c <= frmView::ColID; ++c)
        for (int r = 1; r <= 9; ++r) {
            // Integer division finds the first row of the voucher's block of three: row 5 gives (5
            // - 1) / 3 * 3 + 1 = 4, so it must merge over rows 4 to 6.
            const int first = (r - 1) / 3 * 3 + 1;
            EXPECT_EQ(grid()->mergedRows(r, c), std::make_pair(first, first + 2)) << r << ' ' << c;
        }
    // Line columns never merge, even over equal texts.
    EXPECT_EQ(grid()->mergedRows(1, frmView::ColSummary), std::make_pair(1, 1));
    EXPECT_EQ(grid()->mergedRows(1, frmView::ColCode), std::make_pair(1, 1));
}

TEST_F(JournalWindowTest, DoubleClickOpensVoucherEntryAtTheRowsVoucher) {
    // Voucher 11 takes rows 1 and 2, voucher 12 rows 3 to 5; the cases below rely on this layout.
    addVoucher(11, "2024-01-05", " ", " ", {{"10101", "人民币", "", yuan("5"), {}}, {"201", "借入款项", "", {}, yuan("5")}});
    addVoucher(12, "2024-01-05", " ", " ", {{"10101", "人民币", "", yuan("7"), {}}, {"102", "银行存款", "", yuan("1"), {}},
                                          {"201", "借入款项", "", {}, yuan("8")}});
    open();
    struct Case {
        int row;
        int col;
        qint64 id;
    };
    // A line cell, the merged number cell of another line, a fixed header cell of another
    // voucher, and the title row, which names no voucher.
    const Case cases[] = {{5, frmView::ColSummary, 12}, {3, frmView::ColID, 12}, {1, frmView::ColDate, 11},
                          {0, frmView::ColCode, 0}};
    // Grows with each case and is compared whole, so a double-click that asks twice, or not at
    // all, fails as surely as one that names the wrong voucher.
    QList<qint64> expected;
    for (const Case& c : cases) {
        doubleClick(c.row, c.col);
        expected << c.id;
        EXPECT_EQ(EntryStandIn::asked, expected);
        // Whichever column was clicked, the current cell ends up in the number column.
        EXPECT_EQ(grid()->col(), frmView::ColID);
        QWidget* entry = WindowRegistry::Existing("frmEntry");
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isVisible());  // shown beside the journal, not modal
        EXPECT_FALSE(entry->isModal());
    }
    // Only the first request is checked, because no entry window is on screen before it; by the
    // second one the loop has already seen an entry window visible.
    EXPECT_FALSE(EntryStandIn::visibleWhenAsked.first());  // told its voucher before it shows
    EXPECT_TRUE(window->isVisible());
}

TEST_F(JournalWindowTest, AnEntryWindowWithoutShowVoucherGetsItsNumberAsID) {
    WindowRegistry::Register("frmEntry", [] { return new EntryByProperty; });
    addVoucher(40000, "2024-01-05", " ", " ", {{"10101", "人民币", "", yuan("5"), {}}});
    open();
    window->OpenVoucherAt(1);
    auto* entry = qobject_cast<EntryByProperty*>(WindowRegistry::Existing("frmEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, 40000);  // beyond the 16-bit range
    EXPECT_TRUE(entry->isVisible());
}

TEST_F(JournalWindowTest, ItsMenuBarStandsInTheFramesWhileItIsActive) {
    main = std::make_unique<frmMain>();
    modMain::gMainForm = main.get();
    main->show();
    // Taken before the journal joins the frame, so the end of the test can check that these very
    // actions return, not just equal captions.
    const QList<QAction*> frameMenus = main->menuBar()->actions();
    WindowRegistry::Register("frmView", [] { return new frmView; });
    window = qobject_cast<frmView*>(WindowRegistry::Get("frmView"));
    ASSERT_NE(window, nullptr);
    QMdiSubWindow* sub = main->AddChild(window);
    QApplication::processEvents();
    EXPECT_TRUE(sub->isMaximized());

    QStringList captions;
    for (QAction* a : main->menuBar()->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"文件(&F)", "编辑(&E)", "窗口(&W)", "帮助(&H)"}));
    // The journal publishes its menu bar to the frame through this property. Its own bar stays
    // hidden, as its menus stand in the frame's bar instead.
    EXPECT_EQ(window->property(frmMain::kChildMenuBarProperty).value<QObject*>(), window->menus());
    EXPECT_FALSE(window->menus()->isVisible());

    struct Item {
        const char* name;
        const char* caption;
        QKeySequence keys;
    };
    // The names are object names, by which findChild looks the actions up. Empty keys mean the
    // action must have no shortcut.
    const Item items[] = {
        {"mnuFileNew", "新建(&N)", QKeySequence("Ctrl+N")},
        {"mnuFileModify", "修改(&O)", QKeySequence("Ctrl+S")},
        {"mnuFileAuditing", "审核(&K)", {}},
        {"mnuFileAllAuditing", "成批审核(&H)", QKeySequence("Ctrl+H")},
        {"mnuFileAllUnAuditing", "成批取消审核(&U)", QKeySequence("Ctrl+U")},
        {"mnuFileClose", "关闭(&C)", {}},
        {"mnuFilePrintSetup", "打印设置(&U)...", {}},
        {"mnuFilePrintPreview", "打印预览(&V)", {}},
        {"mnuFilePrint", "打印(&P)...", QKeySequence("Ctrl+P")},
        {"mnuFileExit", "退出(&X)", {}},
        {"mnuEditCut", "剪切(&T)", QKeySequence("Ctrl+X")},
        {"mnuEditCopy", "复制(&C)", QKeySequence("Ctrl+C")},
        {"mnuEditPaste", "粘贴(&P)", QKeySequence("Ctrl+V")},
        {"mnuEditOption", "过滤...", {}},
        {"mnuViewToolbar", "工具栏(&T)", {}},
        {"mnuViewStatusBar", "状态栏(&B)", {}},
        {"mnuHelpContents", "目录(&C)", {}},
        {"mnuHelpSearch", "搜索帮助在(&S)...", {}},
        {"mnuHelpAbout", "关于 Valmora2000(&A)...", {}},
    };
    for (const Item& item : items) {
        auto* a = window->menus()->findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(a->shortcut(), item.keys) << item.name;
        a->trigger();  // none of them does anything
    }
    EXPECT_TRUE(recorder.messages.isEmpty());
    // Holds even though the close and exit items were among those triggered.
    EXPECT_TRUE(window->isVisible());

    // The window menu lists the open child windows.
    auto* windows = window->menus()->findChild<QMenu*>("mnuWindow");
    ASSERT_NE(windows, nullptr);
    // The window list is filled when the menu is about to show. The menu is never popped up here,
    // so the signal is emitted by hand.
    emit windows->aboutToShow();
    QStringList listed;
    for (QAction* a : windows->actions())
        if (a->property("windowListItem").toBool() && !a->isSeparator())
            listed << a->text();
    EXPECT_EQ(listed, QStringList{"&1 会计凭证序时薄"});

    sub->close();
    QApplication::processEvents();
    // processEvents() does not deliver deferred deletions, so they are sent explicitly; without
    // this the journal could still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(main->menuBar()->actions(), frameMenus);
}

TEST_F(JournalWindowTest, PrintReportHidesTheGridWhileThePreviewIsOpen) {
    addVoucher(1, "2024-01-05", " ", " ", {{"10101", "人民币", "", yuan("5"), {}}});
    open();
    window->PrintReport();  // no preview in this build: nothing happens
    EXPECT_TRUE(grid()->isVisible());

    WindowRegistry::Register("frmViewPrint", [] { return new QDialog; });
    // Starts as true so that the check fails if the preview never opens and the callback never
    // runs.
    bool gridShownDuringPreview = true;
    QString titleRead;
    // Must be set up before the report is invoked, since a modal preview holds up that call until
    // it closes. The callback has to reject the dialog, or the test would hang.
    whenModal([&](QWidget* preview) {
        gridShownDuringPreview = grid()->isVisible();
        titleRead = window->titleLabel()->text();  // the preview reads the open journal
        qobject_cast<QDialog*>(preview)->reject();
    });
    EXPECT_TRUE(WindowRegistry::Invoke(window, "PrintReport"));
    EXPECT_FALSE(gridShownDuringPreview);
    EXPECT_EQ(titleRead, "会计分录序时薄");
    EXPECT_TRUE(grid()->isVisible());
    // The title row and the one line: hiding the grid and showing it again keeps its contents.
    EXPECT_EQ(grid()->rows(), 2);
}

TEST_F(JournalWindowTest, BooksThatCannotBeOpenedAreReportedAndTheWindowCloses) {
    // Removed before the journal opens, so the failure comes from opening the books rather than
    // from reading them.
    ASSERT_TRUE(QFile::remove(folder.dbPath()));
    open();
    QApplication::processEvents();
    // Carries out the deferred deletion that follows the window's closing, so that the pointer can
    // be seen to turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
    EXPECT_TRUE(window.isNull());
}

// Books that open but whose vouchers cannot all be read: the journal says why and shows its title
// row only, never the lines it read before the failure as if they were all.
TEST_F(JournalWindowTest, LinesThatCannotBeReadAreReportedAndLeaveTheTitleRowOnly) {
    // Each case names the damage for the trace, does it, and gives a piece of text the reported
    // message must contain. The damage is a plain function pointer, so its lambdas can't capture
    // and take the path of the books as an argument.
    const struct {
        const char* what;
        void (*damage)(const QString& books);
        const char* cause;
    } cases[] = {
        {"no table of voucher lines",
         [](const QString&) { withBooks([](engine::Database db) { return db.execute("drop table pzmx"); }); },
         "pzmx"},
        {"a page of voucher lines damaged", [](const QString& books) { damageMiddlePageOf(books, "pzmx"); }, "文件已损坏"},
        {"a page of vouchers damaged", [](const QString& books) { damageMiddlePageOf(books, "jzpz"); }, "文件已损坏"},
    };
    const QStringList titles{"", "日期", "制单", "审核", "过帐", "ID", "摘要", "科目代码", "科目名称", "借方金额", "贷方金额"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New books for each case, so the damage done in one doesn't carry over to the next.
        TempProgramFolder books;
        // Vouchers and lines on several pages.
        withBooks([](engine::Database db) {
            engine::Transaction t(db);
            // 300 vouchers with two lines each make 600 lines, enough that a damaged middle page
            // leaves readable rows ahead of it. That is the situation in which a partly filled
            // grid could appear.
            for (qint64 id = 1; id <= 300; ++id) {
                db.execute("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz) values (?, '2024-01-05', '许慧敏', ' ', ' ')",
                           {id});
                db.execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, '10101', '人民币', "
                           "'提取现金备用', ?, 0), (?, '102', '银行存款', '提取现金备用', 0, ?)",
                           {id, yuan("5"), id, yuan("5")});
            }
            t.commit();
            return 0;
        });
        c.damage(books.dbPath());
        // The recorder is shared by all the cases, so it is emptied for the count of one message
        // to apply to this case alone.
        recorder.messages.clear();
        open();
        QApplication::processEvents();
        ASSERT_EQ(recorder.messages.size(), 1);
        EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
        EXPECT_TRUE(recorder.last().contains(QString::fromUtf8(c.cause))) << recorder.last().toStdString();
        // Unlike books that can't be opened, books that can't be fully read leave the journal open
        // and loaded.
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isLoaded());
        EXPECT_EQ(grid()->rows(), 1);
        EXPECT_EQ(grid()->rowTexts(0), titles);
        // The database is let go after a failed read too, not just after a complete fill.
        EXPECT_EQ(modMain::gDatabase(), nullptr);
        // The QPointer owns nothing, so the next open() would overwrite it and leave this window
        // behind. Deleting it here also ends it before its books are destroyed.
        delete window.data();
    }
}

#include "JournalWindowTest.moc"
