/*
 * Carries a ledger query from its dialog to the window that shows the result. A dialog runs its
 * build through RunBuild on connection_, which done() releases; the result window then opens a
 * connection just long enough for ReadRows and fills its grid from memory. Derived classes supply
 * the build, the reading and the filling, while the order of these steps, the error reports and
 * the layout are kept here. The period text is held apart from the rows, so it can change without
 * another read.
 */
#include "ledgers/frmLedger.h"

#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>

using forms::FlexGrid;

ledgers::LedgerContext LedgerContextFromState() {
    return ledgers::LedgerContext::Of(modMain::gAccountSet);
}

// The year comes from the global state and the month is taken as given: gYear 2024 and month 5
// give "会计期间：2024年5月".
QString PeriodCaption(const QString& month) {
    return QStringLiteral("会计期间：") + modMain::gYear + QStringLiteral("年") + month + QStringLiteral("月");
}

// --- result windows ---------------------------------------------------------------------------------

namespace {

constexpr int kLabelTop = 60;  // twips: the labels stand in the bar above the grid

// A grid as it is before its first fill: two blank rows and columns, no titles.
void resetGrid(FlexGrid& grid) {
    // Cuts the grid to two columns first, so only those two need their width, alignment and merge
    // flag set back.
    grid.setRows(2);
    grid.setCols(2);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    grid.clear();
    for (int c = 0; c < 2; ++c) {
        grid.setColWidth(c, -1);
        grid.setColAlignment(c, FlexGrid::AlignGeneral);
        grid.setMergeCol(c, false);
    }
}

}  // namespace

void FillLedgerGrid(FlexGrid& grid, const LedgerColumn* columns, size_t count,
                    const std::function<void(size_t row, QStringList& texts)>& rowTexts) {
    using W = LedgerResultWindow;
    // Each way out below has to reach endUpdate, the early return for no rows included.
    grid.beginUpdate();
    resetGrid(grid);
    if (count == 0) {
        grid.endUpdate();
        return;
    }
    QStringList titles;
    for (int c = 0; c < W::kColumns; ++c)
        titles << columns[c].title;
    // Leaves only the title row, which the tab-separated titles then fill.
    grid.setRows(1);
    grid.setFormatString(titles.join(u'\t'));
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    for (int c = 0; c < W::kColumns; ++c) {
        // Column 0 takes no width from the table; it gets one only through its fit flag below.
        if (c > 0)
            grid.setColWidth(c, columns[c].width);
        if (columns[c].alignment >= 0)
            grid.setColAlignment(c, columns[c].alignment);
    }
    // Flagged as the ledgers always had them; the grid never merges, so every row shows its texts.
    grid.setMergeCol(W::ColFirst, true);
    grid.setMergeCol(W::ColSecond, true);
    grid.setMergeCells(false);

    // One row more than the ledger has, for the titles: 3 ledger rows make 4 grid rows, and ledger
    // row 0 goes to grid row 1.
    grid.setRows(int(count) + 1);
    QString widest[W::kColumns];
    QStringList texts;
    for (size_t i = 0; i < count; ++i) {
        texts.clear();
        texts << u' ' + QString::number(i + 1);
        rowTexts(i, texts);
        // Keeps the text with the most characters per fitted column, so that only this one and the
        // title are measured afterwards, not every cell. The check on texts.size() covers a
        // rowTexts that appends fewer than seven texts.
        for (int c = 0; c < W::kColumns && c < texts.size(); ++c)
            if (columns[c].fit && texts[c].size() > widest[c].size())
                widest[c] = texts[c];
        grid.setRowTexts(int(i) + 1, texts);
    }
    for (int c = 0; c < W::kColumns; ++c)
        if (columns[c].fit)
            grid.fitColumnTo(c, {widest[c], columns[c].title});
    // Row 1 exists here because an empty ledger has already returned.
    grid.setRowCol(1, W::ColFirst);
    grid.endUpdate();
}

LedgerResultWindow::LedgerResultWindow(const QString& name, const QString& caption, const QString& title,
                                       const QString& preview, int titleLeft, QWidget* parent)
    : QWidget(parent), preview_(preview) {
    setObjectName(name);
    // Closing destroys the window, so a later query makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);

    Label1_ = forms::makeReportTitle(this, title);
    Label1_->move(forms::twipsToPixels(QPoint(titleLeft, 0)));
    Label1_->adjustSize();

    lblInfo_ = new QLabel(this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    QFont songti(QStringLiteral("宋体"));
    songti.setPointSizeF(12);
    lblInfo_->setFont(songti);

    grdInitData_ = new FlexGrid(this);
    grdInitData_->setObjectName(QStringLiteral("grdInitData"));
}

LedgerResultWindow::~LedgerResultWindow() = default;

void LedgerResultWindow::setMonth(const QString& month) {
    month_ = ProperCase(month);
    SetHeader();
}

// Reads first and touches the grid only when that succeeded, so a failed read leaves the previous
// rows in place. The error is kept in openError_ because the first call comes from a constructor,
// before the window can be seen.
bool LedgerResultWindow::Refill() {
    LoadSteps steps;
    {
        // Nothing stays open: the grid holds what it shows.
        modMain::HeldConnection connection;
        // The connection lives only in this block and is gone before a message is shown or the
        // grid is filled.
        steps([&] { ReadRows(connection.open()); });
    }
    loaded_ = !steps.failed();
    if (steps.failed()) {
        openError_ = steps.firstError();
        steps.logFailure();
        // A window not yet visible leaves the report to showEvent.
        if (isVisible())
            ReportLoadFailure(this, openError_);
        return false;
    }
    FillRows(*grdInitData_);
    SetHeader();
    return true;
}

// Sets the label against the right edge. The text and adjustSize must come before the move, which
// uses the new label width: a window 1000 pixels wide and a label of 200 put it at 800. Needed
// again whenever the month or the window's width changes.
void LedgerResultWindow::SetHeader() {
    lblInfo_->setText(PeriodCaption(month_));
    lblInfo_->adjustSize();
    lblInfo_->move(width() - lblInfo_->width(), forms::twipsToPixels(kLabelTop));
}

void LedgerResultWindow::PrintReport() {
    forms::runPreviewHiding(WindowRegistry::Get(preview_), grdInitData_);
}

QVariant LedgerResultWindow::PrintSheet() const {
    // Works on a copy and adds the subtitle only now, so the sheet shows the current month even
    // when setMonth ran after the rows were read.
    ReportSheet sheet = sheet_;
    sheet.subtitle = PrintSubtitle();
    return QVariant::fromValue(sheet);
}

void LedgerResultWindow::ShowInFrame() {
    if (auto* main = qobject_cast<frmMain*>(modMain::gMainForm)) {
        main->AddChild(this);
        return;
    }
    show();
    raise();
    activateWindow();
}

void LedgerResultWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A failed load is reported in place of the first-show step, which is then not queued.
    if (!openError_.isEmpty()) {
        ReportLoadFailure(this, openError_);
        return;
    }
    // Only the first showing runs FirstShow, so hiding and showing again keeps the size the user
    // chose.
    if (!shownOnce_) {
        shownOnce_ = true;
        // After the frame has put the window in place.
        QMetaObject::invokeMethod(this, [this] { FirstShow(); }, Qt::QueuedConnection);
    }
}

void LedgerResultWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The grid follows the window's new size, and the period label has to move with the right
    // edge.
    grdInitData_->fillBelowBar(this);
    SetHeader();
}

// --- query dialogs ----------------------------------------------------------------------------------

LedgerQueryDialog::LedgerQueryDialog(const QString& name, const QString& caption, QWidget* parent)
    : QDialog(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(caption);
}

LedgerQueryDialog::~LedgerQueryDialog() = default;

void LedgerQueryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
}

void LedgerQueryDialog::cmdInit_Click(int index) {
    if (index == 0)
        BuildLedger();
    else if (index == 1)
        reject();
}

// accept() and reject() both end here, so OK, Cancel and Esc all let go of the connection. It is
// released before the base class finishes closing the dialog.
void LedgerQueryDialog::done(int result) {
    connection_.release();
    QDialog::done(result);
}

bool LedgerQueryDialog::RunBuild(const std::function<ledgers::LedgerResult(engine::Database)>& build) {
    ledgers::LedgerResult result;
    try {
        // Opening is inside the try, so a NumberedError from it is reported like one from the
        // build. The connection stays held after a refusal or a failure, until the next query
        // replaces it or the dialog closes.
        result = build(connection_.open());
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
        return false;
    }
    if (result != ledgers::LedgerResult::Built) {
        forms::msgBox(ledgers::MessageOf(result), forms::Icon::Information);
        return false;
    }
    return true;
}

QLabel* LedgerQueryDialog::AddLabel(const QString& name, const QString& text, int left, int top, int width,
                                    int height) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    forms::setGeometryTwips(label, left, top, width, height);
    return label;
}

// index is 0 or 1, the slots of txtMonth_ and VSMonth_. Derived dialogs read their input back from
// these boxes.
void LedgerQueryDialog::AddNumberBox(int index, const QString& boxName, const QString& barName, int left, int top,
                                     int minimum, int maximum, int value) {
    const int boxWidth = 900, barWidth = 255, height = 330;
    auto* box = new QLineEdit(this);
    box->setObjectName(boxName);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forms::setGeometryTwips(box, left, top, boxWidth, height);
    // An upper limit below the minimum is raised to it: 1 and 0 give the range 1 to 1.
    auto* bar = new forms::SpinBar(minimum, std::max(minimum, maximum), this);
    bar->setObjectName(barName);
    bar->setValue(value);
    forms::setGeometryTwips(bar, left + boxWidth, top, barWidth, height);
    bar->showValueIn(box);
    // Takes the number from the bar and not from the argument, so that box and bar agree from the
    // start.
    box->setText(QString::number(bar->value()));
    txtMonth_[index] = box;
    VSMonth_[index] = bar;
}

void LedgerQueryDialog::AddButtons(int left, int top) {
    const int width = 1155, height = 375, gap = 150;
    const QString captions[] = {QStringLiteral("确定"), QStringLiteral("取消")};
    for (int i = 0; i < 2; ++i) {
        cmdInit_[i] = new QPushButton(captions[i], this);
        cmdInit_[i]->setObjectName(QStringLiteral("cmdInit_%1").arg(i));
        // The second button starts 1305 twips (1155 + 150) after the first: with left at 2040 it
        // stands at 3345.
        forms::setGeometryTwips(cmdInit_[i], left + i * (width + gap), top, width, height);
        connect(cmdInit_[i], &QPushButton::clicked, this, [this, i] { cmdInit_Click(i); });
    }
    cmdInit_[0]->setDefault(true);  // Enter runs the query; Esc is the dialog's own Cancel
}

QCheckBox* LedgerQueryDialog::AddCheckedGroup(const QString& boxName, const QString& caption, int left, int top,
                                              int width, int height) {
    // The check box stands on the frame's top edge as its title.
    auto* frame = new QGroupBox(this);
    // The frame starts 120 twips lower than asked and is shorter by as much, so its bottom edge
    // stays put: top 1200 and height 1200 give a frame from 1320 to 2400.
    forms::setGeometryTwips(frame, left, top + 120, width, height - 120);
    auto* check = new QCheckBox(caption, this);
    check->setObjectName(boxName);
    // The filled background covers the frame's line behind the caption; raise() below keeps the
    // box above the frame, its sibling.
    check->setAutoFillBackground(true);
    check->adjustSize();
    check->move(forms::twipsToPixels(QPoint(left + 120, top)));
    check->raise();
    return check;
}
