// Change of password: the operator's own, stored as a hash.
#include "app/CDatabase.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include "users/Passwords.h"
#include "users/UserWindows.h"
#include "users/frmChgPassWord.h"
#include "users/frmLogin.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace testing_support;

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Both texts are compared in full with what the dialog shows, so a change of wording there has to
// be made here too.
const QString kWrongOld = QStringLiteral("密码输入错误，不能修改密码！");
const QString kMismatch = QStringLiteral("密码校验失败，请重新输入！");

// Each test gets fresh books, a message recorder and a main window with an operator already logged
// in. Tests change passwords through change() and read the result back from the file with row().
class ChgPassWordTest : public ::testing::Test {
protected:
    // Writes by hand the globals that describe the logged-in operator, so the tests need not pass
    // through the login window first.
    void SetUp() override {
        main = std::make_unique<frmMain>();
        modMain::gMainForm = main.get();
        // 许慧敏 is logged in with the empty password of the supplied books.
        modMain::gUserName = "许慧敏";
        modMain::gUserID = QString::number(row("许慧敏").value("PersonID").toLongLong());
        modMain::gUserPassWord = QString();
    }
    // The main window goes while the temporary books and the recorder still exist, since fixture
    // members are destroyed after TearDown.
    void TearDown() override {
        main.reset();
        modMain::gUserName.clear();
        modMain::gUserID.clear();
        modMain::gUserPassWord.clear();
    }

    // The user's row as stored now, field by field.
    QVariantMap row(const QString& name) {
        // Goes through the program's shared connection and releases it again, so call it between
        // dialogs, not while one is using the books.
        modMain::NewDatabase().setDbName(modMain::gDbName);
        auto rs = modMain::gDatabase()->db().openRecordset("select * from User where PersonName = ?", {name});
        QVariantMap out;
        for (const QString& field : rs.fieldNames())
            out.insert(field, rs.value(field));
        modMain::ReleaseDatabase();
        return out;
    }
    QString storedPassword() { return row("许慧敏").value("PassWord").toString(); }

    // Types into a fresh dialog and presses OK; returns whether the dialog stayed open.
    bool change(const QString& oldPassword, const QString& newPassword, const QString& verify) {
        // The action is armed before exec() and holds references to these locals, which stay alive
        // because exec() returns only after the dialog has closed.
        frmChgPassWord dialog(main.get());
        bool stayed = false;
        whenModal([&](QWidget* w) {
            EXPECT_EQ(w, &dialog);
            typeText(dialog.txtOldPassWord(), oldPassword);
            typeText(dialog.txtNewPassWord(), newPassword);
            typeText(dialog.txtVerifyPassWord(), verify);
            dialog.cmdOK_Click();
            // A dialog still visible after OK has refused the input. It must then be cancelled, or
            // exec() would never return.
            stayed = dialog.isVisible();
            if (stayed)
                dialog.cmdCancel_Click();
        });
        dialog.exec();
        // Accepted or refused, the dialog must leave no shared connection open behind it.
        EXPECT_EQ(modMain::gDatabase(), nullptr);
        return stayed;
    }

    // Declared first, so the books are in place before the other members are built and are removed
    // after them.
    TempProgramFolder folder;
    MessageRecorder messages;
    std::unique_ptr<frmMain> main;
};

}  // namespace

TEST_F(ChgPassWordTest, WrongOldPasswordOrDifferingNewOnesChangeNothing) {
    // Each case breaks one rule: the first two have a wrong old password and matching new ones,
    // the others the right, empty old password and new ones that differ. A single space is not the
    // same as empty, and letter case and a trailing space count.
    const struct {
        const char* oldPassword;
        const char* newPassword;
        const char* verify;
        const QString& message;
    } cases[] = {
        {"x", "abc", "abc", kWrongOld},
        {" ", "abc", "abc", kWrongOld},
        {"", "Abc", "abc", kMismatch},
        {"", "abc", "abc ", kMismatch},
        {"", "", "x", kMismatch},
    };
    // The whole row is kept, so a write to any field by a refused change would show in the
    // comparison at the end.
    const QVariantMap before = row("许慧敏");
    for (const auto& c : cases) {
        messages.messages.clear();
        EXPECT_TRUE(change(c.oldPassword, c.newPassword, c.verify)) << c.oldPassword << "|" << c.newPassword;
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(messages.messages.first().icon, forms::Icon::None);
    }
    EXPECT_EQ(row("许慧敏"), before);
    EXPECT_TRUE(modMain::gUserPassWord.isEmpty());
}

TEST_F(ChgPassWordTest, TwoChangesInOneRunStoreHashesAndTheLoginTakesOnlyTheLatest) {
    const QVariantMap before = row("许慧敏");
    EXPECT_FALSE(change("", "Secret 1", "Secret 1"));
    QString stored = storedPassword();
    EXPECT_NE(stored, "Secret 1");
    EXPECT_TRUE(engine::isHashedSecret(stored));
    EXPECT_TRUE(VerifyPassWord("Secret 1", stored));
    // The session keeps the stored hash, not the typed text, and the next change in the same run
    // is checked against the new password.
    EXPECT_EQ(modMain::gUserPassWord, stored);
    QVariantMap after = row("许慧敏");
    // The old password is put back into the copy, so that one comparison covers all the other
    // fields.
    after.insert("PassWord", before.value("PassWord"));
    EXPECT_EQ(after, before);  // nothing else of the row changed

    // The second change needs the first one's password.
    EXPECT_TRUE(change("", "第二 pw", "第二 pw"));
    EXPECT_EQ(messages.texts(), QStringList{kWrongOld});
    EXPECT_FALSE(change("Secret 1", "第二 pw", "第二 pw"));
    const QString second = storedPassword();
    EXPECT_NE(second, stored);
    EXPECT_NE(second, "第二 pw");
    EXPECT_TRUE(VerifyPassWord("第二 pw", second));
    EXPECT_FALSE(VerifyPassWord("Secret 1", second));
    EXPECT_EQ(modMain::gUserPassWord, second);

    // At the next login only the newest password opens.
    frmLogin login;
    // Drops the message from the refused change, leaving only those of the login to be counted.
    messages.messages.clear();
    whenModal([&login](QWidget*) {
        login.cboPerson_DropDown();
        const int index = login.cboPerson()->findText("许慧敏");
        login.cboPerson_Click(index);
        // The empty password, the first new one and the right one in the wrong letter case are
        // refused in turn, which makes the three messages expected below; the fourth entry opens.
        for (const char* typed : {"", "Secret 1", "第二 PW", "第二 pw"}) {
            login.txtPassWord()->clear();
            typeText(login.txtPassWord(), QString::fromUtf8(typed));
            login.cmdLogin_Click(0);
        }
        // A login still open here would keep exec() waiting, so the other button is pressed.
        if (login.isVisible())
            login.cmdLogin_Click(1);
    });
    login.exec();
    EXPECT_EQ(messages.texts(), QStringList(3, QStringLiteral(" 对不起，密码错误，请重输！")));
    EXPECT_TRUE(modMain::gLoggedIn);
    // This flag is global and TearDown does not clear it, so it is reset here for later tests in
    // the same process.
    modMain::gLoggedIn = false;
}

// Goes through a real password first, so the empty value found at the end comes from the second
// change and not from the supplied books. An empty password is stored as empty text, not as a
// hash.
TEST_F(ChgPassWordTest, EmptyNewPasswordMakesThePasswordEmpty) {
    ASSERT_FALSE(change("", "pw", "pw"));
    ASSERT_FALSE(change("pw", "", ""));
    EXPECT_EQ(storedPassword(), "");
    EXPECT_EQ(modMain::gUserPassWord, "");
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ChgPassWordTest, OperatorRowGoneOutsideIsReportedAndNothingChanges) {
    const QVariantMap before = row("许慧敏");
    // An id without a row stands for a record deleted meanwhile. The row with the operator's name
    // is still there and must stay untouched. The dialog closes in this case, unlike after a wrong
    // entry.
    modMain::gUserID = "999999";
    EXPECT_FALSE(change("", "pw", "pw"));
    EXPECT_EQ(messages.texts(), QStringList{"找不到当前操作员的用户记录，新密码没有保存！"});
    EXPECT_EQ(row("许慧敏"), before);
    EXPECT_EQ(modMain::gUserPassWord, "");  // the old password still holds
}

TEST_F(ChgPassWordTest, EveryUseIsAFreshDialogPlacedOverTheMainWindow) {
    // The dialog is reached through the menu item here, so the windows are registered and the
    // commands refreshed before the item is expected to be enabled.
    RegisterUserWindows();
    main->setGeometry(0, 0, 800, 600);
    main->show();
    QAction* item = main->findChild<QAction*>("mnuToolPassWord");
    ASSERT_TRUE(item);
    main->RefreshCommands();
    ASSERT_TRUE(item->isEnabled());
    // These pointers turn null when a dialog is destroyed, which tells a deleted dialog from one
    // merely hidden for reuse.
    QList<QPointer<QWidget>> seen;
    // The second round shows that the text typed in the first has not been carried over.
    for (int i = 0; i < 2; ++i) {
        whenModal([&seen](QWidget* w) {
            seen.append(w);
            auto* d = qobject_cast<frmChgPassWord*>(w);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->lblPersonName()->text(), "许慧敏");
            EXPECT_TRUE(d->txtOldPassWord()->text().isEmpty());
            EXPECT_TRUE(d->txtNewPassWord()->text().isEmpty());
            EXPECT_EQ(d->txtNewPassWord()->echoMode(), QLineEdit::Password);
            // Across the main window, its lower edge at the main window's middle height.
            const QRect f = d->frameGeometry();
            const QRect m = modMain::gMainForm->frameGeometry();
            // For a main window frame of 800 by 600 at 0,0 and a dialog frame of 400 by 200, the
            // corner is at (200, 100), and the dialog's lower edge is at height 300.
            EXPECT_EQ(f.topLeft(), QPoint((m.left() + m.width() - f.width()) / 2, (m.top() + m.height()) / 2 - f.height()));
            typeText(d->txtOldPassWord(), "typed");
            d->cmdCancel_Click();
        });
        // The dialog runs inside this call, so the action above has to be armed first.
        item->trigger();
    }
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].isNull());
    EXPECT_TRUE(seen[1].isNull());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST_F(ChgPassWordTest, BooksThatCannotBeOpenedAreReportedAndTheDialogCloses) {
    // Removed only now, because SetUp has already read the operator's row from it.
    QFile::remove(folder.dbPath());
    frmChgPassWord dialog(main.get());
    // Nothing is armed to press a button, so exec() can return only if the dialog closes by
    // itself.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.last().startsWith("Error in application:"));
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}
