#include "ledgers/frmAll.h"

#include "app/modFunction.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"

#include <QMdiSubWindow>

using forms::FlexGrid;

const QString frmAll::kCaption = QStringLiteral("总帐查询");
const QString frmAll::kTitle = QStringLiteral("总分类帐");

frmAll::frmAll(QWidget* parent)
    : LedgerResultWindow(QStringLiteral("frmAll"), kCaption, kTitle, QStringLiteral("frmViewAll"), 480, parent) {
    // Its size when the user restores it from maximised.
    resize(forms::twipsToPixels(QSize(kNormalWidth, kNormalHeight)));
    Refill();
}

frmAll::~frmAll() = default;

void frmAll::ReadRows(engine::Database db) { rows_ = ledgers::ReadGeneralLedger(db); }

std::vector<QStringList> frmAll::TakeRowTexts() {
    const std::vector<ledgers::GeneralLedgerRow> rows = std::exchange(rows_, {});
    std::vector<QStringList> out;
    out.reserve(rows.size());
    // An account's three rows carry the same code and name: one shared text each.
    QString code, name, codeText, nameText;
    for (const ledgers::GeneralLedgerRow& r : rows) {
        if (r.code != code || codeText.isEmpty()) {
            code = r.code;
            codeText = code + u' ';
        }
        if (r.name != name || nameText.isEmpty()) {
            name = r.name;
            nameText = name + u' ';
        }
        out.push_back({codeText, nameText, r.summary + u' ', AmountCellText(r.debit), AmountCellText(r.credit),
                       r.direction + u' ', AmountCellText(r.balance)});
    }
    return out;
}

const LedgerResultWindow::ColumnSetup* frmAll::Columns() const {
    static const ColumnSetup columns[kColumns] = {
        {QStringLiteral("序号"), 0, FlexGrid::AlignCenterCenter, true},
        {QStringLiteral("科目代码"), 1500, FlexGrid::AlignLeftCenter, true},
        {QStringLiteral("科目名称"), 2000, FlexGrid::AlignLeftCenter, false},
        {QStringLiteral("摘要"), 2000, FlexGrid::AlignLeftCenter, false},
        {QStringLiteral("借方"), 2000, FlexGrid::AlignRightCenter, true},
        {QStringLiteral("贷方"), 2000, FlexGrid::AlignRightCenter, true},
        {QString(), 300, -1, true},
        {QStringLiteral("余额"), 2000, FlexGrid::AlignRightCenter, true},
    };
    return columns;
}

void frmAll::FirstShow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
}
