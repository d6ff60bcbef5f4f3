#pragma once
// The general ledger's query dialog (总帐查询): the period and the account level; OK builds the
// ledger and shows it in frmAll.
#include "ledgers/frmLedger.h"

class QComboBox;

class frmAllView : public LedgerQueryDialog {
    Q_OBJECT
public:
    static const QString kCaption;  // "总帐查询"

    explicit frmAllView(QWidget* parent = nullptr);
    ~frmAllView() override;

    QLineEdit* periodBox() const { return txtMonth_[0]; }
    forms::SpinBar* periodBar() const { return VSMonth_[0]; }
    QLineEdit* levelBox() const { return txtMonth_[1]; }
    forms::SpinBar* levelBar() const { return VSMonth_[1]; }

protected:
    void BuildLedger() override;
};
