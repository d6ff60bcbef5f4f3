/*
 * Builds the child window that shows one account's detail ledger: a title, the account caption and
 * a grid of rows with debit, credit and balance. ReadRows loads the rows into rows_, and FillRows
 * puts them in the grid and then moves them into the sheet, so rows_ holds them only between those
 * two steps. The caption text comes in through setKmname, and SetHeader fits it between the title
 * and the period line. FirstShow sizes the window to the wider of grid and caption.
 */
#include "ledgers/frmPart.h"

#include "app/modFunction.h"
#include "ledgers/LedgerSheets.h"
#include "platform/forms/ChildWindow.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <algorithm>
#include <utility>

using forms::FlexGrid;

namespace {

const LedgerColumn kGridColumns[LedgerResultWindow::kColumns] = {
    {QStringLiteral("序号"), 0, FlexGrid::AlignCenterCenter, true},
    {QStringLiteral("日期"), 2000, FlexGrid::AlignLeftCenter, true},
    {QStringLiteral("凭证号"), 300, FlexGrid::AlignLeftCenter, true},
    {QStringLiteral("摘要"), 2500, FlexGrid::AlignLeftCenter, false},
    {QStringLiteral("借方"), 1500, FlexGrid::AlignRightCenter, true},
    {QStringLiteral("贷方"), 1500, FlexGrid::AlignRightCenter, true},
    {QString(), 300, -1, true},
    {QStringLiteral("余额"), 1500, FlexGrid::AlignRightCenter, true},
};

}  // namespace

void FillDetailLedgerGrid(FlexGrid& grid, const std::vector<ledgers::DetailLedgerRow>& rows) {
    // The rows the ledger writes itself have no date.
    ShortDateTexts dateText(QStringLiteral(" "), QStringLiteral(" "));
    // Seven texts for eight columns: the 序号 column is not among them, and their order must follow
    // kGridColumns. Voucher 0 gives an empty cell, voucher 12 gives "12 ".
    FillLedgerGrid(grid, kGridColumns, rows.size(), [&](size_t i, QStringList& texts) {
        const ledgers::DetailLedgerRow& r = rows[i];
        texts << dateText(r.date) << (r.voucher == 0 ? QString() : QString::number(r.voucher) + u' ')
              << r.summary + u' ' << AmountCellText(r.debit) << AmountCellText(r.credit) << r.direction + u' '
              << AmountCellText(r.balance);
    });
}

const QString frmPart::kCaption = QStringLiteral("明细帐查询");
const QString frmPart::kTitle = QStringLiteral("明细分类帐");

frmPart::frmPart(QWidget* parent)
    : LedgerResultWindow(QStringLiteral("frmPart"), kCaption, kTitle, QStringLiteral("frmViewPart"), 120,
                         parent) {
    lblKmname_ = new QLabel(this);
    lblKmname_->setObjectName(QStringLiteral("lblKmname"));
    lblKmname_->setFont(lblInfo_->font());
    resize(forms::twipsToPixels(QSize(kOuterWidth, kOuterHeight)));
    // Called in this constructor's body, where the label exists and virtual calls already reach
    // frmPart's overrides.
    Refill();
}

frmPart::~frmPart() = default;

void frmPart::setKmname(const QString& name) {
    kmname_ = ProperCase(name);
    SetHeader();
}

void frmPart::ReadRows(engine::Database db) { rows_ = ledgers::ReadDetailLedger(db); }

void frmPart::FillRows(FlexGrid& grid) {
    FillDetailLedgerGrid(grid, rows_);
    // The exchange empties rows_, so the grid must be filled first, and another fill needs
    // ReadRows again.
    sheet_ = ledgers::DetailLedgerSheet(kTitle, std::exchange(rows_, {}));
}

void frmPart::SetHeader() {
    LedgerResultWindow::SetHeader();
    if (!lblKmname_)
        return;  // not made yet
    lblKmname_->setText(kmname_);
    lblKmname_->adjustSize();
    // After the title; cut at the period line rather than run under it (the window is narrow).
    const int gap = forms::twipsToPixels(120);
    const int left = Label1_->geometry().right() + 1 + gap;
    // With the title ending at 110, a gap of 8 and the period line at 200, left is 118 and room
    // 74, so a name 90 wide is cut to 74.
    const int room = std::max(0, lblInfo_->x() - gap - left);
    lblKmname_->setGeometry(left, lblInfo_->y(), std::min(lblKmname_->width(), room), lblInfo_->height());
    lblKmname_->setToolTip(kmname_);
}

void frmPart::FirstShow() {
    // Its size is the outer size, frame included, widened to show every column and the account
    // caption clear of the period line.
    const int gap = forms::twipsToPixels(120);
    // Takes sizeHint because SetHeader may already have cut the label's own width.
    const int caption =
        Label1_->geometry().right() + 1 + gap + lblKmname_->sizeHint().width() + gap + lblInfo_->width();
    const QSize inner(std::max(grid()->fullWidth(), caption), 0);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        forms::fitChildWindow(sub, forms::twipsToPixels(QSize(kOuterWidth, kOuterHeight)), inner);
}
