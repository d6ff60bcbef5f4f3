// The frame: menus, toolbar, print command, child menus, help and its placement.
#include "Version.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/engine/NumberedError.h"
#include "platform/forms/Help.h"
#include "platform/forms/Twips.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// A child window that prints (or fails to) and may refuse to close.
class PrintingChild : public QWidget {
    Q_OBJECT
public:
    // Counts only the calls that succeed.
    int printed = 0;
    bool fail = false;
    bool refuseClose = false;
    // Q_INVOKABLE enters the method in the meta-object, so it can be called by name on a child
    // known only as a QWidget.
    Q_INVOKABLE void PrintReport() {
        // Thrown before the count goes up, so a failed attempt leaves printed as it was.
        if (fail)
            throw NumberedError(3021, "PrintingChild::PrintReport", "No current record.");
        ++printed;
    }

protected:
    // A close event arrives accepted, so nothing needs doing to let the window close; only a
    // refusal has to be marked.
    void closeEvent(QCloseEvent* e) override {
        if (refuseClose)
            e->ignore();
    }
};

// A child window with menus of its own.
class MenuChild : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QMenuBar* childMenuBar READ childMenuBar)
public:
    // The bar has no parent widget and belongs to the child through bar_, so its menus and actions
    // are deleted together with the child.
    MenuChild() : bar_(std::make_unique<QMenuBar>()) {
        bar_->addMenu(QStringLiteral("文件(&F)"))->addAction(QStringLiteral("新建(&N)"));
        bar_->addMenu(QStringLiteral("窗口(&W)"));
    }
    // Read through the childMenuBar property, which makes the bar available to code that does not
    // know this class. The child keeps ownership.
    QMenuBar* childMenuBar() const { return bar_.get(); }

private:
    std::unique_ptr<QMenuBar> bar_;
};

// Receives the pages the help commands open instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The name matters: QDesktopServices finds this slot by the text "open" given to
    // setUrlHandler.
    void open(const QUrl& url) { urls.append(url); }
};

// Each test process keeps its own per-user settings, so that tests running side by side never
// meet in the same settings file.
QString isolateUserSettings() {
    // Being static, the folder is made on the first call and kept until the process ends, so all
    // tests of one process share it. That is why the stored placement is cleared around each test.
    static QTemporaryDir dir;
    // setPath affects only QSettings objects created afterwards, so this has to run before the
    // first one is opened.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    return dir.path();
}

// Removing the group name deletes all the keys below it, and sync() writes the change out at once.
void clearPlacement() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
    settings.remove(QStringLiteral("Settings"));
    settings.sync();
}

// Gives left, top, width and height in that order, as text, so that a value changed by rounding
// shows. A missing key reads as empty text, so four empty strings mean that nothing was stored.
QStringList storedPlacementTexts() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
    settings.beginGroup(QStringLiteral("Settings"));
    QStringList out;
    for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"})
        out << settings.value(QLatin1String(key)).toString();
    return out;
}

// Gives each test a new, hidden frame with no stored placement, and makes it the program's main
// form for as long as the test runs.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString settingsFolder = isolateUserSettings();
        // Checks that the redirection took effect. A fatal failure in SetUp keeps the test body
        // from running, so no test works on a settings file outside the temporary folder.
        ASSERT_TRUE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE))
                        .fileName()
                        .startsWith(settingsFolder));
        // Must come before the frame is made, because frmMain takes its geometry from the stored
        // placement while it is constructed.
        clearPlacement();
        main = std::make_unique<frmMain>();
        modMain::gMainForm = main.get();
    }
    void TearDown() override {
        // The frame goes first and the global pointer is cleared right after it, so that no later
        // test finds a deleted frame there.
        main.reset();
        modMain::gMainForm = nullptr;
        clearPlacement();
    }
    // Finds a menu command by its object name; a name that does not exist gives a null pointer.
    QAction* item(const char* name) { return main->findChild<QAction*>(QLatin1String(name)); }
    QStringList visibleMenus() {
        QStringList out;
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible())
                out << a->text();
        return out;
    }
    // Makes a child and hands it to the frame, which wraps it in a subwindow. The tests rely on
    // this when they take the child's parentWidget() as its QMdiSubWindow.
    template <class W>
    W* addChild() {
        auto* w = new W;
        main->AddChild(w);
        return w;
    }

    // Records the messages shown, with text, icon and title, so that the tests can compare them.
    MessageRecorder messages;
    std::unique_ptr<frmMain> main;
};

const QStringList kAllMenus = {"文件(&F)", "帐务(&P)", "工具(&T)", "维护(&W)", "编辑(&E)", "视图(&V)", "帮助(&H)"};

}  // namespace

// Constructing the frame does not show it. HideMenu takes away three of the seven menus, and
// VisibleMenu must bring them back in their old order, which the list comparison checks along with
// their number.
TEST_F(MainWindowTest, LoadsWithCaptionMenusAndHidesTheAccountMenus) {
    EXPECT_EQ(main->windowTitle(), QStringLiteral(QV_APP_TITLE));
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(visibleMenus(), kAllMenus);
    EXPECT_FALSE(item("mnuFilePageSetup")->icon().isNull());
    EXPECT_EQ(main->PanelText("status"), "状态");
    EXPECT_FALSE(main->PanelText("date").isEmpty());
    EXPECT_TRUE(main->PanelText("month").isEmpty());

    main->HideMenu();
    EXPECT_EQ(visibleMenus(), QStringList({"文件(&F)", "编辑(&E)", "视图(&V)", "帮助(&H)"}));
    main->VisibleMenu();
    EXPECT_EQ(visibleMenus(), kAllMenus);  // back in their places
}

TEST_F(MainWindowTest, ToolbarActsOnExactKeysOnly) {
    const struct {
        const char* key;
        const char* message;  // nullptr: nothing happens
    } cases[] = {
        {"Print", "当前没有可打印对象！"}, {"PrintView", "当前没有可打印对象！"},
        {"Cut", "此处添加“剪切”代码！"},   {"Copy", "此处添加“复制”代码！"},
        {"Paste", "此处添加“粘贴”代码！"}, {"Add", nullptr},
        {"Modify", nullptr},               {"Auditing", nullptr},
        {"Option", nullptr},               {"Exit", nullptr},
        {"print", nullptr},                {"", nullptr},
    };
    for (const auto& c : cases) {
        // Emptied before each key, so the texts compared come from that key alone.
        messages.messages.clear();
        main->ToolbarButtonClick(QString::fromLatin1(c.key));
        if (c.message)
            EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)}) << c.key;
        else
            EXPECT_TRUE(messages.messages.isEmpty()) << c.key;
    }
    // The toolbar's buttons carry the same keys, left to right.
    QStringList keys;
    // A button's object name serves as its key, so renaming a button changes what a click on it
    // asks for.
    for (QAction* a : main->findChild<QToolBar*>("tbToolBar")->actions())
        if (!a->isSeparator())
            keys << a->objectName();
    EXPECT_EQ(keys, QStringList({"Print", "PrintView", "Cut", "Copy", "Paste", "Add", "Modify", "Auditing",
                                 "Option", "Exit"}));
}

TEST_F(MainWindowTest, EditMenuAndItemsWithoutActionOnlyShowTheirMessages) {
    item("mnuEditCut")->trigger();
    item("mnuEditCopy")->trigger();
    item("mnuEditPaste")->trigger();
    EXPECT_EQ(messages.texts(), QStringList({"此处添加“剪切”代码！", "此处添加“复制”代码！", "此处添加“粘贴”代码！"}));
    EXPECT_EQ(messages.messages.first().icon, forms::Icon::None);
    messages.messages.clear();
    for (const char* name : {"mnuAccTrial", "mnuToolBank", "mnuToolOption"}) {
        // Triggering a disabled action does nothing, so silence proves something only if the item
        // is enabled.
        ASSERT_TRUE(item(name)->isEnabled()) << name;
        item(name)->trigger();
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(MainWindowTest, PrintCommandCallsTheActiveChildOrSaysThereIsNothing) {
    item("mnuFilePrint")->trigger();  // no child
    auto* silent = addChild<QWidget>();  // a child without PrintReport (the wizard)
    item("mnuFilePrintPreview")->trigger();
    EXPECT_EQ(messages.texts(), QStringList({"当前没有可打印对象！", "当前没有可打印对象！"}));
    EXPECT_EQ(messages.messages.first().icon, forms::Icon::Information);

    messages.messages.clear();
    auto* printing = addChild<PrintingChild>();
    // The new child is now the active one. One call from the menu and one from the toolbar make
    // the count of 2 expected below.
    item("mnuFilePrint")->trigger();
    main->ToolbarButtonClick("PrintView");
    EXPECT_EQ(printing->printed, 2);
    EXPECT_TRUE(messages.messages.isEmpty());

    // An error thrown while printing must not leave the command; the user sees the same message as
    // when there is nothing to print.
    printing->fail = true;
    item("mnuFilePrint")->trigger();
    EXPECT_EQ(messages.texts(), QStringList{"当前没有可打印对象！"});

    // The active child decides, not the newest.
    messages.messages.clear();
    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(silent->parentWidget()));
    item("mnuFilePrint")->trigger();
    EXPECT_EQ(messages.texts(), QStringList{"当前没有可打印对象！"});
    EXPECT_EQ(printing->printed, 2);
}

TEST_F(MainWindowTest, ViewItemsToggleToolbarAndStatusBarWithTheirCheckMarks) {
    // Needed because a bar in a hidden window reports itself as not visible, whatever its check
    // mark says.
    main->show();
    QToolBar* toolbar = main->findChild<QToolBar*>("tbToolBar");
    for (const char* name : {"mnuViewToolbar", "mnuViewStatusBar"}) {
        // The casts give both branches the same type, which the conditional operator requires.
        QWidget* bar = QLatin1String(name) == QLatin1String("mnuViewToolbar") ? static_cast<QWidget*>(toolbar)
                                                                                : static_cast<QWidget*>(main->statusBar());
        QAction* a = item(name);
        ASSERT_TRUE(a->isChecked());
        a->trigger();
        EXPECT_FALSE(a->isChecked());
        EXPECT_FALSE(bar->isVisible());
        a->trigger();
        EXPECT_TRUE(a->isChecked());
        EXPECT_TRUE(bar->isVisible());
    }
}

TEST_F(MainWindowTest, ChildWithItsOwnMenusReplacesTheFrameMenusWhileActive) {
    // Done first so that the frame has a reduced set of menus to return to. The last check of this
    // test shows that the three hidden ones stay hidden after the child's menus have come and
    // gone.
    main->HideMenu();
    const QList<QAction*> frameMenus = main->menuBar()->actions();
    auto* plain = addChild<QWidget>();
    EXPECT_EQ(main->menuBar()->actions(), frameMenus);

    auto* withMenus = addChild<MenuChild>();
    // The bar must hold the child's own action objects and not copies, as the lists are compared
    // by pointer.
    EXPECT_EQ(main->menuBar()->actions(), withMenus->childMenuBar()->actions());

    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(plain->parentWidget()));
    EXPECT_EQ(main->menuBar()->actions(), frameMenus);

    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(withMenus->parentWidget()));
    ASSERT_EQ(main->menuBar()->actions(), withMenus->childMenuBar()->actions());
    QPointer<QWidget> gone(withMenus);
    withMenus->parentWidget()->close();  // the subwindow deletes itself and the child
    // The subwindow is deleted through a deferred event, which no running event loop would deliver
    // here, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull());
    EXPECT_EQ(main->menuBar()->actions(), frameMenus);
    EXPECT_EQ(visibleMenus(), QStringList({"文件(&F)", "编辑(&E)", "视图(&V)", "帮助(&H)"}));
}

TEST_F(MainWindowTest, TilingPutsTheChildrenInBandsOrColumns) {
    main->setGeometry(0, 0, 800, 600);
    main->show();
    auto* a = addChild<QWidget>();
    auto* b = addChild<QWidget>();
    // The sizes expected below are derived from the visible part of the MDI area, which is smaller
    // than the frame because of its menus and bars.
    const QRect area = main->MdiArea()->viewport()->rect();
    QMdiSubWindow* sa = qobject_cast<QMdiSubWindow*>(a->parentWidget());
    QMdiSubWindow* sb = qobject_cast<QMdiSubWindow*>(b->parentWidget());

    // Two children share the height: in an area 800 wide and 500 high each band would be 800 by
    // 250, the first child on top.
    item("mnuWindowTileHorizontal")->trigger();
    EXPECT_EQ(sa->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    EXPECT_EQ(sb->geometry().top(), area.height() / 2);
    EXPECT_EQ(sb->geometry().width(), area.width());

    item("mnuWindowTileVertical")->trigger();
    EXPECT_EQ(sa->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(sb->geometry().left(), area.width() / 2);
    EXPECT_EQ(sb->geometry().height(), area.height());

    sa->showMinimized();
    sb->showMinimized();
    item("mnuWindowArrangeIcons")->trigger();
    EXPECT_EQ(sa->geometry().bottom(), area.bottom());
    // QRect::right() is the last column inside the rectangle, so the next icon starts one further
    // on.
    EXPECT_EQ(sb->geometry().left(), sa->geometry().right() + 1);
}

TEST_F(MainWindowTest, HelpOpensItsPagesOrSaysThereIsNone) {
    QTemporaryDir folder;
    // An empty folder has no help pages, so both commands have to answer with the message.
    modMain::SetProgramFolder(folder.path());
    UrlCatcher catcher;
    // Catches any file address passed to the desktop. The list must stay empty to the end, which
    // shows that no external browser was asked.
    QDesktopServices::setUrlHandler("file", &catcher, "open");

    main->HelpContents();
    main->HelpSearch();
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[0].text, "无法显示帮助目录，该工程没有相关联的帮助。");
    EXPECT_EQ(messages.messages[0].icon, forms::Icon::Information);
    EXPECT_EQ(messages.messages[0].title, QStringLiteral(QV_APP_TITLE));
    EXPECT_TRUE(catcher.urls.isEmpty());

    messages.messages.clear();
    QDir(folder.path()).mkdir("help");
    // Opening for writing creates each page. The pages stay empty, since only their presence and
    // the address shown are tested.
    for (const char* page : {"help/index.html", "help/search.html"}) {
        QFile f(QDir(folder.path()).filePath(page));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The pages open in the program's own viewer, not in a desktop browser.
    item("mnuHelpContents")->trigger();
    ASSERT_NE(forms::helpViewer(), nullptr);
    EXPECT_TRUE(forms::helpViewer()->isVisible());
    EXPECT_EQ(forms::helpViewer()->source(), QUrl::fromLocalFile(QDir(folder.path()).filePath("help/index.html")));
    item("mnuHelpSearch")->trigger();
    EXPECT_EQ(forms::helpViewer()->source(), QUrl::fromLocalFile(QDir(folder.path()).filePath("help/search.html")));
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(catcher.urls.isEmpty());
    delete forms::helpViewer();

    // The handler refers to a local object, so it has to be removed before catcher goes out of
    // scope.
    QDesktopServices::unsetUrlHandler("file");
    modMain::SetProgramFolder(QString());
}

TEST_F(MainWindowTest, WindowItemsOpenTheirWindowsByNameAndStayOffWhenAbsent) {
    // Names that no test registers stay unavailable and do nothing.
    main->RefreshCommands();
    EXPECT_FALSE(item("mnuToolUnBalance")->isEnabled());
    item("mnuToolUnBalance")->trigger();

    // Counts the windows made for frmKeep and frmChgPassWord together: one for the first and two
    // for the second give the 3 expected below.
    int made = 0;
    WindowRegistry::Register("frmKeep", [&made]() -> QWidget* {
        ++made;
        return new QDialog;
    });
    WindowRegistry::Register("frmChgPassWord", [&made]() -> QWidget* {
        ++made;
        return new QDialog;
    });
    WindowRegistry::Register("frmView", []() -> QWidget* { return new QWidget; });
    WindowRegistry::Register("frmCalculator", []() -> QWidget* { return new QWidget; });
    // The earlier refresh ran before these names were registered, so the commands have to be
    // refreshed again before they are used.
    main->RefreshCommands();
    EXPECT_TRUE(item("mnuAccKeep")->isEnabled());

    // Modal: shown with its own loop and owned by the frame.
    QWidget* seen = nullptr;
    // The callback has to be in place before the item is triggered, because the trigger returns
    // only after the dialog's own loop has ended.
    whenModal([&seen](QWidget* w) {
        seen = w;
        qobject_cast<QDialog*>(w)->accept();
    });
    item("mnuAccKeep")->trigger();
    // The window can still be found after it was accepted, unlike the password dialogs below,
    // which are deleted once closed.
    EXPECT_EQ(seen, WindowRegistry::Existing("frmKeep"));
    EXPECT_EQ(seen->parentWidget(), main.get());

    // The change of password is a new dialog every time.
    QList<QPointer<QWidget>> dialogs;
    for (int i = 0; i < 2; ++i) {
        whenModal([&dialogs](QWidget* w) {
            dialogs.append(w);
            qobject_cast<QDialog*>(w)->reject();
        });
        item("mnuToolPassWord")->trigger();
    }
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[0].isNull());
    EXPECT_TRUE(dialogs[1].isNull());
    EXPECT_EQ(made, 3);

    // Child and modeless windows.
    main->show();
    item("mnuAccCx")->trigger();
    item("mnuAccCx")->trigger();  // exists once
    ASSERT_EQ(main->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main->ActiveChild(), WindowRegistry::Existing("frmView"));
    item("mnuToolJsq")->trigger();
    EXPECT_TRUE(WindowRegistry::Existing("frmCalculator")->isVisible());
}

TEST_F(MainWindowTest, ModalItemBringsAWindowAlreadyShownToTheFront) {
    auto* entry = new QDialog;
    WindowRegistry::Register("frmEntry", [entry]() -> QWidget* { return entry; });
    entry->show();  // opened beside the journal
    bool ranModal = false;
    whenModal([&ranModal](QWidget* w) {
        ranModal = true;
        // Should a modal loop start after all, this ends it, so the test fails on ranModal and
        // does not hang.
        qobject_cast<QDialog*>(w)->reject();
    }, 300);
    item("mnuAccEntry")->trigger();
    item("mnuAccAudit")->trigger();
    // Waits longer than the 300 given to whenModal, so a modal run would have been noticed before
    // ranModal is read.
    QTest::qWait(400);
    EXPECT_FALSE(ranModal);
    EXPECT_TRUE(entry->isVisible());
    delete entry;
}

TEST_F(MainWindowTest, PlacementIsRestoredAndStoredUnchangedWhenNotMoved) {
    const QStringList odd = {"1001", "1013", "7007", "5003"};  // values that do not survive rounding
    {
        // The inner block destroys the settings object, which writes its values out, before the
        // next frame reads them.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
        settings.beginGroup("Settings");
        const char* keys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
        for (int i = 0; i < 4; ++i)
            settings.setValue(keys[i], odd[i]);
    }
    // The fixture's frame was made before these values existed, so a second one is needed to load
    // them.
    frmMain loaded;
    EXPECT_EQ(loaded.geometry(), forms::twipsRect(1001, 1013, 7007, 5003));
    EXPECT_THROW(loaded.Unload(), ProgramEnded);
    // At 96 dpi a pixel is 15 twips, so 1001 lies between 990 and 1005 and could not be worked out
    // again from the window's position. The stored numbers have to be kept as they were when the
    // window has not moved.
    EXPECT_EQ(storedPlacementTexts(), odd);
}

TEST_F(MainWindowTest, PlacementDefaultsMovedMinimisedAndExit) {
    EXPECT_EQ(frmMain::StoredPlacement(), frmMain::Placement({1000, 1000, 6500, 6500}));
    EXPECT_EQ(main->geometry(), forms::twipsRect(1000, 1000, 6500, 6500));

    // Exit ends at once and stores nothing.
    EXPECT_THROW(item("mnuFileExit")->trigger(), ProgramEnded);
    EXPECT_EQ(storedPlacementTexts(), QStringList({"", "", "", ""}));

    // A moved window stores where it is, in twips.
    main->setGeometry(forms::twipsRect(1440, 2880, 8640, 7200));
    EXPECT_THROW(main->Unload(), ProgramEnded);
    EXPECT_EQ(storedPlacementTexts(), QStringList({"1440", "2880", "8640", "7200"}));

    // A minimised one stores nothing.
    main->setGeometry(forms::twipsRect(0, 0, 4320, 4320));
    main->showMinimized();
    EXPECT_THROW(main->Unload(), ProgramEnded);
    EXPECT_EQ(storedPlacementTexts(), QStringList({"1440", "2880", "8640", "7200"}));

    // A garbled value is read as the default rather than stopping the start.
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
        settings.setValue("Settings/MainWidth", "wide");
    }
    EXPECT_EQ(frmMain::StoredPlacement().width, 6500);
}

namespace {
// Lets the test deliver the close box's event without going through the window system.
struct ClosableMain : frmMain {
    using frmMain::closeEvent;
};
}  // namespace

TEST_F(MainWindowTest, ClosingTheFrameClosesItsChildrenFirstThenEnds) {
    ClosableMain frame;
    auto* stubborn = new PrintingChild;
    stubborn->refuseClose = true;
    frame.AddChild(stubborn);
    auto* willing = new QWidget;
    QPointer<QWidget> willingGuard(willing);
    frame.AddChild(willing);

    // A new close event counts as accepted, so a false answer afterwards shows that the frame
    // itself refused.
    QCloseEvent refused;
    frame.closeEvent(&refused);  // a child that stays open keeps the frame open
    EXPECT_FALSE(refused.isAccepted());
    // A refused close must leave the settings untouched; the placement is stored only once the
    // frame really goes.
    EXPECT_EQ(storedPlacementTexts(), QStringList({"", "", "", ""}));

    stubborn->refuseClose = false;
    QCloseEvent accepted;
    EXPECT_THROW(frame.closeEvent(&accepted), ProgramEnded);
    EXPECT_TRUE(stubborn->isHidden());
    // The frame was not moved, so the default placement is what gets stored.
    EXPECT_EQ(storedPlacementTexts(), QStringList({"1000", "1000", "6500", "6500"}));
}

#include "MainWindowTest.moc"

TEST_F(MainWindowTest, AChildWindowKeepsTheSizeItGaveItself) {
    main->resize(1000, 800);
    main->show();
    auto* sized = new QWidget;  // no layout: nothing but its own size says how big it is
    sized->resize(472, 409);
    main->AddChild(sized);
    // Measured on the child and not on its subwindow, whose border and title bar come on top of
    // this size.
    EXPECT_EQ(sized->size(), QSize(472, 409));
}

TEST_F(MainWindowTest, AChildTooLargeForTheFrameOpensWholeAtTheTopLeftAndMaximisedBesideAMaximisedOne) {
    main->resize(1000, 800);
    main->show();
    const QRect area = main->MdiArea()->viewport()->rect();
    auto* wide = new QWidget;
    // Exceeds the visible area by 400 and 300, the least distance the scroll bars must be able to
    // cover further down.
    const QSize designed(area.width() + 400, area.height() + 300);
    wide->resize(designed);
    QMdiSubWindow* first = main->AddChild(wide);
    // Lets pending layout and scroll bar updates happen before they are measured.
    QApplication::processEvents();
    // Not cut down: the area scrolls to the rest of it.
    EXPECT_EQ(wide->size(), designed);
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    for (QScrollBar* bar : {main->MdiArea()->horizontalScrollBar(), main->MdiArea()->verticalScrollBar()}) {
        EXPECT_TRUE(bar->isVisible());
        // Compared as a minimum because the subwindow's own border adds to what has to be
        // scrolled.
        EXPECT_GE(bar->maximum(), bar->orientation() == Qt::Horizontal ? 400 : 300);
    }

    // With a maximised child in place, the next one must open maximised and active, and going back
    // to the first must find it maximised too.
    first->showMaximized();
    auto* small = new QWidget;
    small->resize(300, 200);
    QMdiSubWindow* second = main->AddChild(small);
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), second);
    EXPECT_TRUE(second->isMaximized());
    main->MdiArea()->setActiveSubWindow(first);
    EXPECT_TRUE(first->isMaximized());
    // Restored, the new child has the size it gave itself.
    second->showNormal();
    EXPECT_EQ(small->size(), QSize(300, 200));
}
