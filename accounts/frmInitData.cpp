/*
 * Lets the operator type opening figures into a grid, look at them as a trial balance and store
 * them. Typed amounts live in the cell texts until typedRows collects them; rows_ is the chart the
 * grid was filled from, and stored_ the chart as last read or written. ChooseView and ChartChanged
 * both go through rebuild, which reads the chart anew and carries the typed figures over by
 * account code. Since rows_[i] belongs to grid row i + 1, a new rows_ needs LoadGrid at once, and
 * an open editor has to be settled beforehand.
 */
#include "accounts/frmInitData.h"

#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"
#include "users/frmPerson.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>

using namespace OpeningBalances;

const QString frmInitData::kEntryView = QStringLiteral("现金----人民币");
const QString frmInitData::kTrialView = QStringLiteral("试算平衡表");
const QString frmInitData::kSaveView = QStringLiteral("保存数据");
const QString frmInitData::kSaved = QStringLiteral("数据已成功保存！");
const QString frmInitData::kTotal = QStringLiteral("  合  计 ");

namespace {

const QColor kSummaryColor(255, 255, 0);  // &H0000FFFF
constexpr int kAmountWidth = 1500;
constexpr int kEntryRowHeight = 280;

// Works because Figure runs in the order of the grid's columns: with the first figure in column 3,
// OpeningDebit (4) is column 7.
int figureCol(Figure f) { return frmInitData::kFirstFigureCol + f; }

}  // namespace

frmInitData::frmInitData(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("初始数据录入"));
    buildWindow();
    resize(forms::twipsToPixels(QSize(7080, 6135)));

    // Each step needs the one before it: the period, the connection, then the chart. After a
    // failure loaded_ is not set, which keeps ChooseView, GridEdit and ChartChanged from doing
    // anything.
    LoadSteps steps;
    steps([&] {
        // No first period at all (0) is refused by the first read of the chart.
        firstPeriod_ = modMain::gAccountSet.firstPeriod;
    })([&] { connection_.open(); })([&] {
        rows_ = LoadRows(connection_.current(), firstPeriod_);
        stored_ = rows_;
    });
    if (steps.failed()) {
        openError_ = steps.firstError();
        steps.logFailure();
        connection_.release();
        return;
    }
    loaded_ = true;
    // Setting the index from code does not emit activated, so ChooseView does not run and the grid
    // is filled directly.
    cboSelect_->setCurrentIndex(cboSelect_->findText(kEntryView));
    LoadGrid(Layout::Entry);
    // Wide enough for every column of the table.
    resize(std::max(width(), grdInitData_->fullWidth()), height());
}

frmInitData::~frmInitData() = default;

void frmInitData::buildWindow() {
    cboSelect_ = new DropDownComboBox(this);
    cboSelect_->setObjectName(QStringLiteral("cboSelect"));
    // Not editable: an editable box would choose its view again whenever it lost the focus.
    forms::setGeometryTwips(cboSelect_, 0, 0, 2415, 360);
    fillViewList();
    connect(cboSelect_, &DropDownComboBox::droppingDown, this, [this] { fillViewList(); });
    connect(cboSelect_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            ChooseView(cboSelect_->itemText(index));
    });

    txtInformation_ = new QLineEdit(this);
    txtInformation_->setObjectName(QStringLiteral("txtInformation"));
    txtInformation_->setReadOnly(true);
    forms::setGeometryTwips(txtInformation_, 2415, 0, 9495, 360);

    grdInitData_ = new forms::FlexGrid(this);
    grdInitData_->setObjectName(QStringLiteral("grdInitData"));
    // Mouse presses arrive at the viewport and not at the grid itself, so eventFilter has to watch
    // it there.
    grdInitData_->viewport()->installEventFilter(this);
    connect(grdInitData_, &forms::FlexGrid::keyPressed, this,
            [this](const QString& text, int code) { GridEdit(code, text); });
    // 32 is the code of the space key, which opens the cell with its present text instead of
    // replacing it.
    connect(grdInitData_, &forms::FlexGrid::doubleClicked, this, [this] { GridEdit(32); });
    connect(grdInitData_, &forms::FlexGrid::leaveCell, this, [this] {
        if (editing_)
            commitEditor();
    });
    connect(grdInitData_, &forms::FlexGrid::gotFocus, this, [this] {
        if (editing_)
            commitEditor();
    });

    Text1_ = new QLineEdit(this);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setFrame(false);
    Text1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);  // as the amount cells read
    Text1_->hide();
    Text1_->installEventFilter(this);
}

void frmInitData::fillViewList() {
    // The list is built again at each drop-down, so the choice is remembered by its text and put
    // back with the signals blocked.
    const QString shown = cboSelect_->currentText();
    const QSignalBlocker block(cboSelect_);
    cboSelect_->clear();
    cboSelect_->addItems({kEntryView, kTrialView, kSaveView});
    cboSelect_->setCurrentIndex(cboSelect_->findText(shown));
}

void frmInitData::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_)
        ReportLoadFailure(this, openError_);
}

void frmInitData::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The editor is a child of this window and not of the grid, so it does not follow its cell
    // unless it is moved here.
    grdInitData_->fillBelowBar(this);
    if (editing_)
        Text1_->setGeometry(grdInitData_->cellGeometryInParent());
}

void frmInitData::closeEvent(QCloseEvent* event) {
    // Figures not stored yet are dropped without a question.
    closing_ = true;
    // With closing_ set and editing_ cleared, the focus lost while closing neither commits the
    // editor's text nor brings up the message about numbers.
    editing_ = false;
    connection_.release();
    event->accept();
}

// --- The views ---------------------------------------------------------------------------

void frmInitData::ChooseView(const QString& text) {
    if (!loaded_)
        return;
    const QString view = text.trimmed();
    if (view != kEntryView && view != kTrialView && view != kSaveView)
        return;
    // The amount has to be in its cell before rebuild reads the grid. Text that is no amount stops
    // the change of view here.
    if (editing_ && !commitEditor())
        return;

    const QString shownBefore = txtInformation_->text();
    const bool editorBefore = editorEnabled_;
    const int chosenBefore = cboSelect_->currentIndex();
    const auto showChosen = [this](int index) {
        const QSignalBlocker block(cboSelect_);
        cboSelect_->setCurrentIndex(index);
    };
    showChosen(cboSelect_->findText(view));
    txtInformation_->setText(view);
    // Saving also switches typing off, even though the grid keeps the layout it had; choosing the
    // entry view switches it on again.
    editorEnabled_ = view == kEntryView;
    grdInitData_->hide();
    try {
        std::vector<Row> lost;
        std::vector<Row> rows = rebuild(lost);
        if (!lost.empty()) {
            // Nothing is stored over figures that went with the chart before the operator has
            // read which: the entry view shows the chart as it stands now.
            showChosen(cboSelect_->findText(kEntryView));
            txtInformation_->setText(kEntryView);
            editorEnabled_ = true;
            rows_ = std::move(rows);
            LoadGrid(Layout::Entry);
            grdInitData_->show();
            forms::msgBox(LostFiguresText(lost), forms::Icon::Information);
            return;
        }
        if (view == kEntryView) {
            // Going back to entry stores nothing: the typed figures are only laid over the chart
            // just read.
            rows_ = std::move(rows);
            LoadGrid(Layout::Entry);
        } else if (view == kTrialView) {
            // Choosing the trial balance stores the typed figures; a refused store shows what is stored.
            SumParents(rows);
            if (!store(rows))
                rows = LoadRows(connection_.current(), firstPeriod_);
            rows_ = std::move(rows);
            LoadGrid(Layout::TrialBalance);
        } else {
            SumParents(rows);
            // A successful store replaces rows by the chart as written, so the grid then shows the
            // settled figures. After a refusal rows_ and the grid are left alone, and the typed
            // amounts are still in the cells.
            const bool stored = store(rows);
            if (stored) {
                rows_ = std::move(rows);
                LoadGrid(layout_);
            }
            grdInitData_->show();
            if (stored && !rows_.empty())
                txtInformation_->setText(kSaved);
        }
    } catch (const NumberedError& e) {
        // The grid stays as it was, typed figures included; the next view opens the books anew.
        connection_.release();
        txtInformation_->setText(shownBefore);
        showChosen(chosenBefore);
        editorEnabled_ = editorBefore;
        grdInitData_->show();
        ShowAppError(e.description());
        return;
    }
    grdInitData_->show();
}

std::vector<Row> frmInitData::typedRows() const {
    std::vector<Row> rows = rows_;
    // Grid row 0 is the heading, hence i + 1. This also holds in the trial balance, where
    // sub-accounts are hidden but keep their rows and the total row comes after the last account.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].detail)
            continue;
        for (Figure f : kTypedFigures)
            rows[i].figures[f] = CellValue(grdInitData_->textMatrix(int(i) + 1, figureCol(f)));
    }
    return rows;
}

// Returns the chart as the books hold it now with the typed figures laid over it, and keeps the
// plain chart in stored_. rows_ is not touched, because the grid still shows it; the caller
// replaces both. The cells are collected first, and a failed read leaves stored_ as it was.
std::vector<Row> frmInitData::rebuild(std::vector<Row>& lost) {
    const std::vector<Row> typed = typedRows();
    stored_ = LoadRows(connection_.current(), firstPeriod_);
    std::vector<Row> rows = stored_;
    lost = CarryTyped(rows, typed);
    return rows;
}

bool frmInitData::HasUnstoredFigures() const {
    if (!loaded_)
        return false;
    if (editing_) {
        // An open editor counts as well, if its text is no amount or differs from its cell. The
        // comparison is by value: "12." typed over 12 is no change.
        const std::optional<Money> typed = ParseCellText(Text1_->text());
        if (!typed || *typed != CellValue(grdInitData_->textMatrix(editRow_, editCol_)))
            return true;
    }
    // The pointers lead into stored_, which must not change while the hash is in use.
    QHash<QString, const Row*> stored;
    for (const Row& row : stored_)
        stored.insert(row.code, &row);
    for (const Row& row : typedRows()) {
        if (!row.detail)
            continue;
        // An account that stored_ does not know gives a null pointer and is compared with zero, so
        // it counts once it holds some other figure.
        const Row* was = stored.value(row.code);
        for (Figure f : kTypedFigures)
            if (row.figures[f] != (was ? was->figures[f] : Money()))
                return true;
    }
    return false;
}

void frmInitData::ChartChanged() {
    if (!loaded_ || closing_)
        return;
    if (editing_) {
        // The editor's amount goes into its cell before the rows move; text that is no amount
        // holds no figure to keep.
        if (ParseCellText(Text1_->text()))
            commitEditor();
        else
            cancelEditor();
    }
    std::vector<Row> lost;
    try {
        // Built in a local first: if rebuild raises, rows_ still matches the cells on the screen,
        // and the typed figures can be collected from them later.
        std::vector<Row> rows = rebuild(lost);
        rows_ = std::move(rows);
    } catch (const NumberedError& e) {
        connection_.release();
        ShowAppError(e.description());
        return;
    }
    LoadGrid(layout_);
    // Told after the grid is filled, so that the operator reads the message in front of the
    // present chart.
    if (!lost.empty())
        forms::msgBox(LostFiguresText(lost), forms::Icon::Information);
}

bool frmInitData::store(std::vector<Row>& rows) {
    // An empty chart gives false without a message, unlike the refusal for an enabled account set
    // below.
    if (rows.empty())
        return false;
    SaveResult result = SaveGrid(connection_.current(), firstPeriod_, rows);
    if (result.verdict == SaveVerdict::AccountSetEnabled) {
        forms::msgBox(kAccountSetEnabled, forms::Icon::Information);
        return false;
    }
    // rows and stored_ both take the chart as written, so HasUnstoredFigures measures later typing
    // against what the books now hold.
    rows = std::move(result.rows);
    stored_ = rows;
    return true;
}

// Fills the whole grid from rows_. Both layouts keep one grid row per account, and the trial
// balance hides sub-accounts instead of leaving them out; typedRows and cellEditable depend on
// that pairing.
void frmInitData::LoadGrid(Layout layout) {
    forms::FlexGrid* g = grdInitData_;
    layout_ = layout;
    const bool trial = layout == Layout::TrialBalance;
    const int accounts = int(rows_.size());
    // Read before the grid is resized and cleared, so that placeCurrentCell can put the operator
    // back on the same cell.
    const int keepRow = g->row();
    const int keepCol = g->col();

    g->beginUpdate();
    g->setRows(accounts + 1);
    g->clear();
    g->setFormatString(QStringLiteral("序号\t科目代码\t科目名称\t年初借方\t年初贷方\t累计借方\t累计贷方\t期初借方\t期初贷方"));
    g->setFixedRows(1);
    g->setFixedCols(5);
    g->setBackColorFixed(Qt::white);
    for (int c = 0; c < kColumns; ++c) {
        g->setCellBackColorAt(0, c, forms::FlexGrid::SystemColor::Menu);
        g->setFixedAlignment(c, forms::FlexGrid::AlignCenterCenter);
    }
    g->setColAlignment(ColNumber, trial ? forms::FlexGrid::AlignLeftCenter : forms::FlexGrid::AlignCenterCenter);
    g->setColAlignment(ColCode, forms::FlexGrid::AlignLeftCenter);
    g->setColAlignment(ColName, forms::FlexGrid::AlignLeftCenter);
    for (int c = ColYearDebit; c <= ColOpeningCredit; ++c)
        g->setColAlignment(c, forms::FlexGrid::AlignRightCenter);

    // Only shown accounts are numbered. With 101, its sub-account 10101 and 102, the entry view
    // counts 1, 2, 3, while the trial balance gives 101 the number 1 and 102 the number 2.
    int number = 0;
    for (int i = 0; i < accounts; ++i) {
        const Row& account = rows_[size_t(i)];
        const int r = i + 1;
        QStringList texts{QString(), account.code + QLatin1Char(' '), account.name + QLatin1Char(' ')};
        for (int f = 0; f < kFigureCount; ++f)
            texts << AmountCellText(account.figures[size_t(f)]);
        const bool shown = !trial || account.topLevel;
        if (shown)
            texts[ColNumber] = QString::number(++number);
        g->setRowTexts(r, texts);
        g->setCellBackColorAt(r, ColNumber, forms::FlexGrid::SystemColor::Menu);
        // The colour also acts as a lock: cellEditable refuses a cell that has a background colour
        // of its own, and so summary rows take no typing.
        if (!account.detail)
            g->setRowBackColor(r, kSummaryColor);
        // Height 0 takes a sub-account out of the trial balance while its row, and the texts
        // typedRows reads from it, stay in place.
        g->setRowHeight(r, account.topLevel ? -1 : trial ? 0 : kEntryRowHeight);
    }
    if (trial && accounts > 0)
        appendTotalRow();

    g->setColWidth(ColNumber, -1);
    g->setColWidth(ColCode, trial ? 800 : 2000);
    g->setColWidth(ColName, 2500);
    g->setColWidth(ColYearDebit, trial ? kAmountWidth : 0);
    g->setColWidth(ColYearCredit, trial ? kAmountWidth : 0);
    // With first period 1 there is no turnover before it, so the pair gets width 0. The cells keep
    // their texts and are still read by typedRows.
    g->setColWidth(ColYtdDebit, firstPeriod_ != 1 ? kAmountWidth : 0);
    g->setColWidth(ColYtdCredit, firstPeriod_ != 1 ? kAmountWidth : 0);
    g->setColWidth(ColOpeningDebit, kAmountWidth);
    g->setColWidth(ColOpeningCredit, kAmountWidth);
    // Comes after the heights and widths, because it passes over hidden rows and columns.
    placeCurrentCell(keepRow, keepCol);
    g->endUpdate();
}

void frmInitData::appendTotalRow() {
    forms::FlexGrid* g = grdInitData_;
    const Figures total = TrialBalanceTotals(rows_);
    // The row count before growing is the index of the new row. It lies beyond rows_.size(), so
    // the total is neither collected as an account nor open to typing.
    const int r = g->rows();
    g->setRows(r + 1);
    QStringList texts{QString(), QString(), kTotal};
    for (const Money& m : total)
        texts << m.toPlainText();
    // The total continues the numbering of the visible accounts: after three shown rows it gets 4.
    int number = 0;
    for (int row = 1; row < r; ++row)
        if (!g->isRowHidden(row))
            ++number;
    texts[ColNumber] = QString::number(number + 1);
    g->setRowTexts(r, texts);
    g->setCellBackColorAt(r, ColNumber, forms::FlexGrid::SystemColor::Menu);
}

void frmInitData::placeCurrentCell(int row, int col) {
    forms::FlexGrid* g = grdInitData_;
    if (g->rows() <= 1)
        return;
    // The first cell that can take a figure, unless the current one still can.
    const int firstCol = firstPeriod_ != 1 ? ColYtdDebit : ColOpeningDebit;
    if (col < firstCol || col >= kColumns || g->isColHidden(col))
        col = firstCol;
    if (row < 1 || row >= g->rows() || g->isRowHidden(row)) {
        row = 1;
        // Stops at the last row even when that one is hidden too, so the row never runs past the
        // grid.
        while (row < g->rows() - 1 && g->isRowHidden(row))
            ++row;
    }
    if (row != g->row() || col != g->col())
        g->setRowCol(row, col);
}

// --- The cell editor -----------------------------------------------------------------------

bool frmInitData::cellEditable(int row, int col) const {
    const forms::FlexGrid* g = grdInitData_;
    // The upper bound leaves out the total row, the first column allowed leaves out the derived
    // year-opening pair, and the colour test leaves out summary rows.
    return row >= 1 && row <= int(rows_.size()) && col >= ColYtdDebit && col <= ColOpeningCredit &&
           !g->cellBackColorAt(row, col).isValid() && !g->isRowHidden(row) && !g->isColHidden(col);
}

void frmInitData::GridEdit(int keyAscii, const QString& typed) {
    if (!loaded_ || editing_)
        return;
    forms::FlexGrid* g = grdInitData_;
    QFont font(g->cellFontName());
    font.setPointSizeF(g->cellFontSize());
    Text1_->setFont(font);
    // A printable key starts a new amount, so 5 typed on a cell holding 12 opens the editor with
    // "5". Space, Enter and other codes up to 32 open it with the cell's text.
    if (keyAscii > 32 || keyAscii < 0)
        Text1_->setText(typed.isEmpty() ? QString(QChar(keyAscii)) : typed);
    else
        Text1_->setText(g->hasCurrentCell() ? g->text() : QString());
    Text1_->end(false);
    if (!editorEnabled_ || !g->hasCurrentCell() || !cellEditable(g->row(), g->col()))
        return;
    // Remembered because the current cell may already have moved on when leaveCell or a loss of
    // focus commits the text.
    editRow_ = g->row();
    editCol_ = g->col();
    editing_ = true;
    Text1_->setGeometry(g->cellGeometryInParent());
    Text1_->raise();
    Text1_->show();
    Text1_->setFocus(Qt::OtherFocusReason);
}

// Answers false only for refused text, and the editor is then still open; callers must not go on
// to move the cell or read the grid.
bool frmInitData::commitEditor() {
    if (!editing_)
        return true;
    const QString text = Text1_->text();
    if (!ParseCellText(text)) {
        refuseEditorText();
        return false;
    }
    // Cleared before the focus moves: the editor's FocusOut and the grid's gotFocus would
    // otherwise both commit again from within this call.
    editing_ = false;
    grdInitData_->setTextMatrix(editRow_, editCol_, AmountCellText(text));
    // If the editor has lost the focus already, the operator has gone to another control, and the
    // focus is not pulled back from there.
    if (Text1_->hasFocus())
        grdInitData_->setFocus(Qt::OtherFocusReason);
    Text1_->hide();
    return true;
}

void frmInitData::cancelEditor() {
    // The cell keeps its old text during typing, so closing the editor is all that is needed. The
    // flag goes first here too, or the change of focus would commit the text.
    editing_ = false;
    grdInitData_->setFocus(Qt::OtherFocusReason);
    Text1_->hide();
}

void frmInitData::refuseEditorText() {
    forms::msgBox(kNotANumber, forms::Icon::Information);
    // Asked again after the message, since the window may have been closed or the editor ended
    // while it was open.
    if (editing_ && !closing_) {
        Text1_->setFocus(Qt::OtherFocusReason);
        Text1_->selectAll();
    }
}

void frmInitData::editorKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelEditor();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitEditor();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // The arrow keys store the amount before they move; with refused text the current cell
        // stays where it is.
        if (!commitEditor())
            return;
        // Events left over from the commit are handled first, and only then is the current row
        // read and moved.
        QCoreApplication::processEvents();
        forms::FlexGrid* g = grdInitData_;
        const int to = g->row() + (event->key() == Qt::Key_Down ? 1 : -1);
        // Up on the first account and Down on the last row do nothing, so the heading never
        // becomes the current row.
        if (to >= g->fixedRows() && to < g->rows())
            g->setRow(to);
        return;
    }
    default:
        return;
    }
}

bool frmInitData::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Down:
            case Qt::Key_Up:
                if (editing_)
                    editorKey(key);
                // Swallowed whether or not an edit is open, so that Enter, Escape and the arrows
                // are not handled a second time by the line edit or the window around it.
                return true;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut && editing_ && !closing_ && isVisible()) {
            // Leaving the editor for another control stores its text, or refuses it and stays.
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            // Going to another window, a message box among them, or opening a popup menu is not
            // leaving the editor. A commit here would answer refused text with a second message.
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                break;
            default:
                commitEditor();
                break;
            }
        }
    } else if (watched == grdInitData_->viewport() && editing_) {
        // A click in the grid while a refused text stays in the editor does not move the cell.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // When the click first takes the focus away from the editor, a valid amount is
            // committed and editing_ is false by now, so the press goes on to the grid.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
