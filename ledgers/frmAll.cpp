/*
 * Shows the general ledger's rows in a grid and keeps them as the sheet to print. Making the
 * window already runs Refill, which calls ReadRows to take the rows from the work table and then
 * FillRows to put them in the grid. FillRows hands the rows on to sheet_, so rows_ holds them only
 * between those two calls.
 */
#include "ledgers/frmAll.h"

#include "app/modFunction.h"
#include "ledgers/LedgerSheets.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"

#include <QMdiSubWindow>
#include <utility>

using forms::FlexGrid;

namespace {

// One entry per grid column, in the order of the window's Column values; the untitled one holds
// the direction word.
const LedgerColumn kGridColumns[LedgerResultWindow::kColumns] = {
    {QStringLiteral("序号"), 0, FlexGrid::AlignCenterCenter, true},
    {QStringLiteral("科目代码"), 1500, FlexGrid::AlignLeftCenter, true},
    {QStringLiteral("科目名称"), 2000, FlexGrid::AlignLeftCenter, false},
    {QStringLiteral("摘要"), 2000, FlexGrid::AlignLeftCenter, false},
    {QStringLiteral("借方"), 2000, FlexGrid::AlignRightCenter, true},
    {QStringLiteral("贷方"), 2000, FlexGrid::AlignRightCenter, true},
    {QString(), 300, -1, true},
    {QStringLiteral("余额"), 2000, FlexGrid::AlignRightCenter, true},
};

}  // namespace

void FillGeneralLedgerGrid(FlexGrid& grid, const std::vector<ledgers::GeneralLedgerRow>& rows) {
    // An account's three rows carry the same code and name: one shared text each.
    QString code, name, codeText, nameText;
    FillLedgerGrid(grid, kGridColumns, rows.size(), [&](size_t i, QStringList& texts) {
        const ledgers::GeneralLedgerRow& r = rows[i];
        // code starts empty and would match an empty first code; the test on codeText still gets
        // the text built.
        if (r.code != code || codeText.isEmpty()) {
            code = r.code;
            codeText = code + u' ';
        }
        if (r.name != name || nameText.isEmpty()) {
            name = r.name;
            nameText = name + u' ';
        }
        texts << codeText << nameText << r.summary + u' ' << AmountCellText(r.debit) << AmountCellText(r.credit)
              << r.direction + u' ' << AmountCellText(r.balance);
    });
}

const QString frmAll::kCaption = QStringLiteral("总帐查询");
const QString frmAll::kTitle = QStringLiteral("总分类帐");

frmAll::frmAll(QWidget* parent)
    : LedgerResultWindow(QStringLiteral("frmAll"), kCaption, kTitle, QStringLiteral("frmViewAll"), 480, parent) {
    // Its size when the user restores it from maximised.
    resize(forms::twipsToPixels(QSize(kNormalWidth, kNormalHeight)));
    // Runs here because the base constructor cannot reach this class's ReadRows and FillRows.
    Refill();
}

frmAll::~frmAll() = default;

void frmAll::ReadRows(engine::Database db) { rows_ = ledgers::ReadGeneralLedger(db); }

void frmAll::FillRows(FlexGrid& grid) {
    FillGeneralLedgerGrid(grid, rows_);
    // Must follow the grid fill, since the exchange empties rows_.
    sheet_ = ledgers::GeneralLedgerSheet(kTitle, std::exchange(rows_, {}));
}

void frmAll::FirstShow() {
    // Without the frame there is no subwindow, and the normal size stays.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
}
