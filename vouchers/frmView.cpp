/*
 * Shows the voucher journal as a merged-cell grid in an MDI child window, reading the lines once,
 * in the constructor. FillJournalGrid turns the rows into cell texts; the rows then wait in rows_
 * until the first PrintSheet call moves them into the cached sheet_. A load failure is not
 * reported by the constructor: its text stays in loadError_ for showEvent, and loaded_ tells a
 * failed open from a failed read. A double-click goes through OpenVoucherAt, which reads the
 * number back from the grid's ID cell and hands it to the window registered as frmEntry.
 */
#include "vouchers/frmView.h"

#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "vouchers/JournalSheet.h"

#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShowEvent>
#include <cmath>
#include <limits>
#include <utility>

using forms::FlexGrid;

const QString frmView::kCaption = QStringLiteral("会计凭证序时薄");
const QString frmView::kTitle = QStringLiteral("会计分录序时薄");

namespace {

struct ColumnSetup {
    int width;      // twips
    int alignment;  // -1: the grid's default
};
// Indexed by frmView::Column, so the order must follow that enum. A column added there without an
// entry here would get width 0 and alignment 0, and 0 counts as a set alignment, unlike -1.
const ColumnSetup kColumnSetup[frmView::kColumns] = {
    {200, -1},
    {1000, FlexGrid::AlignLeftCenter},
    {800, -1},
    {800, -1},
    {800, FlexGrid::AlignLeftCenter},
    {600, FlexGrid::AlignCenterCenter},
    {2000, FlexGrid::AlignLeftCenter},
    {1350, FlexGrid::AlignLeftCenter},
    {2000, FlexGrid::AlignLeftCenter},
    {1000, FlexGrid::AlignRightCenter},
    {1000, FlexGrid::AlignRightCenter},
};

// A field's cell text: its value and one blank. The journal's rows share one copy of each
// equal text, so its buffer names it: equal values share one cell text without hashing them.
class CellTexts {
public:
    // The key is the buffer's address and length, not its characters, so it holds only while the
    // rows that own the buffers live unchanged. FillJournalGrid keeps to this: its rows are const
    // and outlive the local CellTexts. Equal text in a different buffer merely gets an entry of
    // its own.
    QString operator()(const QString& value) {
        const Key key{value.constData(), value.size()};
        auto it = texts_.constFind(key);
        if (it == texts_.constEnd())
            it = texts_.insert(key, value + u' ');
        return *it;
    }

private:
    using Key = std::pair<const QChar*, qsizetype>;
    QHash<Key, QString> texts_;
};

}  // namespace

void FillJournalGrid(FlexGrid& grid, const std::vector<vouchers::JournalRow>& rows) {
    grid.beginUpdate();
    // The columns are set up with the title row alone; the line rows are added by the second
    // setRows below.
    grid.setRows(1);
    grid.setFormatString(QStringLiteral("\t日期\t制单\t审核\t过帐\tID\t摘要\t科目代码\t科目名称\t借方金额\t贷方金额"));
    grid.setFixedRows(1);
    // ColID is 5, so six columns, 0 to 5, are fixed and the summary is the first ordinary one.
    grid.setFixedCols(frmView::ColID + 1);
    grid.setBackColorFixed(FlexGrid::SystemColor::Window);
    for (int c = 0; c < frmView::kColumns; ++c) {
        grid.setColWidth(c, kColumnSetup[c].width);
        if (kColumnSetup[c].alignment >= 0)
            grid.setColAlignment(c, kColumnSetup[c].alignment);
        grid.setCellBackColorAt(0, c, FlexGrid::SystemColor::Menu);
    }
    for (int c = frmView::ColDate; c <= frmView::ColID; ++c)
        grid.setMergeCol(c, true);
    // Two vouchers with the same date and names stay two cells: the number bounds every run.
    grid.setMergeKeyCol(frmView::ColID);
    grid.setMergeCells(true);

    grid.setRows(int(rows.size()) + 1);
    ShortDateTexts dateText(QStringLiteral(" "), QStringLiteral(" "));
    CellTexts cell;
    QStringList header;
    qint64 headerId = 0;
    QStringList texts;
    QString widestDate, widestId, widestDebit, widestCredit;
    // Compares character counts, not drawn widths, and keeps the first of equally long texts. One
    // text per column is then measured after the loop instead of one per row.
    const auto wider = [](QString& widest, const QString& text) {
        if (text.size() > widest.size())
            widest = text;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const vouchers::JournalRow& r = rows[i];
        // The header texts are built once per run of lines with the same number: a voucher 7 with
        // three lines builds them at its first line and reuses them for the other two. The test
        // for i == 0 is needed because headerId starts at 0, which a first id of 0 would match.
        if (i == 0 || r.id != headerId) {
            headerId = r.id;
            // The state texts stand instead of a name and carry no blank.
            header = {dateText(r.date), cell(r.maker),
                      r.auditor == vouchers::kNotAudited ? r.auditor : cell(r.auditor),
                      r.poster == vouchers::kNotPosted ? r.poster : cell(r.poster),
                      QString::number(r.id) + u' '};
        }
        texts.clear();
        // The empty text fills ColMark, so that positions in texts equal the Column values: header
        // takes 1 to 5, the summary and account 6 to 8, the amounts 9 and 10. Within header itself
        // the date is 0 and the number 4.
        texts << QString();
        texts << header;
        texts << cell(r.summary) << cell(r.accountCode) << cell(r.accountName)
              << AmountCellText(r.debit) << AmountCellText(r.credit);
        wider(widestDate, header[0]);
        wider(widestId, header[4]);
        wider(widestDebit, texts[frmView::ColDebit]);
        wider(widestCredit, texts[frmView::ColCredit]);
        const int row = int(i) + 1;
        grid.setRowTexts(row, texts);
        grid.setCellBackColorAt(row, frmView::ColMark, FlexGrid::SystemColor::Menu);
    }
    // A date, number or amount is never cut.
    grid.fitColumnTo(frmView::ColDate, {widestDate});
    grid.fitColumnTo(frmView::ColID, {widestId});
    grid.fitColumnTo(frmView::ColDebit, {widestDebit});
    grid.fitColumnTo(frmView::ColCredit, {widestCredit});
    grid.setAllRowHeights(frmView::kRowHeight);
    // Without lines there is only the title row, and the current cell is left as it was.
    if (grid.rows() > 1)
        grid.setRowCol(1, frmView::ColSummary);
    grid.endUpdate();
}

frmView::frmView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);

    Label1_ = forms::makeReportTitle(this, kTitle);
    forms::setGeometryTwips(Label1_, 480, 0, 2655, 375);

    grdInitData_ = new FlexGrid(this);
    grdInitData_->setObjectName(QStringLiteral("grdInitData"));
    connect(grdInitData_, &FlexGrid::doubleClicked, this, [this] {
        // The row under the mouse: a click on the fixed header columns does not move the current row.
        OpenVoucherAt(grdInitData_->mouseRow() >= 0 ? grdInitData_->mouseRow() : grdInitData_->row());
    });

    buildMenus();

    std::vector<vouchers::JournalRow> rows;
    modMain::HeldConnection connection;  // let go when loaded: the grid holds what it shows
    LoadSteps opening;
    // Opening and reading use separate LoadSteps because they end differently: a failed open
    // returns with loaded_ still false, a failed read carries on and sets it to true.
    opening([&] { connection.open(); });
    if (opening.failed()) {
        loadError_ = opening.firstError();
        opening.logFailure();
        FillJournalGrid(*grdInitData_, rows);
        return;
    }
    LoadSteps reading;
    reading([&] { rows = vouchers::LoadJournal(connection.current()); });
    if (reading.failed()) {
        // The grid keeps its title row only, which alone would pass for books without vouchers.
        loadError_ = reading.firstError();
        reading.logFailure();
    }
    connection.release();
    FillJournalGrid(*grdInitData_, rows);
    // Moved only after the fill, which still reads rows.
    rows_ = std::move(rows);
    loaded_ = true;
}

QVariant frmView::PrintSheet() const {
    // The first call empties rows_ into the sheet, so later calls must use the cached sheet_;
    // building it again from rows_ would give a sheet without lines. Both members are mutable
    // because this method is const.
    if (!sheet_)
        sheet_ = vouchers::JournalSheet(kTitle, std::exchange(rows_, {}));
    return QVariant::fromValue(*sheet_);
}

frmView::~frmView() = default;

void frmView::buildMenus() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("mnuBar"));
    menuBar_->hide();  // the main window shows its menus in place of its own
    setProperty(frmMain::kChildMenuBarProperty, QVariant::fromValue<QObject*>(menuBar_));

    auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar_->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto item = [](QMenu* m, const char* name, const QString& caption, const QKeySequence& keys = {}) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        return a;
    };
    auto bar = [](QMenu* m, const char* name) { m->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    QMenu* file = menu("mnuFile", QStringLiteral("文件(&F)"));
    connect(item(file, "mnuFileNew", QStringLiteral("新建(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [] {});
    item(file, "mnuFileModify", QStringLiteral("修改(&O)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    bar(file, "mnuFileBar1");
    item(file, "mnuFileAuditing", QStringLiteral("审核(&K)"));
    item(file, "mnuFileAllAuditing", QStringLiteral("成批审核(&H)"), QKeySequence(Qt::CTRL | Qt::Key_H));
    item(file, "mnuFileAllUnAuditing", QStringLiteral("成批取消审核(&U)"), QKeySequence(Qt::CTRL | Qt::Key_U));
    bar(file, "mnuFileBar2");
    item(file, "mnuFileClose", QStringLiteral("关闭(&C)"));
    bar(file, "mnuFileBar3");
    item(file, "mnuFilePrintSetup", QStringLiteral("打印设置(&U)..."));
    item(file, "mnuFilePrintPreview", QStringLiteral("打印预览(&V)"));
    item(file, "mnuFilePrint", QStringLiteral("打印(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    bar(file, "mnuFileBar4");
    item(file, "mnuFileExit", QStringLiteral("退出(&X)"));

    QMenu* edit = menu("mnuEdit", QStringLiteral("编辑(&E)"));
    item(edit, "mnuEditCut", QStringLiteral("剪切(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X));
    item(edit, "mnuEditCopy", QStringLiteral("复制(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    item(edit, "mnuEditPaste", QStringLiteral("粘贴(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V));
    bar(edit, "mnuEditbar1");
    item(edit, "mnuEditOption", QStringLiteral("过滤..."));

    QMenu* window = menu("mnuWindow", QStringLiteral("窗口(&W)"));
    item(window, "mnuViewToolbar", QStringLiteral("工具栏(&T)"));
    item(window, "mnuViewStatusBar", QStringLiteral("状态栏(&B)"));
    // Windows come and go while this one is open, so the list is rebuilt each time the menu is
    // about to show.
    connect(window, &QMenu::aboutToShow, this, [this, window] { fillWindowList(window); });

    QMenu* help = menu("mnuHelp", QStringLiteral("帮助(&H)"));
    item(help, "mnuHelpContents", QStringLiteral("目录(&C)"));
    item(help, "mnuHelpSearch", QStringLiteral("搜索帮助在(&S)..."));
    bar(help, "mnuHelpBar1");
    item(help, "mnuHelpAbout", QStringLiteral("关于 Valmora2000(&A)..."));
}

void frmView::fillWindowList(QMenu* menu) {
    // Removes the entries of the previous opening, known by their property, and leaves the fixed
    // items. actions() returns a list of its own, so deleting an action, which also takes it out
    // of the menu, does not disturb the loop.
    for (QAction* a : menu->actions())
        if (a->property("windowListItem").toBool())
            delete a;
    QMdiArea* area = nullptr;
    // The MDI area is not the direct parent, so the search climbs until it meets one; outside an
    // area no windows are listed.
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea*>(w);
    if (!area)
        return;
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    if (!subs.isEmpty())
        menu->addSeparator()->setProperty("windowListItem", true);
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        // The first window gets "&1 " and its title, with the digit as its access key. The title
        // is put in last, so a percent marker inside it is not replaced.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setProperty("windowListItem", true);
        a->setCheckable(true);
        a->setChecked(sub == area->activeSubWindow());
        // A listed window may be destroyed before its entry is chosen; the QPointer is then null
        // and the choice does nothing.
        QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, area, [area, target] {
            if (target)
                area->setActiveSubWindow(target);
        });
    }
}

void frmView::OpenVoucherAt(int row) {
    if (row < 0 || row >= grdInitData_->rows())
        return;
    // text() reads the current cell, so the current cell must first move to the number column of
    // the wanted row.
    grdInitData_->setRowCol(row, ColID);
    // The cell carries a trailing blank, so "57 " has to come out as 57. A value that is not
    // finite or whose size exceeds 2147483647 becomes 0 before the cast, which could not represent
    // every double.
    const double number = std::round(Val(grdInitData_->text()));
    const qint64 id = std::isfinite(number) && std::abs(number) <= double(std::numeric_limits<qint32>::max())
                          ? qint64(number)
                          : 0;
    QWidget* entry = WindowRegistry::Get(QStringLiteral("frmEntry"));
    if (!entry)
        return;
    try {
        // Uses the entry window's ShowVoucher method if its meta-object has one with this
        // signature, and otherwise sets its ID property. If either throws a NumberedError, the
        // message is shown and the entry window is not brought forward.
        if (entry->metaObject()->indexOfMethod("ShowVoucher(qint64)") >= 0)
            QMetaObject::invokeMethod(entry, "ShowVoucher", Q_ARG(qint64, id));
        else
            entry->setProperty("ID", id);
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
        return;
    }
    entry->show();
    entry->raise();
    entry->activateWindow();
}

void frmView::PrintReport() {
    forms::runPreviewHiding(WindowRegistry::Get(QStringLiteral("frmViewPrint")), grdInitData_);
}

void frmView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A failed open leaves here, before the maximizing below is queued.
    if (!loaded_ && !loadError_.isEmpty()) {
        ReportLoadFailure(this, loadError_);
        return;
    }
    ReportLoadFailure(this, loadError_, AfterLoadFailure::Stay);
    // Only the first show maximizes, so a size chosen later survives hiding and showing again. The
    // call is queued to run after this show event has been handled, and is dropped if the window
    // is destroyed first. Without a QMdiSubWindow as parent it does nothing.
    if (!shownOnce_) {
        shownOnce_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                    sub->showMaximized();
            },
            Qt::QueuedConnection);
    }
}

void frmView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Relies on the constructor having created the grid before a resize event arrives.
    grdInitData_->fillBelowBar(this);
}
