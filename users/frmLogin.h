#pragma once
// The login: pick a name from the users who may log in, type the password.
#include "app/AccountSet.h"
#include "app/modMain.h"
#include "platform/engine/NumberedError.h"

#include <QDialog>
#include <memory>
#include <optional>

class CLoginUser;
class QComboBox;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    // Books that open but are not of the program's shape (LedgerFile::CheckShape).
    static constexpr qint64 kUnusableBooksError = kObjectErrorBase + 1513;  // 0x800405E9

    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    // True once Validate has accepted the password.
    Q_INVOKABLE bool IsValid() const { return isValid_; }
    // Shows the dialog modally with the normal pointer; used at start-up.
    Q_INVOKABLE void Display();
    // Checks the typed password against the picked user's stored value; says so when wrong.
    Q_INVOKABLE void Validate();

    // Every showing opens the connection, the status record and the user list afresh; when
    // that fails the dialog says why and closes at once.
    int exec() override;

    // The controls' events, also for tests.
    void cboPerson_DropDown();
    void cboPerson_Click(int index);
    void cmdLogin_Click(int index);  // 0 OK, 1 Cancel

    QComboBox* cboPerson() const { return cboPerson_; }
    QLineEdit* txtPassWord() const { return txtPassWord_; }

public slots:
    void reject() override;  // Esc: Cancel

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool load();
    // Says which fault makes the open books unusable, and logs it; true when there is none.
    bool refuseUnusableBooks();
    void release();

    // Read at loading, once the check of the books has found the status row within its ranges.
    std::optional<AccountSetRead> status_;
    std::unique_ptr<CLoginUser> users_;
    bool isValid_ = false;
    modMain::HeldConnection connection_;  // from showing until the login ends
    QComboBox* cboPerson_ = nullptr;
    QLineEdit* txtPassWord_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
