// System initialisation: the administrator check, the wipe, and the hand-over to the wizard.
#include "accounts/frmInit.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/Books.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Stands in for the wizard, which has its own tests.
class WizardStandIn : public QWidget {
    Q_OBJECT
public:
    static inline int shownAsChild = 0;
    static inline int displayed = 0;
    // Q_INVOKABLE lets the method be called by name through the meta-object, on a pointer of type
    // QWidget.
    Q_INVOKABLE void ShowAsChild() {
        ++shownAsChild;
        qobject_cast<frmMain*>(modMain::gMainForm)->AddChild(this);
    }
    // Only counts, so that a test can show this way of opening was not taken.
    Q_INVOKABLE void Display() { ++displayed; }
};

// A window over the books; it may keep itself open, as voucher entry does over an unsaved voucher.
class BooksWindowStandIn : public QWidget {
public:
    bool refuse = false;

protected:
    // An ignored close event makes close() fail and leaves the window on screen; an accepted one
    // hides it.
    void closeEvent(QCloseEvent* e) override { refuse ? e->ignore() : e->accept(); }
};

// Snapshot of the six tables as text. Taken before and after an action, two equal snapshots show
// that nothing in these tables changed.
std::vector<std::string> everything() {
    return withBooks([](engine::Database db) { return tablesOf(db, {"Status", "User", "kmmx", "zyb", "jzpz", "pzmx"}); });
}

// Fixture with an account set in use, a live main window and the dialog under test. The modMain
// globals are process-wide, so SetUp fills those the dialog depends on and TearDown clears the
// state left behind.
class InitWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Books in use: an enabled set with a voucher and figures.
        withBooks([](engine::Database db) {
            // There is no where clause, so the update reaches whatever row Status holds.
            db.execute("update Status set Year = '2024', Month = '3', StartMonth = '1', Company = '学校', IniInfo = 1");
            db.execute("insert into jzpz (pz_id, pz_date, pz_zd) values (1, '2024-03-02', '许慧敏')");
            db.execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (1, '101', '现金', "
                       "'提取现金', ?, 0)",
                       {Money::fromUnits(100)});
            // Account 101 gets 100 in M03_Jffs and 7 in M00_Jfye, so the wipe test's search for
            // non-zero figures would find a row if the wipe missed either column.
            db.execute("update kmmx set M03_Jffs = ?, M00_Jfye = ? where km_id = '101'",
                       {Money::fromUnits(100), Money::fromUnits(7)});
            // withBooks hands back the lambda's result; with nothing to report, a dummy 0 is
            // returned.
            return 0;
        });
        main = std::make_unique<frmMain>();
        modMain::gMainForm = main.get();
        // Brings up the account menus, which the tests expect to see until a wipe succeeds.
        main->VisibleMenu();
        // Keeps the flag in memory in step with IniInfo = 1 written to Status above.
        modMain::gIniInfo = true;
        modMain::gUserLevel = Rights::kAdministrator;
        WizardStandIn::shownAsChild = WizardStandIn::displayed = 0;
        WindowRegistry::Register("frmWizard", [] { return new WizardStandIn; });
    }
    void TearDown() override {
        // The QPointer is null once the dialog has deleted itself, and deleting null does nothing.
        delete window.data();
        main.reset();
        // Cleared after the main window is destroyed, so no dangling pointer reaches the next
        // test.
        modMain::gMainForm = nullptr;
        modMain::SetAccountSet({});
        modMain::gUserLevel.clear();
        modMain::gUserName.clear();
    }
    frmInit* open() {
        window = new frmInit(modMain::gMainForm);
        window->show();
        return window;
    }
    bool gone() {
        // deleteLater only posts an event, and no event loop runs between the lines of a test. The
        // deletion is therefore carried out here, after which the QPointer turns null by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }
    QStringList visibleMenus() const {
        QStringList out;
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible())
                out << a->text();
        return out;
    }
    bool accountMenusShown() const {
        const QStringList menus = visibleMenus();
        return menus.contains("帐务(&P)") && menus.contains("工具(&T)") && menus.contains("维护(&W)");
    }
    // Not the negation of accountMenusShown: with only one of the three menus visible, both
    // methods return false.
    bool accountMenusHidden() const {
        const QStringList menus = visibleMenus();
        return !menus.contains("帐务(&P)") && !menus.contains("工具(&T)") && !menus.contains("维护(&W)");
    }
    int wizardsInFrame() const {
        int n = 0;
        // Counts by type, so a frame holding a journal and one wizard gives 1.
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            n += qobject_cast<WizardStandIn*>(sub->widget()) != nullptr;
        return n;
    }

    // Members are destroyed in reverse order, so the folder outlives the recorder and the main
    // window.
    TempProgramFolder folder;
    MessageRecorder recorder;
    std::unique_ptr<frmMain> main;
    QPointer<frmInit> window;
};

}  // namespace

TEST_F(InitWindowTest, OpensWithItsTextsAndHoldsTheConnection) {
    frmInit* w = open();
    EXPECT_EQ(w->windowTitle(), "系统初始化");
    EXPECT_EQ(w->button(0)->text(), "确定");
    EXPECT_EQ(w->button(1)->text(), "取消");
    EXPECT_NE(modMain::gDatabase(), nullptr);
    // The texts are looked up among all labels, so the test does not depend on their order or
    // names.
    QStringList texts;
    for (QLabel* label : w->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("系统初始化将清除系统内所有凭证及帐务数据，只有系统管理人员才能使用本功能，"
                               "为慎重起见请在初始化前作好备份工作。"));
    EXPECT_TRUE(texts.contains("按确定按钮开始进行初始化。"));
    w->cmdInit_Click(1);
    EXPECT_TRUE(gone());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST_F(InitWindowTest, AnyRoleButTheAdministratorIsRefusedAndTheDialogStays) {
    const auto before = everything();
    // The third role is the administrator's title with a blank at its end, which must not pass as
    // a match; the last is a null string.
    for (const QString& role : {Rights::kVoucherMaker, Rights::kVoucherAuditor, QStringLiteral("系统管理人员 "), QString()}) {
        recorder.messages.clear();
        modMain::gUserLevel = role;
        // A refusal leaves the dialog open, so the first role opens it and the other three press
        // the button on the same one.
        frmInit* w = window ? window.data() : open();
        w->cmdInit_Click(0);
        // An assertion rather than an expectation, because first() below needs a message in the
        // list.
        ASSERT_EQ(recorder.texts(), QStringList{"权限不够，不能进行初始化！"}) << role.toStdString();
        EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(everything(), before);
        EXPECT_TRUE(modMain::gIniInfo);
        EXPECT_TRUE(accountMenusShown());
        EXPECT_EQ(wizardsInFrame(), 0);
    }
}

TEST_F(InitWindowTest, CancelChangesNothing) {
    // Taken before the dialog opens, so a write made while opening would show up as well.
    const auto before = everything();
    open()->cmdInit_Click(1);
    EXPECT_TRUE(gone());
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(modMain::gIniInfo);
    EXPECT_EQ(wizardsInFrame(), 0);
}

TEST_F(InitWindowTest, TheAdministratorWipesTheBooksHidesTheMenusAndGetsTheWizard) {
    modMain::SetAccountSet({2024, 3, 1, true, QString()});
    modMain::gUserName = QStringLiteral("何文涛");
    main->RefreshFromState();
    // Proves the panel was filled; otherwise the empty panel expected after the wipe would show
    // nothing.
    ASSERT_EQ(main->PanelText("month"), "2024年3期");
    const QString year = modMain::gYear;
    open()->cmdInit_Click(0);

    EXPECT_TRUE(gone());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    ASSERT_EQ(recorder.texts(), QStringList{"系统初始化完成！显示初始设置表单"});
    EXPECT_EQ(recorder.messages.first().icon, forms::Icon::None);
    EXPECT_FALSE(modMain::gIniInfo);
    EXPECT_EQ(modMain::gYear, year);  // the wizard sets it anew
    EXPECT_TRUE(accountMenusHidden());
    // The books have no period now; the status bar says so at once, as at a start.
    EXPECT_EQ(main->PanelText("month"), "");
    EXPECT_EQ(main->PanelText("user"), "何文涛");
    // The wizard comes up where it stands, not through Display's placement.
    EXPECT_EQ(WizardStandIn::shownAsChild, 1);
    EXPECT_EQ(WizardStandIn::displayed, 0);
    EXPECT_EQ(wizardsInFrame(), 1);

    // Reads the tables through withBooks, since the flags in memory do not prove what was stored.
    withBooks([](engine::Database db) {
        EXPECT_EQ(db.openRecordset("select * from jzpz").recordCount(), 0);
        EXPECT_EQ(db.openRecordset("select * from pzmx").recordCount(), 0);
        EXPECT_EQ(db.openRecordset("select * from kmmx where M03_Jffs <> 0 or M00_Jfye <> 0").recordCount(), 0);
        auto status = db.openRecordset("select * from Status");
        EXPECT_FALSE(status.flag("IniInfo"));
        // SetUp stored 学校 here, so the wipe replaces the name instead of leaving or emptying it.
        EXPECT_EQ(status.text("Company"), "Corvath Revenue Bureau");
        // The joined text is empty only if all three fields are.
        EXPECT_EQ(status.text("Year") + status.text("Month") + status.text("StartMonth"), "");
        return 0;
    });
}

TEST_F(InitWindowTest, EveryWindowOverTheBooksClosesFirstAndOneThatStaysOpenStopsIt) {
    // The refused pass has to come first: it leaves the dialog and the books as they were for the
    // second pass, which wipes them.
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "closed");
        recorder.messages.clear();
        const auto before = everything();
        // A journal in the frame, and voucher entry opened from it beside the frame.
        auto* journal = new BooksWindowStandIn;
        // Closing deletes the journal, so a raw pointer could not be asked afterwards whether it
        // is still there.
        QPointer<QWidget> journalAlive(journal);
        main->AddChild(journal);
        auto* entry = new BooksWindowStandIn;
        // The entry window stands outside the frame and is read after the click, so the test keeps
        // ownership and deletes it at the end of the pass.
        std::unique_ptr<BooksWindowStandIn> entryOwner(entry);
        entry->refuse = refuse;
        // Makes the window known to the registry, as it is not among the frame's child windows.
        WindowRegistry::Adopt("frmEntry", entry);
        entry->show();

        (window ? window.data() : open())->cmdInit_Click(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Holds in both passes: the journal stays closed even when the entry window then stops the
        // wipe.
        EXPECT_TRUE(journalAlive.isNull());
        EXPECT_EQ(entry->isHidden(), !refuse);
        if (refuse) {
            EXPECT_TRUE(recorder.messages.isEmpty());
            EXPECT_EQ(everything(), before);
            // The next pass uses this same dialog, so going on without it would make no sense.
            ASSERT_FALSE(gone());
            EXPECT_TRUE(modMain::gIniInfo);
            EXPECT_EQ(wizardsInFrame(), 0);
        } else {
            EXPECT_EQ(recorder.texts(), QStringList{"系统初始化完成！显示初始设置表单"});
            EXPECT_TRUE(gone());
            EXPECT_FALSE(modMain::gIniInfo);
            // The wizard stays the only child window.
            EXPECT_EQ(wizardsInFrame(), 1);
            EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
        }
    }
}

TEST_F(InitWindowTest, AFailurePartWayIsReportedAndLeavesTheBooks) {
    const auto before = everything();
    frmInit* w = open();
    {
        engine::FailurePlan plan;
        // The third write fails after two have gone through; the equal snapshot below shows that
        // those two were undone. The plan ends with this block, which lets the second try succeed.
        plan.failWrite(3);
        w->cmdInit_Click(0);
        // Makes sure the failure really struck, as a wipe with fewer than three writes would never
        // reach it.
        EXPECT_TRUE(plan.fired());
    }
    ASSERT_EQ(recorder.texts(), QStringList{"Error in application:Injected failure: disk I/O error"});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(modMain::gIniInfo);
    EXPECT_TRUE(accountMenusShown());
    EXPECT_EQ(wizardsInFrame(), 0);

    // Trying again once the disk is well works.
    recorder.messages.clear();
    w->cmdInit_Click(0);
    EXPECT_EQ(recorder.texts(), QStringList{"系统初始化完成！显示初始设置表单"});
    EXPECT_EQ(wizardsInFrame(), 1);
}

TEST_F(InitWindowTest, BooksThatCannotBeOpenedAreReportedAndTheDialogCloses) {
    // Removed only after SetUp has filled the books and built the main window, so it is the dialog
    // that meets the missing file.
    QFile::remove(folder.dbPath());
    open();
    // Lets anything posted while opening, such as a message or a close, happen before the checks.
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:"));
    EXPECT_TRUE(gone());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

#include "InitWindowTest.moc"
