#pragma once
// The operator replaces his own password: the old one once, the new one twice.
#include "app/modMain.h"

#include <QDialog>
#include <memory>

class CPersons;
class QLabel;
class QLineEdit;
class QPushButton;

class frmChgPassWord : public QDialog {
    Q_OBJECT
public:
    explicit frmChgPassWord(QWidget* parent = nullptr);
    ~frmChgPassWord() override;

    Q_INVOKABLE void PrintReport() {}

    // Opens the connection and the user records, then runs the dialog; when opening fails
    // the dialog says why and closes at once.
    int exec() override;

    void cmdOK_Click();
    void cmdCancel_Click();

    QLabel* lblPersonName() const { return lblPersonName_; }
    QLineEdit* txtOldPassWord() const { return txtOldPassWord_; }
    QLineEdit* txtNewPassWord() const { return txtNewPassWord_; }
    QLineEdit* txtVerifyPassWord() const { return txtVerifyPassWord_; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool load();
    void release();
    void place();

    std::unique_ptr<CPersons> users_;
    modMain::HeldConnection connection_;  // from showing until the dialog closes
    QLabel* lblPersonName_ = nullptr;
    QLineEdit* txtOldPassWord_ = nullptr;
    QLineEdit* txtNewPassWord_ = nullptr;
    QLineEdit* txtVerifyPassWord_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
