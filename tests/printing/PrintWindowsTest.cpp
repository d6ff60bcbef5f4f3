// The print windows: their controls, paging and its limits, the zoom box, the print loop to PDF
// files (answered per sheet, failing), and the source windows that open them.
#include "app/WindowRegistry.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "platform/preview/SystemPrinter.h"
#include "platform/preview/ctlPreViewPrint.h"
#include "printing/GridPreviewWindow.h"
#include "printing/PrintingWindows.h"
#include "printing/frmViewEntry.h"
#include "tests/printing/PageReading.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"
#include "vouchers/frmEntry.h"
#include "vouchers/frmView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;
using namespace page_reading;

namespace {

// A ledger result window as the previews see it: the sheet it hands over when asked.
class SheetSource : public QWidget {
    Q_OBJECT
public:
    // PrintSheet hands out a copy of this sheet, so a test fills it in before the preview asks for
    // it.
    ReportSheet sheet;
    // Q_INVOKABLE enters the method in the meta-object, so it can be called by name on a plain
    // QWidget by code that does not know this class. The const result wraps a copy, which stays
    // valid whatever becomes of this window.
    Q_INVOKABLE QVariant PrintSheet() const { return QVariant::fromValue(sheet); }
};

// Builds a ledger window with `dataRows` rows and one column per width in twips, and enters it in
// the registry under `name`. The caller owns the result and must keep it alive while a preview may
// still look it up, which is why the tests move it into the fixture's `source`.
std::unique_ptr<SheetSource> ledgerStandIn(const QString& name, int dataRows,
                                           const QList<int>& widths = {1500, 2500, 1500}) {
    auto window = std::make_unique<SheetSource>();
    window->sheet = sheetOf(dataRows, widths);
    window->sheet.title = QStringLiteral("总分类帐");
    window->sheet.subtitle = QStringLiteral("会计期间：2024年1月");
    // The registry gets the bare pointer while the unique_ptr goes on owning the window. Returning
    // or moving that unique_ptr leaves the object at the same address, so the registered pointer
    // stays right.
    WindowRegistry::Adopt(name, window.get());
    return window;
}

// Holds one preview and the window it draws from. A test sets `source` first, then calls open(),
// then reads the page through shown() and the message boxes through `recorder`.
class PrintWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPrintingWindows();
        modMain::gCompany = QStringLiteral("北方商行");
        modMain::gUserName = QStringLiteral("许慧敏");
        // Printing goes to PDF files in this test's own temporary folder, so pdfFiles() counts
        // just what the test printed. Both settings are static and outlive the fixture, so each
        // SetUp puts them back, even after a test has pointed the folder elsewhere.
        preview::SystemPrinter::SetPrintToFile(true);
        preview::SystemPrinter::SetPrintFolder(printFolder.path());
    }
    void TearDown() override {
        // The preview goes before its source, so it does not outlive the window it draws from. If
        // it has already been deleted the QPointer is null, and deleting null does nothing.
        delete preview.data();
        source.reset();
        modMain::gCompany.clear();
        modMain::gUserName.clear();
        QApplication::processEvents();
    }
    // Creates the window without a parent and leaves it to TearDown to delete. W must derive from
    // PrintPreviewWindow to fit into `preview`. The events are run after show() so that the
    // geometry and the drawn page have settled before a test reads them.
    template <typename W>
    W* open() {
        auto* w = new W;
        preview = w;
        w->show();
        QApplication::processEvents();
        return w;
    }
    QStringList pdfFiles() const { return QDir(printFolder.path()).entryList({"*.pdf"}, QDir::Files); }
    // Reads the page the surface holds at this moment, so it must be called again after paging or
    // zooming. It needs a live preview, that is, an earlier open().
    QStringList shown() const { return texts(preview->surface()->page()); }

    QTemporaryDir printFolder;
    MessageRecorder recorder;
    std::unique_ptr<QWidget> source;
    // Becomes null by itself when the window is deleted, so a test may delete its preview early
    // without a second delete in TearDown.
    QPointer<PrintPreviewWindow> preview;
};

}  // namespace

TEST_F(PrintWindowsTest, OpensMaximisedWithItsControlsOnPageOneAtFullSize) {
    source = ledgerStandIn("frmAll", 3);
    auto* w = open<frmViewAll>();
    EXPECT_EQ(w->windowTitle(), "打印预览");
    EXPECT_TRUE(w->isMaximized());
    // These object names are also the keys that ButtonClick takes.
    for (const char* key : {"first", "prev", "next", "last", "exit", "print"}) {
        auto* button = w->toolbar()->findChild<QToolButton*>(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    EXPECT_EQ(w->zoomBox()->currentText(), "100%");
    EXPECT_EQ(w->information()->text(), "第  1页(共  1页)");
    EXPECT_EQ(w->page(), 1);
    EXPECT_EQ(w->zoom(), 1);
    // The order matters here: title, company, subtitle, page text. The company comes from
    // modMain::gCompany as set in SetUp, the title and subtitle from the sheet.
    EXPECT_EQ(shown().mid(0, 4), (QStringList{"总分类帐", "北方商行", "会计期间：2024年1月", "第  1页(共  1页)"}));
    const QRect surface = forms::geometryTwips(w->surface());
    // The surface starts 480 twips down and is 960 shorter than the window, which leaves another
    // 480 free below it. The tolerance of 15 twips is one pixel at 96 dpi, as 1440 / 96 = 15.
    EXPECT_EQ(surface.top(), 480);
    EXPECT_NEAR(surface.width(), forms::pixelsToTwips(w->width()), 15);
    EXPECT_NEAR(surface.height(), forms::pixelsToTwips(w->height()) - 960, 15);
}

TEST_F(PrintWindowsTest, APreviewDrawsTheSheetItsSourceHandsOverNeverWidgetsFoundByName) {
    auto window = ledgerStandIn("frmPart", 2);
    auto* label = new QLabel(QStringLiteral("标签的标题"), window.get());
    // The label and the grid are decoys: children of the source window with texts of their own
    // that differ from the sheet's. If the preview read widgets instead of calling PrintSheet,
    // these texts would turn up on the page.
    label->setObjectName(QStringLiteral("Label1"));
    auto* grid = new forms::FlexGrid(window.get());
    grid->setObjectName(QStringLiteral("grdInitData"));
    grid->setRows(2);
    grid->setCols(2);
    grid->setTextMatrix(1, 1, QStringLiteral("表格的字"));
    // The move changes the owner and not the object, so the pointer in the registry still holds.
    // The label and the grid are children of the window and are deleted with it.
    source = std::move(window);
    open<frmViewPart>();
    EXPECT_EQ(shown().mid(0, 4), (QStringList{"总分类帐", "北方商行", "会计期间：2024年1月", "第  1页(共  1页)"}));
    EXPECT_TRUE(shown().contains("D2"));
    EXPECT_FALSE(shown().contains("标签的标题"));
    EXPECT_FALSE(shown().contains("表格的字"));
}

TEST_F(PrintWindowsTest, PagingStopsAtTheFirstAndLastPageWithItsMessage) {
    source = ledgerStandIn("frmPart", 100);
    auto* w = open<frmViewPart>();
    const int last = w->pageCount();
    // With only two pages, "next" would already reach the last one, and the "last" step that
    // expects no message would get one.
    ASSERT_GE(last, 3);
    const struct {
        const char* key;
        int page;      // after the key
        QString message;
    } steps[] = {
        {"first", 1, "已到第一页！"}, {"prev", 1, "已到第一页！"}, {"next", 2, ""},
        {"last", last, ""},           {"next", last, "已到最后一页！"}, {"last", last, "已到最后一页！"},
        {"prev", last - 1, ""},       {"first", 1, ""},          {"unknown", 1, ""},
    };
    // The steps form a chain, each starting on the page the one before left. From page 1, "first"
    // and "prev" stay and complain, "next" goes to 2, "last" to the end, where "next" and "last"
    // complain, then "prev" goes one back and "first" returns to 1. An unknown key changes nothing
    // and says nothing.
    for (const auto& s : steps) {
        // Cleared for each key, so the single message expected below belongs to this key alone.
        recorder.messages.clear();
        w->ButtonClick(QString::fromLatin1(s.key));
        EXPECT_EQ(w->page(), s.page) << s.key;
        EXPECT_EQ(w->information()->text(), printing::GridPageText(s.page, last)) << s.key;
        if (s.message.isEmpty()) {
            EXPECT_TRUE(recorder.messages.isEmpty()) << s.key;
        } else {
            ASSERT_EQ(recorder.messages.size(), 1) << s.key;
            EXPECT_EQ(recorder.messages[0].text, s.message);
            EXPECT_EQ(recorder.messages[0].icon, forms::Icon::None);
            EXPECT_EQ(recorder.messages[0].buttons, forms::Buttons::Ok);
        }
    }
    // Page 2 shows the rows after the first page's.
    w->ButtonClick("next");
    // GridLine is the number of rows on a page, as text. If it were 30, page 2 would begin with
    // row 31 and show "D31".
    EXPECT_TRUE(shown().contains(QStringLiteral("D%1").arg(w->GridLine().toInt() + 1)));
    // The list is searched for a whole text equal to "D1", so "D10" or "D12" on the page does not
    // count as a match.
    EXPECT_FALSE(shown().contains(QStringLiteral("D1")));
}

TEST_F(PrintWindowsTest, ChoosingAZoomRedrawsTheSamePageAtThatZoom) {
    source = ledgerStandIn("frmAll", 100);
    auto* w = open<frmViewAll>();
    // Zooming starts from page 2, so a redraw that fell back to page 1 would be noticed.
    w->ButtonClick("next");
    QComboBox* box = w->zoomBox();
    box->showPopup();
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    box->hidePopup();
    EXPECT_EQ(list, (QStringList{" 25%", " 50%", "100%", "200%", "300%"}));
    // Opening and closing the list without picking an entry must leave the zoom as it was.
    EXPECT_EQ(box->currentText(), "100%");

    // The argument is the index in the list, not a percentage: 0 is " 25%", a factor of 0.25, and
    // 4 is "300%", a factor of 3.
    w->ZoomChosen(0);
    EXPECT_EQ(w->zoom(), 0.25);
    EXPECT_EQ(w->surface()->zoom(), 0.25);
    EXPECT_EQ(w->page(), 2);
    EXPECT_EQ(w->information()->text(), printing::GridPageText(2, w->pageCount()));
    // The page text drawn on the sheet must agree with the one in the window's label, which shows
    // that the redraw used the current page.
    EXPECT_TRUE(shown().contains(w->information()->text()));

    w->ZoomChosen(4);
    EXPECT_EQ(w->zoom(), 3);
    EXPECT_EQ(box->currentText(), "300%");
    EXPECT_EQ(w->page(), 2);
}

TEST_F(PrintWindowsTest, GridLineAndGridPageAreNumbersAsText) {
    source = ledgerStandIn("frmAll", 3);
    auto* w = open<frmViewAll>();
    // Setting the property trims the spaces and reads back as a bare number. Three rows fill one
    // page, yet page() gives 3, so the property is not held to the page count as the paging keys
    // are. For "12abc" the leading digits count and the rest is dropped.
    w->setProperty("GridPage", QStringLiteral("  3 "));
    EXPECT_EQ(w->property("GridPage").toString(), "3");
    EXPECT_EQ(w->page(), 3);
    w->setProperty("GridLine", QStringLiteral("12abc"));
    EXPECT_EQ(w->GridLine(), "12");
}

TEST_F(PrintWindowsTest, TheGeneralLedgerIsLaidOutInLandscapeTheDetailLedgerInPortrait) {
    // These columns add up to 11800 twips, the detail ledger's below to 9600. At 1440 twips to the
    // inch that is about 8.2 inches against 6.7.
    source = ledgerStandIn("frmAll", 3, {1500, 2000, 2000, 2000, 2000, 300, 2000});
    auto* all = open<frmViewAll>();
    EXPECT_GT(all->surface()->PaperWidth(), all->surface()->PaperHeight());
    // The next open() overwrites `preview`, after which TearDown could no longer reach this
    // window. It also has to go before its source is replaced on the next line.
    delete all;
    source = ledgerStandIn("frmPart", 3, {2000, 300, 2500, 1500, 1500, 300, 1500});
    auto* part = open<frmViewPart>();
    EXPECT_LT(part->surface()->PaperWidth(), part->surface()->PaperHeight());
}

TEST_F(PrintWindowsTest, PrintingAsksBeforeEachSheetAndWritesTheAcceptedOnes) {
    source = ledgerStandIn("frmAll", 60);
    auto* w = open<frmViewAll>();
    // Printing starts from page 2 so that the check at the end of each case can tell whether the
    // print loop brought the window back to the page it was on.
    w->ButtonClick("next");
    const int sheets = w->pageCount();
    // The second case below builds a list of `sheets - 2` refusals, which must not have a negative
    // length.
    ASSERT_GE(sheets, 2);
    const struct {
        const char* what;
        QList<forms::Answer> answers;
        int files;
    } cases[] = {
        {"every sheet refused", QList<forms::Answer>(sheets, forms::Answer::No), 0},
        {"the second accepted", QList<forms::Answer>{forms::Answer::No, forms::Answer::Yes} +
                                    QList<forms::Answer>(sheets - 2, forms::Answer::No), 1},
        {"all accepted", QList<forms::Answer>(sheets, forms::Answer::Yes), sheets},
    };
    for (const auto& c : cases) {
        // Files of the case before are removed, so the count below is this case's own.
        for (const QString& f : pdfFiles())
            QFile::remove(printFolder.filePath(f));
        recorder.messages.clear();
        // One answer per sheet, in the order the questions come. With two sheets the second case
        // is No, Yes: sheet 1 is skipped, sheet 2 is written, and one file results.
        recorder.answers = c.answers;
        w->ButtonClick("print");
        QStringList questions;
        for (int i = 1; i <= sheets; ++i)
            questions << QStringLiteral("共有%1张打印第%2张否?").arg(sheets).arg(i);
        ASSERT_GE(recorder.messages.size(), sheets) << c.what;
        EXPECT_EQ(recorder.texts().mid(0, sheets), questions) << c.what;
        EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Information);
        EXPECT_EQ(recorder.messages[0].buttons, forms::Buttons::YesNo);
        EXPECT_EQ(pdfFiles().size(), c.files) << c.what;
        // What follows the questions is the closing message. There is one for the whole run
        // however many sheets were written, and none when all were refused.
        const QStringList after = recorder.texts().mid(sheets);
        if (c.files == 0) {
            EXPECT_TRUE(after.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(after.size(), 1) << c.what;
            EXPECT_TRUE(after[0].startsWith("已打印到文件：")) << c.what;
            EXPECT_EQ(recorder.messages.last().icon, forms::Icon::Information);
        }
        EXPECT_EQ(w->page(), 2) << c.what;
    }
    // The files of the last case, all sheets accepted, are still in the folder here, and their
    // number was checked in the loop. A PDF file begins with the four bytes "%PDF".
    for (const QString& f : pdfFiles()) {
        QFile file(printFolder.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(4) == "%PDF");
    }
}

TEST_F(PrintWindowsTest, AFolderThatCannotBeWrittenIsAnErrorInApplication) {
    QFile blocker(printFolder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of the wanted folder is an ordinary file, so the folder cannot be created. Unlike
    // a folder without write permission, this also holds for a test run as root.
    preview::SystemPrinter::SetPrintFolder(printFolder.filePath("blocker/sheets"));
    source = ledgerStandIn("frmAll", 3);
    auto* w = open<frmViewAll>();
    recorder.answers = {forms::Answer::Yes};
    w->ButtonClick("print");
    // The first message is the question for the one sheet, answered Yes, and the second is the
    // error. The error ends with the line saying that no sheet was printed, and no message reports
    // a written file.
    ASSERT_EQ(recorder.messages.size(), 2);
    EXPECT_TRUE(recorder.messages[1].text.startsWith("Error in application:")) << recorder.last().toStdString();
    EXPECT_TRUE(recorder.messages[1].text.endsWith("\n未打印任何一张")) << recorder.last().toStdString();
    EXPECT_FALSE(recorder.texts().join("").contains("已打印到文件："));
}

TEST_F(PrintWindowsTest, TheJournalOpensItsPreviewAndGetsItsGridBack) {
    TempProgramFolder folder;
    auto* journal = new frmView;
    source.reset(journal);
    WindowRegistry::Adopt("frmView", journal);
    journal->show();
    QApplication::processEvents();
    bool gridHidden = false;
    QStringList page;
    QString caption;
    // PrintReport does not return until the preview closes, so the checks on the open window are
    // handed over beforehand and run while it is modal. What they find is copied into locals, to
    // be compared after the window has closed. The "exit" click at the end is what lets
    // PrintReport return.
    whenModal([&](QWidget* w) {
        auto* p = qobject_cast<frmViewPrint*>(w);
        ASSERT_NE(p, nullptr);
        caption = p->windowTitle();
        // The journal's grid is hidden while the preview is open and must be visible again once
        // PrintReport has returned.
        gridHidden = journal->grid()->isHidden();
        page = texts(p->surface()->page());
        p->ButtonClick("exit");
    });
    journal->PrintReport();
    EXPECT_EQ(caption, "凭证查询打印");
    EXPECT_TRUE(gridHidden);
    EXPECT_FALSE(journal->grid()->isHidden());
    ASSERT_GE(page.size(), 3);
    EXPECT_EQ(page.mid(0, 3), (QStringList{"会计分录序时薄", "北方商行", "第  1页(共  1页)"}));
    EXPECT_EQ(page.mid(3, 3), (QStringList{"日期", "制单", "审核"}));
    // Lets events still pending from the closing run before the registry is asked.
    QApplication::processEvents();
    EXPECT_EQ(WindowRegistry::Existing("frmViewPrint"), nullptr);  // the next print loads anew
}

// --- voucher printing from voucher entry -------------------------------------------------------

namespace {

// Adds an account set and an open voucher entry window to the print fixture. Setting up runs from
// the base outwards, and taking down runs the other way: entry window, database, globals, then the
// base.
class VoucherPrintTest : public PrintWindowsTest {
protected:
    void SetUp() override {
        PrintWindowsTest::SetUp();
        modMain::SetAccountSet({2024, 1, 1, true, QStringLiteral("北方商行")});
        modMain::gUserLevel = Rights::kVoucherMaker;
        entry = new frmEntry;
        entry->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (entry) {
            // With the attribute off, closing cannot delete the window on its own, so the delete
            // below is the only one.
            entry->setAttribute(Qt::WA_DeleteOnClose, false);
            delete entry.data();
        }
        QApplication::processEvents();
        // The database is released after the entry window is gone, so the window does not outlive
        // the data it works on.
        modMain::ReleaseDatabase();
        modMain::gYear.clear();
        modMain::gMonth.clear();
        modMain::gUserLevel.clear();
        PrintWindowsTest::TearDown();
    }
    // Lines typed into the cells; the last amount is left in its editor, as typing leaves it
    // before the totals follow.
    void writeLines(int lines) {
        forms::FlexGrid* g = entry->grid();
        const auto type = [&](int row, int col, const QString& text) {
            g->setRowCol(row, col);  // leaving the cell before commits what was typed there
            entry->GridEdit(32);
            // The account column has an editable combo box as its editor, the other columns a
            // plain text field.
            if (col == frmEntry::ColAccount)
                entry->accountEditor()->setEditText(text);
            else
                entry->textEditor()->setText(text);
        };
        for (int r = 1; r <= lines; ++r) {
            // Row numbers start at 0, so row r exists once rows() is at least r + 1. With 2 rows
            // and r = 2, one line is added.
            while (g->rows() <= r)
                entry->AddEntryLine();
            type(r, frmEntry::ColAccount, QStringLiteral("101"));
            type(r, frmEntry::ColSummary, QStringLiteral("提现"));
            type(r, frmEntry::ColDebit, QStringLiteral("50.00"));
        }
    }

    // Fixture members are built before SetUp runs, so this folder is in place when the account set
    // and the entry window are opened.
    TempProgramFolder books;
    QPointer<frmEntry> entry;
};

}  // namespace

TEST_F(VoucherPrintTest, PrintReportShowsTheTotalsOfTheCellsAsTheyStand) {
    writeLines(2);
    entry->dateEdit()->setDate(QDate(2024, 1, 8));
    // A precondition: the last 50.00 is still in its editor, so the window's label does not show
    // the full total yet. Otherwise the 100.00 on the page could have come from the label.
    ASSERT_NE(entry->label("lblJf")->text(), "100.00");
    bool gridHidden = false;
    QStringList page;
    QString caption, pageText;
    whenModal([&](QWidget* w) {
        auto* p = qobject_cast<frmViewEntry*>(w);
        ASSERT_NE(p, nullptr);
        caption = p->windowTitle();
        gridHidden = entry->grid()->isHidden();
        page = texts(p->surface()->page());
        pageText = p->information()->text();
        p->ButtonClick("exit");
    });
    entry->PrintReport();
    EXPECT_EQ(caption, "凭证打印");
    EXPECT_TRUE(gridHidden);
    EXPECT_FALSE(entry->grid()->isHidden());
    EXPECT_EQ(pageText, "第(  1/1)页");
    EXPECT_TRUE(page.contains("2024年1月8日"));
    // Only "101" was typed, and the sheet adds the account's name after three spaces.
    EXPECT_TRUE(page.contains("101   现金"));
    EXPECT_TRUE(page.contains("大写： "));  // no credit: no capitals
    EXPECT_EQ(page.count("100.00"), 1);      // the debit total
}

TEST_F(VoucherPrintTest, ThePreviewOpensWideEnoughForTheSheet) {
    writeLines(2);
    QSize window, shown, sheet, screen;
    QRect outer, available;
    whenModal([&](QWidget* w) {
        auto* p = qobject_cast<frmViewEntry*>(w);
        ASSERT_NE(p, nullptr);
        window = p->size();
        shown = p->surface()->size();
        sheet = p->surface()->fullSize();
        screen = p->screen()->availableGeometry().size();
        outer = p->frameGeometry();
        available = p->screen()->availableGeometry();
        p->ButtonClick("exit");
    });
    entry->PrintReport();
    // The whole width of the sheet, or as much of it as the screen holds.
    EXPECT_TRUE(shown.width() >= sheet.width() || window.width() >= screen.width() - 20)
        << shown.width() << " of " << sheet.width() << " on a screen of " << screen.width();
    // At 96 dpi, 7260 by 5580 twips are 484 by 372 pixels, and the window must be larger than that
    // both ways.
    EXPECT_GT(window.width(), forms::twipsToPixels(7260));
    EXPECT_GT(window.height(), forms::twipsToPixels(5580));
    EXPECT_LE(window.width(), screen.width());
    EXPECT_LE(window.height(), screen.height());
    // Frame included, inside the screen's free area.
    EXPECT_TRUE(available.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                           << outer.height() << " on " << available.width() << "x"
                                           << available.height();
}

TEST_F(VoucherPrintTest, TheSheetIsTheVoucherShownNotTheLabelsOfTheWindow) {
    writeLines(2);
    QStringList page;
    whenModal([&](QWidget* w) {
        auto* p = qobject_cast<frmViewEntry*>(w);
        ASSERT_NE(p, nullptr);
        // The label is changed while the preview is open and the page is then redrawn. The total
        // must stay 100.00, which shows that the redraw uses the sheet and not the label. Without
        // the redraw the old page would pass in either case.
        entry->label("lblJf")->setText(QStringLiteral("999.00"));
        p->ZoomChosen(2);  // redraws
        page = texts(p->surface()->page());
        p->ButtonClick("exit");
    });
    entry->PrintReport();
    EXPECT_FALSE(page.contains("999.00"));
    EXPECT_TRUE(page.contains("100.00"));
}

TEST_F(VoucherPrintTest, EachAcceptedSheetOfAVoucherIsWritten) {
    writeLines(6);
    int sheets = 0;
    whenModal([&](QWidget* w) {
        auto* p = qobject_cast<frmViewEntry*>(w);
        ASSERT_NE(p, nullptr);
        sheets = p->pageCount();
        // The answers are set right before printing, so that they meet the two sheet questions: No
        // for the first, Yes for the second.
        recorder.answers = {forms::Answer::No, forms::Answer::Yes};
        p->ButtonClick("print");
        p->ButtonClick("exit");
    });
    entry->PrintReport();
    // Six lines take two sheets, while the two lines of the earlier test fit on one.
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(recorder.texts().mid(0, 2), (QStringList{"共有2张打印第1张否?", "共有2张打印第2张否?"}));
    EXPECT_EQ(pdfFiles().size(), 1);
    // Two questions and one closing message for the one file written.
    ASSERT_EQ(recorder.messages.size(), 3);
    EXPECT_TRUE(recorder.messages[2].text.startsWith("已打印到文件："));
}

#include "PrintWindowsTest.moc"
