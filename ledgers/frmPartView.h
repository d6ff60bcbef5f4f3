#pragma once
// The detail ledger's query dialog (明细帐查询): the period, whether vouchers not yet posted count,
// and the account, picked from the list of detail accounts; OK builds the ledger and shows it in
// frmPart.
#include "ledgers/frmLedger.h"

class QListWidget;
class SubjectComboBox;

class frmPartView : public LedgerQueryDialog {
    Q_OBJECT
public:
    static const QString kCaption;  // "明细帐查询"

    explicit frmPartView(QWidget* parent = nullptr);
    ~frmPartView() override;

    // Drops the account box down: fills the pick list and shows it at the box.
    void cboSubject_DropDown(int index);
    // Takes the pick list's item as the account of the ticked mode.
    void List1_Click(int row);

    QLineEdit* periodBox() const { return txtMonth_[0]; }
    forms::SpinBar* periodBar() const { return VSMonth_[0]; }
    QCheckBox* unpostedBox() const { return Check1_; }
    QCheckBox* modeBox(int index) const { return Check_[index]; }
    SubjectComboBox* accountBox(int index) const { return cboSubject_[index]; }
    QListWidget* pickList() const { return List1_; }
    // The caption handed to the ledger: "明细科目" + code + "(" + name + ")".
    QString accountCaption() const { return caption_; }

protected:
    void BuildLedger() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseMode(int index);
    int Mode() const;
    // The caption of the account whose lines the ledger shows.
    QString CaptionFor(const QString& code);

    QCheckBox* Check1_ = nullptr;
    QCheckBox* Check_[2] = {};
    SubjectComboBox* cboSubject_[2] = {};
    QListWidget* List1_ = nullptr;
    int dropped_ = 0;  // the box the pick list was dropped from
    QString pickedCode_;
    QString pickedName_;
    QString caption_;
};
