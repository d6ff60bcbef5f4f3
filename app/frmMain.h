#pragma once
// The program's frame: menus, toolbar, status bar and the child windows of all folders.
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QString>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // A child window that carries menus of its own names a QMenuBar (never shown itself) in this
    // property; while the child is active its menus stand in the frame's place.
    static constexpr const char* kChildMenuBarProperty = "childMenuBar";

    // The placement of the frame in twips, as kept in the user's settings.
    struct Placement {
        int left = 1000, top = 1000, width = 6500, height = 6500;
        bool operator==(const Placement&) const = default;
    };
    static Placement StoredPlacement();
    // The program's own picture (window and task bar).
    static QIcon ProgramIcon();
    static void StorePlacement(const Placement& placement);

    // Loading: restores the placement, sets the caption and the menu pictures. Not shown.
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The menus 帐务, 工具 and 维护 (hidden while the account set is not enabled).
    Q_INVOKABLE void HideMenu();
    Q_INVOKABLE void VisibleMenu();

    // Shows the state of the books the operator logged into: the period and operator panels,
    // and the account menus only while the account set is enabled.
    void RefreshFromState();

    // Status-bar panels by key: "status", "date", "time", "month", "user".
    void SetPanelText(const QString& key, const QString& text);
    QString PanelText(const QString& key) const;

    // Puts a window of another folder into the frame as a child window (or brings it forward
    // when it is one already) and shows it.
    QMdiSubWindow* AddChild(QWidget* child);
    QMdiArea* MdiArea() const { return mdiArea_; }
    // The child window that the frame's commands act on; nullptr when there is none.
    QWidget* ActiveChild() const;

    // Saves the placement (unless minimised) and ends the program.
    [[noreturn]] void Unload();

    // Calls PrintReport on the active child window, or says there is nothing to print.
    void PrintCommand();
    // Acts on a toolbar button by its key, compared exactly.
    void ToolbarButtonClick(const QString& key);
    void HelpContents();
    void HelpSearch();
    // Enables the menu items whose windows are available in this build.
    void RefreshCommands();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Opening { Modal, ModalAnew, Modeless, Child };

    QMenu* addTopMenu(const QString& name, const QString& title);
    QAction* addItem(QMenu* menu, const QString& name, const QString& text,
                     const QKeySequence& shortcut = QKeySequence());
    QAction* addWindowItem(QMenu* menu, const QString& name, const QString& text, const QString& window,
                           Opening opening, const QKeySequence& shortcut = QKeySequence());
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void restorePlacement();
    Placement currentPlacement() const;
    void openWindow(const QString& window, Opening opening);
    void showHelp(const QString& page);
    void showMenusOf(QMdiSubWindow* sub);
    void tileSubWindows(Qt::Orientation orientation);
    void arrangeIcons();
    void updateClock();

    QMdiArea* mdiArea_ = nullptr;
    bool unloading_ = false;
    QToolBar* toolBar_ = nullptr;
    QList<QAction*> frameMenus_;    // the frame's own top menus, in order
    QList<QMenu*> accountMenus_;    // 帐务, 工具, 维护
    QHash<QAction*, QString> windowOf_;  // menu item -> the window it opens
    QHash<QString, QLabel*> panels_;
    QTimer* clock_ = nullptr;
    // The placement read at loading and the rectangle it gave: an unmoved window stores
    // exactly what it read, whatever the rounding between twips and pixels.
    Placement loadedPlacement_;
    QRect loadedGeometry_;
};
