/*
 * Builds the program's main window around a QMdiArea and runs it from loading to exit. The
 * constructor creates the area, then menus, toolbar and status bar, and restores the stored
 * placement last. Menu items that open a window are entered in windowOf_ under a window name;
 * RefreshCommands enables them by that name, and a click goes through openWindow, which fetches
 * the window from WindowRegistry and shows it as a child, modal or modeless. Activating a child
 * runs showMenusOf, which swaps the menu bar between the child's menus and the frame's. Closing
 * passes through closeEvent to Unload, which stores the placement and ends the program without
 * returning.
 */
#include "app/frmMain.h"

#include "Version.h"
#include "app/WindowRegistry.h"
#include "app/modMain.h"
#include "platform/forms/ChildWindow.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/Help.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ScreenFit.h"
#include "platform/forms/Twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// StoredPlacement and StorePlacement must open the same group. If the two differ, the values
// written are not found again and the next start falls back to the defaults in Placement.
const char* const kPlacementGroup = "Settings";

// --- Pictures of the menus and the toolbar, drawn on a 24-unit square. ------------------------

void drawPage(QPainter& p, const QRectF& r, bool lines = true) {
    // Sets its own pen and brush and leaves them changed, so a caller that draws more shapes
    // afterwards must set them again.
    p.setPen(QPen(QColor(0x50, 0x58, 0x66), 1.0));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // Without the lines the sheet stays blank, as for the paper behind the printer in the "print"
    // picture.
    if (!lines)
        return;
    p.setPen(QPen(QColor(0x9a, 0xa4, 0xb2), 1.0));
    // Lines start 3 units below the top edge and stop before the last 1.5 units. For the
    // "printview" sheet, top 2.5 and bottom 19.5, they fall at 5.5, 8, 10.5, 13 and 15.5; the
    // next, 18, is no longer below the limit of 18.
    for (qreal y = r.top() + 3; y < r.bottom() - 1.5; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// Paints one picture in 24-unit coordinates; the caller scales the painter to the real pixel size.
// Within a branch later shapes cover earlier ones, so the order of the calls is part of the
// picture. A key that matches no branch draws nothing, and the icon made from it is fully
// transparent.
void drawPicture(QPainter& p, const QString& key) {
    const QColor dark(0x3c, 0x40, 0x48);
    if (key == QLatin1String("print")) {
        // This sheet comes before the printer body: it reaches down to 10.5 while the body starts
        // at 9.5, so its lower edge disappears into the machine. The second sheet is drawn after
        // the body and lies in front of it.
        drawPage(p, QRectF(6.5, 2.5, 11, 8), false);
        QLinearGradient body(0, 9, 0, 18);
        body.setColorAt(0, QColor(0x9a, 0xa0, 0xaa));
        body.setColorAt(1, QColor(0x5c, 0x63, 0x70));
        p.setPen(QPen(dark, 1.0));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
        drawPage(p, QRectF(6.5, 14.5, 11, 7));
        // drawPage has just set an outline pen; without this the small lamp would get a grey rim.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3c, 0xc0, 0x4a));
        p.drawEllipse(QPointF(18.5, 12), 1.1, 1.1);
    } else if (key == QLatin1String("printview")) {
        drawPage(p, QRectF(3.5, 2.5, 12, 17));
        p.setPen(QPen(QColor(0x20, 0x50, 0xa0), 2.2, Qt::SolidLine, Qt::RoundCap));
        // An alpha of 200 out of 255 lets the lines of the page show faintly through the lens.
        p.setBrush(QColor(0xd8, 0xe8, 0xff, 200));
        p.drawEllipse(QPointF(14, 13), 4.5, 4.5);
        // The handle starts on the rim of the lens: from the centre (14, 13) a radius of 4.5 at 45
        // degrees ends near (17.2, 16.2).
        p.drawLine(QPointF(17.3, 16.3), QPointF(21.5, 20.5));
    } else if (key == QLatin1String("cut")) {
        p.setPen(QPen(QColor(0x60, 0x68, 0x74), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 14.5), QPointF(16.5, 2.5));
        p.drawLine(QPointF(15, 14.5), QPointF(7.5, 2.5));
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2.0));
        // No fill, so the two handles stay open rings.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7.5, 18), 3.2, 3.2);
        p.drawEllipse(QPointF(16.5, 18), 3.2, 3.2);
    } else if (key == QLatin1String("copy")) {
        drawPage(p, QRectF(3.5, 2.5, 11, 14));
        // The second sheet lies 6 units right and 5 down from the first and, drawn later, hides
        // its corner.
        drawPage(p, QRectF(9.5, 7.5, 11, 14));
    } else if (key == QLatin1String("paste")) {
        p.setPen(QPen(QColor(0x6b, 0x45, 0x1f), 1.0));
        p.setBrush(QColor(0xb9, 0x83, 0x4a));
        p.drawRoundedRect(QRectF(3.5, 4.5, 13, 17), 1.5, 1.5);
        p.setBrush(QColor(0xc8, 0xcc, 0xd2));
        p.setPen(QPen(dark, 1.0));
        p.drawRoundedRect(QRectF(7.5, 2.5, 5, 4), 1, 1);
        drawPage(p, QRectF(10.5, 9.5, 10, 12));
    } else if (key == QLatin1String("new")) {
        QPainterPath page;
        page.moveTo(5.5, 2.5);
        page.lineTo(14.5, 2.5);
        page.lineTo(18.5, 6.5);
        page.lineTo(18.5, 21.5);
        page.lineTo(5.5, 21.5);
        page.closeSubpath();
        p.setPen(QPen(QColor(0x50, 0x58, 0x66), 1.0));
        p.setBrush(Qt::white);
        p.drawPath(page);
        // The outline cuts the corner diagonally from (14.5, 2.5) to (18.5, 6.5); these two
        // strokes add the folded flap inside the cut.
        p.drawPolyline(QPolygonF({QPointF(14.5, 2.5), QPointF(14.5, 6.5), QPointF(18.5, 6.5)}));
        p.setPen(QPen(QColor(0xe0, 0xa0, 0x00), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 5), QPointF(8, 5));
        p.drawLine(QPointF(6, 3), QPointF(6, 7));
    } else if (key == QLatin1String("modify")) {
        drawPage(p, QRectF(3.5, 2.5, 13, 18));
        // The pencil is drawn lying along the x axis, tip at -10 and rubber ending at 6.5, then
        // moved and turned as a whole. The rotation by -45 degrees puts the tip near (7.9, 20.1),
        // at the lower left. The matching restore removes the shift and the turn from the painter.
        p.save();
        p.translate(15, 13);
        p.rotate(-45);
        p.setPen(QPen(dark, 0.8));
        p.setBrush(QColor(0xf2, 0xc2, 0x30));
        p.drawRect(QRectF(-7, -1.8, 11, 3.6));
        p.setBrush(QColor(0xe8, 0x8a, 0x9a));
        p.drawRect(QRectF(4, -1.8, 2.5, 3.6));
        p.setBrush(QColor(0xf0, 0xd8, 0xb0));
        p.drawPolygon(QPolygonF({QPointF(-7, -1.8), QPointF(-10, 0), QPointF(-7, 1.8)}));
        p.restore();
    } else if (key == QLatin1String("auditing")) {
        drawPage(p, QRectF(3.5, 2.5, 14, 19));
        p.setPen(QPen(QColor(0x10, 0x90, 0x30), 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(8, 13), QPointF(12, 18), QPointF(21, 6)}));
    } else if (key == QLatin1String("option")) {
        QPainterPath funnel;
        funnel.moveTo(3, 4.5);
        funnel.lineTo(21, 4.5);
        funnel.lineTo(14, 12);
        funnel.lineTo(14, 20.5);
        funnel.lineTo(10, 18);
        funnel.lineTo(10, 12);
        funnel.closeSubpath();
        p.setPen(QPen(QColor(0x1a, 0x3d, 0x7a), 1.0));
        p.setBrush(QColor(0x4a, 0x86, 0xd8));
        p.drawPath(funnel);
    } else if (key == QLatin1String("exit")) {
        p.setPen(QPen(QColor(0x5a, 0x3a, 0x1a), 1.0));
        p.setBrush(QColor(0xa8, 0x70, 0x3c));
        p.drawRect(QRectF(3.5, 2.5, 10, 19));
        p.setBrush(QColor(0xf0, 0xd0, 0x40));
        p.drawEllipse(QPointF(11, 12), 0.9, 0.9);
        p.setPen(QPen(QColor(0x10, 0x90, 0x30), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(13, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF({QPointF(18, 9), QPointF(21, 12), QPointF(18, 15)}));
    } else if (key == QLatin1String("book")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9b, 0x1c, 0x1c));
        p.drawRoundedRect(QRectF(4, 2, 16, 20), 1.5, 1.5);
        p.setBrush(QColor(0x6e, 0x10, 0x10));
        // Drawn over the cover's left edge, so the darker spine hides the rounded corners there.
        p.drawRect(QRectF(4, 2, 3, 20));
        p.setBrush(QColor(0xf6, 0xf1, 0xe2));
        p.drawRect(QRectF(18, 3, 1.2, 18));
        p.setPen(QPen(QColor(0xe8, 0xc8, 0x6a), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9.5, 5.5, 7, 5));
        p.drawLine(QPointF(10.5, 8), QPointF(15.5, 8));
    } else if (key == QLatin1String("lt")) {
        p.setPen(QPen(QColor(0x20, 0x50, 0xa0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({QPointF(10, 7), QPointF(5, 12), QPointF(10, 17)}));
    }
}

// The image list of the frame, by key.
QIcon picture(const QString& key) {
    // Each size is drawn afresh from the shapes instead of shrinking one bitmap, so the icon stays
    // sharp at all four sizes and Qt picks the one that suits the place of use.
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new QPixmap has undefined contents; without the fill, the parts the picture leaves
        // free would show arbitrary pixels.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit square onto the pixmap: factor 2 at 48 pixels, about 0.67 at 16. Pen
        // widths scale with it.
        p.scale(size / 24.0, size / 24.0);
        drawPicture(p, key);
        // The painter has to let go of the pixmap before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The window is shown first, because a hidden window cannot take the activation that follows.
void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

QIcon frmMain::ProgramIcon() { return picture(QStringLiteral("book")); }

// --- Placement -----------------------------------------------------------------------------------

frmMain::Placement frmMain::StoredPlacement() {
    // The same format, scope and name as in StorePlacement; all of them together decide where the
    // values are kept.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
    settings.beginGroup(QLatin1String(kPlacementGroup));
    // Starts out with the defaults 1000, 1000, 6500, 6500. Each field is overwritten on its own,
    // so one bad value leaves the other three as stored.
    Placement p;
    // A value that is not a whole number counts as missing rather than stopping the start.
    auto read = [&](const char* key, int& value) {
        bool ok = false;
        // A missing key reads as an empty string, which toInt rejects just like "12.5"; in both
        // cases ok is false and the default stays. Blanks around a number are tolerated: " 1200 "
        // gives 1200.
        const int v = settings.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
        if (ok)
            value = v;
    };
    read("MainLeft", p.left);
    read("MainTop", p.top);
    read("MainWidth", p.width);
    read("MainHeight", p.height);
    return p;
}

void frmMain::StorePlacement(const Placement& p) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
    settings.beginGroup(QLatin1String(kPlacementGroup));
    // The numbers are written as decimal text, the form StoredPlacement parses.
    settings.setValue(QStringLiteral("MainLeft"), QString::number(p.left));
    settings.setValue(QStringLiteral("MainTop"), QString::number(p.top));
    settings.setValue(QStringLiteral("MainWidth"), QString::number(p.width));
    settings.setValue(QStringLiteral("MainHeight"), QString::number(p.height));
    settings.endGroup();
    // The program ends right after this without unwinding: write now.
    settings.sync();
}

void frmMain::restorePlacement() {
    // Keeps the placement as it was read, before any fitting to the screen, so that
    // currentPlacement can hand back the same numbers.
    loadedPlacement_ = StoredPlacement();
    const Placement& p = loadedPlacement_;
    setGeometry(forms::twipsRect(p.left, p.top, p.width, p.height));
    // A placement kept from a larger screen would leave the frame partly out of reach.
    forms::fitOnScreen(this);
    // Taken after the fitting on purpose. Had it been taken before, a frame that was pulled back
    // onto a smaller screen would look as if the user had moved it, and the stored placement would
    // be overwritten on closing.
    loadedGeometry_ = geometry();
}

frmMain::Placement frmMain::currentPlacement() const {
    // An unchanged rectangle returns the numbers that were read instead of converting back. At 96
    // dpi a pixel is 15 twips, so 1000 twips is not a whole number of pixels, and the way back
    // could give 990 or 1005 but not 1000.
    const QRect rect = geometry();
    if (rect == loadedGeometry_)
        return loadedPlacement_;
    const QRect t = forms::pixelsToTwips(rect);
    return Placement{t.x(), t.y(), t.width(), t.height()};
}

// --- Loading ---------------------------------------------------------------------------------------

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral(QV_APP_TITLE));
    setWindowIcon(ProgramIcon());
    setContextMenuPolicy(Qt::PreventContextMenu);  // the toolbar is toggled by the menu only

    // Created before the other parts: the view menu's commands, the child handling and showMenusOf
    // all work on this area.
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setBackground(QColor(0xab, 0xab, 0xab));
    setCentralWidget(mdiArea_);
    // Each change of the active child passes through showMenusOf, which decides whose menus stand
    // in the bar.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &frmMain::showMenusOf);

    buildMenus();
    buildToolBar();
    buildStatusBar();
    // Needs windowOf_, which buildMenus has just filled; on an empty table it would do nothing.
    RefreshCommands();
    restorePlacement();
}

frmMain::~frmMain() {
    // The global pointer is cleared if it still points at this frame; a pointer to another frame
    // is left alone.
    if (modMain::gMainForm == this)
        modMain::gMainForm = nullptr;
    // The children go while the frame is whole: their going reaches back into it.
    unloading_ = true;
    // Left to the base class, the area would be deleted after this class's own members, such as
    // frameMenus_, had already been destroyed. With unloading_ set, showMenusOf returns at once
    // and leaves the menu bar as it is.
    delete mdiArea_;
    mdiArea_ = nullptr;
}

QMenu* frmMain::addTopMenu(const QString& name, const QString& title) {
    auto* menu = new QMenu(title, this);
    menu->setObjectName(name);
    // The menu and its action get different object names, such as mnuFile and mnuFileAction, so
    // that a search by name can tell them apart.
    menu->menuAction()->setObjectName(name + QStringLiteral("Action"));
    menuBar()->addMenu(menu);
    // The order of the addTopMenu calls becomes the order in this list, and showMenusOf puts the
    // frame's menus back in exactly that order.
    frameMenus_.append(menu->menuAction());
    // Opening a top menu checks the registry again, so a window registered after loading has its
    // item enabled by the time the menu is seen.
    connect(menu, &QMenu::aboutToShow, this, &frmMain::RefreshCommands);
    return menu;
}

QAction* frmMain::addItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut) {
    // The action comes back without a handler; the caller connects triggered where the item is to
    // do something.
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* frmMain::addWindowItem(QMenu* menu, const QString& name, const QString& text, const QString& window,
                                Opening opening, const QKeySequence& shortcut) {
    QAction* action = addItem(menu, name, text, shortcut);
    // The table is keyed by the action, so several items may lead to the same window, as 凭证录入 and
    // 凭证审核 both do with frmEntry. Items made by addItem alone are not entered, and RefreshCommands
    // leaves them as they are.
    windowOf_.insert(action, window);
    // The name is captured by value because the reference ends with this call. The window itself
    // is looked up at the click, not here, so building the menus creates none.
    connect(action, &QAction::triggered, this, [this, window, opening]() { openWindow(window, opening); });
    return action;
}

void frmMain::buildMenus() {
    menuBar()->setObjectName(QStringLiteral("frameMenuBar"));
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    // Returns a handler that holds its own copy of the text; a captured reference would be gone by
    // the time the item is clicked.
    const auto editMessage = [](const QString& what) {
        return [what]() { forms::msgBox(QStringLiteral("此处添加“%1”代码！").arg(what)); };
    };

    QMenu* file = addTopMenu(QStringLiteral("mnuFile"), QStringLiteral("文件(&F)"));
    addWindowItem(file, QStringLiteral("mnuFileLogin"), QStringLiteral("更换操作员"), QStringLiteral("frmLogin"),
                  Opening::Modal);
    file->addSeparator();
    addWindowItem(file, QStringLiteral("mnuFileBackUp"), QStringLiteral("数据备份"), QStringLiteral("frmBackUp"),
                  Opening::Modal);
    addWindowItem(file, QStringLiteral("mnuFileRestore"), QStringLiteral("数据恢复"), QStringLiteral("frmRestore"),
                  Opening::Modal);
    file->addSeparator();
    QAction* pageSetup = addItem(file, QStringLiteral("mnuFilePageSetup"), QStringLiteral("页面设置(&U)..."));
    pageSetup->setIcon(picture(QStringLiteral("print")));
    connect(pageSetup, &QAction::triggered, this, [this]() {
        // Only the system's dialog: nothing of the choice is read.
        QPrinter printer;
        // The dialog keeps a pointer to the printer, so the printer is declared first and outlives
        // it.
        QPrintDialog dialog(&printer, this);
        dialog.exec();
    });
    connect(addItem(file, QStringLiteral("mnuFilePrintPreview"), QStringLiteral("打印预览(&V)")), &QAction::triggered,
            this, &frmMain::PrintCommand);
    connect(addItem(file, QStringLiteral("mnuFilePrint"), QStringLiteral("打印(&P)..."), ctrl(Qt::Key_P)),
            &QAction::triggered, this, &frmMain::PrintCommand);
    file->addSeparator();
    connect(addItem(file, QStringLiteral("mnuFileExit"), QStringLiteral("退出(&X)")), &QAction::triggered, this,
            []() { modMain::EndNow(); });

    QMenu* acc = addTopMenu(QStringLiteral("mnuAcc"), QStringLiteral("帐务(&P)"));
    addWindowItem(acc, QStringLiteral("mnuAccEntry"), QStringLiteral("凭证录入"), QStringLiteral("frmEntry"),
                  Opening::Modal, ctrl(Qt::Key_T));
    addWindowItem(acc, QStringLiteral("mnuAccAudit"), QStringLiteral("凭证审核"), QStringLiteral("frmEntry"),
                  Opening::Modal);
    // Opens inside the frame rather than as a dialog, so it can stay open beside other child
    // windows and become the target of PrintCommand.
    addWindowItem(acc, QStringLiteral("mnuAccCx"), QStringLiteral("凭证查询"), QStringLiteral("frmView"),
                  Opening::Child);
    acc->addSeparator();
    addWindowItem(acc, QStringLiteral("mnuAccKeep"), QStringLiteral("凭证过帐"), QStringLiteral("frmKeep"),
                  Opening::Modal);
    addWindowItem(acc, QStringLiteral("mnuAccBalance"), QStringLiteral("结帐"), QStringLiteral("frmBalance"),
                  Opening::Modal);
    acc->addSeparator();
    addWindowItem(acc, QStringLiteral("mnuAccAll"), QStringLiteral("总分类帐"), QStringLiteral("frmAllView"),
                  Opening::Modal);
    addWindowItem(acc, QStringLiteral("mnuAccPart"), QStringLiteral("明细分类帐"), QStringLiteral("frmPartView"),
                  Opening::Modal);
    acc->addSeparator();
    addItem(acc, QStringLiteral("mnuAccTrial"), QStringLiteral("试算平衡表"));

    QMenu* tool = addTopMenu(QStringLiteral("mnuTool"), QStringLiteral("工具(&T)"));
    addWindowItem(tool, QStringLiteral("mnuToolUser"), QStringLiteral("用户授权"), QStringLiteral("frmPerson"),
                  Opening::Modal);
    // Opened anew each time: openWindow deletes the window after it closes, so nothing typed into
    // it remains for the next opening.
    addWindowItem(tool, QStringLiteral("mnuToolPassWord"), QStringLiteral("更改口令"),
                  QStringLiteral("frmChgPassWord"), Opening::ModalAnew);
    tool->addSeparator();
    addWindowItem(tool, QStringLiteral("mnuToolUnKeep"), QStringLiteral("反过帐"), QStringLiteral("frmUnKeep"),
                  Opening::Modal);
    addWindowItem(tool, QStringLiteral("mnuToolUnBalance"), QStringLiteral("反结帐"), QStringLiteral("frmUnBalance"),
                  Opening::Modal);
    tool->addSeparator();
    addItem(tool, QStringLiteral("mnuToolBank"), QStringLiteral("银行对帐单"));
    addItem(tool, QStringLiteral("mnuToolOption"), QStringLiteral("帐套选项"));
    tool->addSeparator();
    addWindowItem(tool, QStringLiteral("mnuToolJsq"), QStringLiteral("计算器"), QStringLiteral("frmCalculator"),
                  Opening::Modeless);

    QMenu* repair = addTopMenu(QStringLiteral("mnuRepair"), QStringLiteral("维护(&W)"));
    addWindowItem(repair, QStringLiteral("mnuRepairKm"), QStringLiteral("会计科目"), QStringLiteral("frmSubject"),
                  Opening::Modal);
    repair->addSeparator();
    addWindowItem(repair, QStringLiteral("mnuRepairZy"), QStringLiteral("常用摘要"), QStringLiteral("FrmItem"),
                  Opening::Modal);
    repair->addSeparator();
    addWindowItem(repair, QStringLiteral("mnuRepairInit"), QStringLiteral("系统初始化"), QStringLiteral("frmInit"),
                  Opening::Modal);
    // HideMenu and VisibleMenu switch these three together; the file, edit, view and help menus
    // stay visible whatever the state of the books.
    accountMenus_ = {acc, tool, repair};

    QMenu* edit = addTopMenu(QStringLiteral("mnuEdit"), QStringLiteral("编辑(&E)"));
    connect(addItem(edit, QStringLiteral("mnuEditCut"), QStringLiteral("剪切(&T)"), ctrl(Qt::Key_X)),
            &QAction::triggered, this, editMessage(QStringLiteral("剪切")));
    connect(addItem(edit, QStringLiteral("mnuEditCopy"), QStringLiteral("复制(&C)"), ctrl(Qt::Key_C)),
            &QAction::triggered, this, editMessage(QStringLiteral("复制")));
    connect(addItem(edit, QStringLiteral("mnuEditPaste"), QStringLiteral("粘贴(&P)"), ctrl(Qt::Key_V)),
            &QAction::triggered, this, editMessage(QStringLiteral("粘贴")));

    QMenu* view = addTopMenu(QStringLiteral("mnuView"), QStringLiteral("视图(&V)"));
    QAction* toolbarItem = addItem(view, QStringLiteral("mnuViewToolbar"), QStringLiteral("工具栏(&T)"));
    toolbarItem->setCheckable(true);
    // Checked before the handler is connected. buildToolBar runs after buildMenus, so toolBar_ is
    // still nullptr here and a toggled signal at this point would reach it through the handler.
    toolbarItem->setChecked(true);
    connect(toolbarItem, &QAction::toggled, this, [this](bool on) { toolBar_->setVisible(on); });
    QAction* statusItem = addItem(view, QStringLiteral("mnuViewStatusBar"), QStringLiteral("状态栏(&B)"));
    statusItem->setCheckable(true);
    // As with the toolbar item, the initial check mark is set before connecting and so triggers no
    // handler.
    statusItem->setChecked(true);
    connect(statusItem, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    view->addSeparator();
    // Qt's own cascade sizes each child from a size hint that windows laid out in twips lack.
    connect(addItem(view, QStringLiteral("mnuWindowCascade"), QStringLiteral("层叠(&C)")), &QAction::triggered,
            this, [this]() { forms::cascadeChildWindows(mdiArea_); });
    connect(addItem(view, QStringLiteral("mnuWindowTileHorizontal"), QStringLiteral("横向平铺(&H)")),
            &QAction::triggered, this, [this]() { tileSubWindows(Qt::Horizontal); });
    connect(addItem(view, QStringLiteral("mnuWindowTileVertical"), QStringLiteral("纵向平铺(&V)")),
            &QAction::triggered, this, [this]() { tileSubWindows(Qt::Vertical); });
    connect(addItem(view, QStringLiteral("mnuWindowArrangeIcons"), QStringLiteral("排列图标(&A)")),
            &QAction::triggered, this, &frmMain::arrangeIcons);

    QMenu* help = addTopMenu(QStringLiteral("mnuHelp"), QStringLiteral("帮助(&H)"));
    connect(addItem(help, QStringLiteral("mnuHelpContents"), QStringLiteral("内容(&C)")), &QAction::triggered, this,
            &frmMain::HelpContents);
    connect(addItem(help, QStringLiteral("mnuHelpSearch"), QStringLiteral("搜索主题(&S)...")), &QAction::triggered,
            this, &frmMain::HelpSearch);
    help->addSeparator();
    addWindowItem(help, QStringLiteral("mnuHelpTip"), QStringLiteral("日积月累"), QStringLiteral("frmTip"),
                  Opening::Modeless);
    help->addSeparator();
    addWindowItem(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("关于(&A) %1...").arg(QStringLiteral(QV_APP_TITLE)),
                  QStringLiteral("frmAbout"), Opening::Modal);
}

void frmMain::buildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("tbToolBar"));
    toolBar_->setObjectName(QStringLiteral("tbToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    // Takes away Qt's own switch for the toolbar, which would change its visibility without moving
    // the check mark of mnuViewToolbar.
    toolBar_->toggleViewAction()->setVisible(false);
    toolBar_->setIconSize(QSize(24, 24));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // A null key marks a separator; the other two fields are then not read.
    struct Button {
        const char* key;
        const char* tip;
        const char* picture;
    };
    // The order of the rows is the order of the buttons from left to right.
    const Button buttons[] = {
        {"Print", "打印", "print"},       {"PrintView", "预览", "printview"}, {nullptr, nullptr, nullptr},
        {"Cut", "剪切", "cut"},           {"Copy", "复制", "copy"},           {"Paste", "粘贴", "paste"},
        {nullptr, nullptr, nullptr},      {"Add", "增加", "new"},             {"Modify", "修改", "modify"},
        {"Auditing", "审核", "auditing"}, {"Option", "过滤", "option"},       {nullptr, nullptr, nullptr},
        {"Exit", "退出", "exit"},
    };
    for (const Button& b : buttons) {
        if (!b.key) {
            toolBar_->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        // The tips hold Chinese text and must be read as UTF-8; keys and picture names are plain
        // ASCII, for which Latin-1 is enough.
        QAction* action = toolBar_->addAction(picture(QString::fromLatin1(b.picture)), QString::fromUtf8(b.tip));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(b.tip));
        // The key is copied into the handler, as the loop's variable ends with each round.
        // ToolbarButtonClick receives it spelled as in the table.
        connect(action, &QAction::triggered, this, [this, key]() { ToolbarButtonClick(key); });
    }
}

void frmMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatusBar"));
    bar->setSizeGripEnabled(true);
    struct Panel {
        const char* key;
        int minimumTwips;
        int stretch;
    };
    // The "status" panel alone has a stretch and so takes the width left over; the others keep to
    // what they need. The minimum widths are in twips: at 96 dpi, 1500 comes to 100 pixels.
    const Panel panels[] = {{"status", 1500, 1}, {"date", 1500, 0}, {"time", 1000, 0}, {"month", 1500, 0},
                            {"user", 1500, 0}};
    for (const Panel& p : panels) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(p.key));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(forms::twipsToPixels(p.minimumTwips));
        label->setContentsMargins(4, 0, 4, 0);
        label->setAlignment(p.stretch ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        // Permanent widgets stay visible when the status bar shows a temporary message, which
        // would cover ordinary ones.
        bar->addPermanentWidget(label, p.stretch);
        // SetPanelText finds labels through this table, so the panels must be entered before
        // updateClock runs at the end of this method.
        panels_.insert(QString::fromLatin1(p.key), label);
    }
    panels_.value(QStringLiteral("status"))->setText(QStringLiteral("状态"));
    clock_ = new QTimer(this);
    // The clock shows minutes, but ticking each second keeps the change of minute from appearing
    // late by more than about a second.
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &frmMain::updateClock);
    clock_->start();
    // Fills date and time at once; otherwise both would stay empty until the first tick.
    updateClock();
}

void frmMain::updateClock() {
    // Date and time come from a single reading, so around midnight the two panels cannot show
    // different days.
    const QDateTime now = QDateTime::currentDateTime();
    // A fixed locale: the date looks the same whatever language the system is set to.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    SetPanelText(QStringLiteral("date"), chinese.toString(now.date(), QLocale::ShortFormat));
    // The hour has no leading zero, the minutes do: five past nine shows as 9:05.
    SetPanelText(QStringLiteral("time"), now.time().toString(QStringLiteral("H:mm")));
}

// --- Operations ---------------------------------------------------------------------------------

void frmMain::HideMenu() {
    // Visibility is set on the menu's action, which stays in frameMenus_ and in the bar. The
    // setting therefore outlasts a swap to a child's menus and back.
    for (QMenu* menu : accountMenus_)
        menu->menuAction()->setVisible(false);
}

void frmMain::VisibleMenu() {
    for (QMenu* menu : accountMenus_)
        menu->menuAction()->setVisible(true);
}

void frmMain::RefreshFromState() {
    using namespace modMain;
    // Reads the globals of modMain at the moment of the call and does not watch them, so it has to
    // be called again after they change.
    if (gIniInfo) {
        // With gYear "2003" and gMonth "5" the panel reads 2003年5期; blanks around either part are
        // dropped.
        SetPanelText(QStringLiteral("month"),
                     gYear.trimmed() + QStringLiteral("年") + gMonth.trimmed() + QStringLiteral("期"));
        VisibleMenu();
    } else {
        // Clears the period as well, so that the one of books shown earlier does not linger.
        SetPanelText(QStringLiteral("month"), QString());
        HideMenu();
    }
    // Set in both cases, as the operator is shown whether or not the account set is enabled.
    SetPanelText(QStringLiteral("user"), gUserName);
}

void frmMain::SetPanelText(const QString& key, const QString& text) {
    // value() gives nullptr for an unknown key and, unlike operator[], adds no entry; such a call
    // has no effect.
    if (QLabel* label = panels_.value(key))
        label->setText(text);
}

QString frmMain::PanelText(const QString& key) const {
    const QLabel* label = panels_.value(key);
    return label ? label->text() : QString();
}

void frmMain::RefreshCommands() {
    // Goes through the whole table and sets each item both ways, so an item is disabled again if
    // its window is no longer registered.
    for (auto it = windowOf_.constBegin(); it != windowOf_.constEnd(); ++it)
        it.key()->setEnabled(WindowRegistry::IsRegistered(it.value()));
}

QMdiSubWindow* frmMain::AddChild(QWidget* child) {
    if (!child)
        return nullptr;
    // Looks for the widget before wrapping it, so a second call with the same child brings its
    // existing frame forward and does not add another.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (sub->widget() == child) {
            // The child may have been hidden on its own; showing the surrounding subwindow alone
            // would not bring it back.
            child->show();
            if (sub->isMinimized())
                sub->showNormal();
            else
                sub->show();
            mdiArea_->setActiveSubWindow(sub);
            return sub;
        }
    }
    // A child that sized itself (in twips, as laid out) keeps that size inside its frame, even in
    // an area smaller than that: the area scrolls.
    const QSize wanted = child->testAttribute(Qt::WA_Resized) ? child->size() : QSize();
    // A maximised child stays so; the new one opens maximised beside it, as in any such frame.
    QMdiSubWindow* current = mdiArea_->currentSubWindow();
    // Read before addSubWindow, since adding and showing the new child can change which one is
    // current.
    const bool maximised = current && current->isMaximized();
    // The area wraps the child in a subwindow, which becomes its parent and from then on owns it.
    QMdiSubWindow* sub = mdiArea_->addSubWindow(child);
    // Closing the subwindow destroys it and the child in it, and that is what fires the destroyed
    // handler connected below.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    forms::restoreToDesignedSize(sub);
    if (child->windowIcon().isNull())
        sub->setWindowIcon(windowIcon());
    // A child that goes away takes its menus with it; the frame's come back.
    connect(child, &QObject::destroyed, this, [this]() { showMenusOf(mdiArea_->currentSubWindow()); });
    // The size the area gives a child that gave none, before showing may maximise it.
    if (!wanted.isValid())
        forms::keepDesignedSize(sub);
    // One of the two size steps runs for each new child: keepDesignedSize before this point if it
    // brought no size, fitChildWindow after the showing if it did.
    child->show();
    sub->show();
    if (wanted.isValid())
        forms::fitChildWindow(sub, QSize(), wanted);
    mdiArea_->setActiveSubWindow(sub);
    // Carries the maximised state over to the new child, unless showing or activating it has
    // already done so.
    if (maximised && !sub->isMaximized())
        sub->showMaximized();
    return sub;
}

QWidget* frmMain::ActiveChild() const {
    // Uses the current subwindow, not the active one: Qt reports no active subwindow while the
    // frame is inactive, yet commands still need their target then.
    QMdiSubWindow* sub = mdiArea_->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

void frmMain::showMenusOf(QMdiSubWindow* sub) {
    if (unloading_)
        return;
    // The signal carries nothing while the frame itself is inactive (a dialog is open): the
    // current child stays the one whose menus are shown.
    if (!sub)
        sub = mdiArea_->currentSubWindow();
    // From here a missing subwindow, a child without the property and a property holding something
    // other than a QMenuBar all end in childBar being nullptr, and so in the frame's menus.
    QWidget* child = sub ? sub->widget() : nullptr;
    QMenuBar* childBar =
        child ? qobject_cast<QMenuBar*>(child->property(kChildMenuBarProperty).value<QObject*>()) : nullptr;
    const QList<QAction*> wanted = childBar ? childBar->actions() : frameMenus_;
    QMenuBar* bar = menuBar();
    // Activation signals come often; when the right menus already stand in the bar it is not
    // rebuilt.
    if (bar->actions() == wanted)
        return;
    // actions() returns a copy of the list, so removing inside the loop does not disturb it.
    // removeAction takes an action out of the bar without deleting it, which is why the same ones
    // can be added again later.
    for (QAction* action : bar->actions())
        bar->removeAction(action);
    bar->addActions(wanted);
}

void frmMain::openWindow(const QString& name, Opening opening) {
    // A QPointer, because the window may be destroyed while it runs as a dialog; the pointer then
    // turns to nullptr instead of dangling.
    QPointer<QWidget> window = WindowRegistry::Get(name);
    if (!window)
        return;  // not part of this build
    switch (opening) {
    case Opening::Child:
        // If the window is already a child of the frame, AddChild brings that one forward.
        AddChild(window);
        return;
    case Opening::Modeless:
        bringToFront(window);
        return;
    case Opening::Modal:
        // Already open beside a child window (voucher entry from the journal): to the front.
        if (window->isVisible()) {
            bringToFront(window);
            return;
        }
        // Returns after the dialog has closed. The window is not deleted here, in contrast to
        // ModalAnew.
        forms::runModal(window, this);
        return;
    case Opening::ModalAnew:
        forms::runModal(window, this);
        // If the window already destroyed itself while running, the QPointer holds nullptr and the
        // delete has no effect.
        delete window.data();
        return;
    }
}

void frmMain::PrintCommand() {
    // Stays false when there is no child, when Invoke reports false and when PrintReport throws a
    // std::exception, so all three cases lead to the same message below.
    bool printed = false;
    if (QWidget* child = ActiveChild()) {
        try {
            // The method is called by its name, so the frame needs to know nothing of the child's
            // type. Renaming PrintReport in a child would not be noticed by the compiler.
            printed = WindowRegistry::Invoke(child, "PrintReport");
        } catch (const std::exception&) {
            printed = false;
        }
    }
    if (!printed)
        forms::msgBox(QStringLiteral("当前没有可打印对象！"), forms::Icon::Information);
}

// The comparison is case-sensitive, so the keys must match the button table in buildToolBar. Print
// and PrintView both lead to PrintCommand, as do the two print items of the file menu.
void frmMain::ToolbarButtonClick(const QString& key) {
    if (key == QLatin1String("Print") || key == QLatin1String("PrintView"))
        PrintCommand();
    else if (key == QLatin1String("Cut"))
        forms::msgBox(QStringLiteral("此处添加“剪切”代码！"));
    else if (key == QLatin1String("Copy"))
        forms::msgBox(QStringLiteral("此处添加“复制”代码！"));
    else if (key == QLatin1String("Paste"))
        forms::msgBox(QStringLiteral("此处添加“粘贴”代码！"));
}

void frmMain::HelpContents() { showHelp(QStringLiteral("help/index.html")); }

void frmMain::HelpSearch() { showHelp(QStringLiteral("help/search.html")); }

void frmMain::showHelp(const QString& page) {
    // The page is given relative to the program, and ProgramFile turns it into the path that is
    // opened and, on failure, shown.
    const QString path = modMain::ProgramFile(page);
    switch (forms::openHelpPage(path)) {
    case forms::HelpResult::Opened:
        return;
    case forms::HelpResult::Missing:
        forms::msgBox(QStringLiteral("无法显示帮助目录，该工程没有相关联的帮助。"), forms::Icon::Information,
                      forms::Buttons::Ok, windowTitle());
        return;
    case forms::HelpResult::Failed:
        // Names the path, with the separators of the system, so that the user can find the page by
        // hand.
        forms::msgBox(QStringLiteral("无法打开帮助页面 %1。").arg(QDir::toNativeSeparators(path)));
        return;
    }
}

void frmMain::tileSubWindows(Qt::Orientation orientation) {
    // Hidden and minimised children are left out, so the others share the whole area without gaps
    // for them.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (!sub->isHidden() && !sub->isMinimized())
            windows.append(sub);
    if (windows.isEmpty())
        return;
    // The rectangle of the viewport, not of the area itself, so the space taken by scroll bars is
    // not counted.
    const QRect area = mdiArea_->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows.at(i);
        if (sub->isMaximized())
            sub->showNormal();
        // Horizontal: one band above another, each the full width; vertical: side by side.
        if (orientation == Qt::Horizontal) {
            // Both edges are computed from the full height, so the remainder of the division is
            // spread over the bands. A height of 500 with three windows gives edges 0, 166, 333
            // and 500: bands of 166, 167 and 167, without gap or overlap.
            const int top = area.height() * i / n;
            const int bottom = area.height() * (i + 1) / n;
            sub->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n;
            const int right = area.width() * (i + 1) / n;
            sub->setGeometry(left, 0, right - left, area.height());
        }
    }
}

void frmMain::arrangeIcons() {
    // Minimised children in rows along the bottom edge, left to right, rows growing upwards.
    const QRect area = mdiArea_->viewport()->rect();
    int x = 0;
    // QRect::bottom() is the last row inside the rectangle; adding 1 gives the edge itself, from
    // which heights can be subtracted directly.
    int rowBottom = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // A new row starts when the next icon would pass the right edge. In an area 500 wide,
        // icons of 160 stand at 0, 160 and 320, and the fourth wraps, as 480 + 160 exceeds 500.
        // The test for x > 0 lets an icon wider than the area stand alone in its row instead of
        // leaving an empty one.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            rowBottom -= rowHeight;
            rowHeight = 0;
        }
        // Aligned by the lower edge, so icons of different heights in one row share a baseline.
        sub->move(x, rowBottom - size.height());
        x += size.width();
        // The tallest icon of the row decides how far the next row moves up.
        rowHeight = std::max(rowHeight, size.height());
    }
}

// --- Unloading -----------------------------------------------------------------------------------

void frmMain::Unload() {
    // While the frame is minimised nothing is written, and the placement stored earlier stays in
    // force.
    if (!isMinimized())
        StorePlacement(currentPlacement());
    // EndNow does not come back, which the [[noreturn]] on Unload relies on; whatever has to be
    // saved must be saved above this line.
    modMain::EndNow();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The child windows close first, each with its own closing steps; one that stays open
    // keeps the frame open too.
    mdiArea_->closeAllSubWindows();
    // A closed child may still be in this list, because Qt defers its deletion. Whether it is
    // hidden therefore tells if it closed, not whether the list is empty.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (!sub->isHidden()) {
            event->ignore();
            return;
        }
    }
    // Must come before Unload, as no statement after that call is reached.
    event->accept();
    Unload();
}
