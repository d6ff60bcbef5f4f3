#pragma once
// System initialisation: wipes the vouchers and figures of the account set, then hands over to
// the new-account-set wizard. Only the administrator may run it.
#include "app/modMain.h"

#include <QDialog>

class QPushButton;

class frmInit : public QDialog {
    Q_OBJECT
public:
    explicit frmInit(QWidget* parent = nullptr);
    ~frmInit() override;

    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // The buttons: 0 "确定" (start), 1 "取消".
    void cmdInit_Click(int index);
    QPushButton* button(int index) const { return cmdInit_[index]; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Start();
    // Closes the child windows of the main window and voucher entry; false when one stays open.
    bool closeChildWindows();

    modMain::HeldConnection connection_;  // the shared connection this window opened
    QString openError_;
    QPushButton* cmdInit_[2] = {};
};
