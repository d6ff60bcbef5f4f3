/*
 * Asks for a period and an account level, builds the general ledger from them and opens its result
 * window. OK reaches BuildLedger through the base class; a build that is refused or fails leaves
 * the dialog open for another choice. After a successful build the dialog closes first, and the
 * result window then reads the work table over a connection of its own.
 */
#include "ledgers/frmAllView.h"

#include "app/WindowRegistry.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "ledgers/frmAll.h"
#include "platform/forms/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

const QString frmAllView::kCaption = QStringLiteral("总帐查询");

frmAllView::frmAllView(QWidget* parent) : LedgerQueryDialog(QStringLiteral("frmAllView"), kCaption, parent) {
    resize(forms::twipsToPixels(QSize(4800, 3480)));

    AddLabel(QStringLiteral("Label1_0"), QStringLiteral("会计期间："), 360, 300, 1080, 255);
    // The current period is both the upper limit and the starting value: in period 5 the bar
    // offers 1 to 5 and starts at 5.
    AddNumberBox(0, QStringLiteral("txtMonth_0"), QStringLiteral("VSMonth_0"), 1440, 240, 1,
                 modMain::gAccountSet.period, modMain::gAccountSet.period);
    AddLabel(QStringLiteral("Label1_1"), QStringLiteral("科目级别："), 360, 780, 1080, 255);
    AddNumberBox(1, QStringLiteral("txtMonth_1"), QStringLiteral("VSMonth_1"), 1440, 720, 1, 6, 1);

    // An account range the ledger does not offer: shown, never enabled.
    QCheckBox* range = AddCheckedGroup(QStringLiteral("Check"), QStringLiteral("科目代码范围"), 240, 1200, 4320, 1200);
    // The check box is not the parent of the controls below, so each of them is disabled by
    // itself.
    range->setEnabled(false);
    AddLabel(QStringLiteral("Label2"), QStringLiteral("科目代码："), 360, 1740, 1080, 255)->setEnabled(false);
    AddLabel(QStringLiteral("Label3"), QStringLiteral("至"), 2760, 1740, 240, 255)->setEnabled(false);
    const int lefts[] = {1440, 3000};
    for (int i = 0; i < 2; ++i) {
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("cboSubject_%1").arg(i));
        box->setEditable(true);
        box->setEnabled(false);
        forms::setGeometryTwips(box, lefts[i], 1680, 1260, 330);
    }

    AddButtons(2040, 2700);
}

frmAllView::~frmAllView() = default;

void frmAllView::BuildLedger() {
    const int period = int(Val(txtMonth_[0]->text()));
    const int level = int(Val(txtMonth_[1]->text()));
    const bool built = RunBuild([&](engine::Database db) {
        return ledgers::BuildGeneralLedger(db, LedgerContextFromState(), period, level);
    });
    if (!built)
        return;
    // Taken before accept(), because the dialog deletes itself once closed.
    const QString month = txtMonth_[0]->text();
    accept();  // lets go of the books before the ledger reads them
    ShowResult<frmAll>(QStringLiteral("frmAll"), month);
}
