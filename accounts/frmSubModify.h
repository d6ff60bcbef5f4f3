#pragma once
// The account edit dialog: adds an account or changes the code and name of the one selected in
// the chart window. Opened modally by frmSubject, its parent; whenever it closes it refills that
// window's tree and clears its SubjectID.
#include "app/modMain.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class frmSubject;

class frmSubModify : public QDialog {
    Q_OBJECT
public:
    explicit frmSubModify(QWidget* parent = nullptr);
    ~frmSubModify() override;

    bool IsValid() const { return isValid_; }
    // Sets IsValid for the code in the code box: no account has it, and its parent exists.
    void ValidSub();
    Q_INVOKABLE void PrintReport() {}

    // The code as typed, taken when "确定" passed the format and name checks.
    QString SubjectID() const { return subjectId_; }

    void cmdOK_Click();
    void cmdClose_Click();

    QLineEdit* txtSubjectID() const { return txtSubjectID_; }
    QLineEdit* txtSubjectName() const { return txtSubjectName_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdClose() const { return cmdClose_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void LoadSubject();
    bool isAdd() const;

    frmSubject* chart_ = nullptr;
    modMain::HeldConnection connection_;  // the dialog's own, from opening to closing
    bool isValid_ = false;
    bool found_ = false;     // change: the selected account was there at opening
    bool closed_ = false;
    bool stored_ = false;    // the chart changed
    QString subjectId_;
    QString oldCode_;        // change: the selected account's code as stored
    QString openMessage_;    // shown once the dialog is on screen
    bool openFailed_ = false;

    QLineEdit* txtSubjectID_ = nullptr;
    QLineEdit* txtSubjectName_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};
