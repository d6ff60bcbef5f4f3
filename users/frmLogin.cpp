/*
 * Runs the login dialog and, on success, fills the session globals in modMain that other windows
 * read. exec() calls load(), which opens the connection, refuses books of the wrong shape, and
 * reads the account set and the users. Dropping the list down fills it, picking a name makes that
 * user current in users_, and OK has Validate() compare the typed password with that user's stored
 * value. Only then are the globals set, the account set applied, the connection released and open
 * windows told of the new operator.
 */
#include "users/frmLogin.h"

#include "app/AppErrors.h"
#include "app/AccountSet.h"
#include "app/CError.h"
#include "app/LedgerFile.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"
#include "users/CPersons.h"
#include "users/Passwords.h"
#include "users/UserWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>
#include <tuple>

namespace {

// A name list that is filled each time it drops down.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs just before the list opens, so the popup shows what the callback has filled in; unset,
    // the box behaves like a plain QComboBox.
    std::function<void()> dropDown;
    void showPopup() override {
        if (dropDown)
            dropDown();
        QComboBox::showPopup();
    }
};

QPixmap keysPicture(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    // A padlock...
    p.setPen(QPen(QColor(0x70, 0x78, 0x84), 4.0));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, so 180 * 16 draws the upper half circle; the two
    // lines below carry it down to the lock's body.
    p.drawArc(QRectF(10, 4, 20, 22), 0, 180 * 16);
    p.drawLine(QPointF(10, 15), QPointF(10, 20));
    p.drawLine(QPointF(30, 15), QPointF(30, 20));
    QLinearGradient body(0, 18, 0, 44);
    body.setColorAt(0, QColor(0xf6, 0xcf, 0x4a));
    body.setColorAt(1, QColor(0xc9, 0x8d, 0x10));
    p.setPen(QPen(QColor(0x8a, 0x5e, 0x00), 1.2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(5, 19, 30, 24), 3, 3);
    p.setBrush(QColor(0x4a, 0x32, 0x00));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(20, 28), 3, 3);
    p.drawRect(QRectF(18.8, 29, 2.4, 8));
    // ...and a key in front of it.
    p.setPen(QPen(QColor(0x1f, 0x4f, 0x8f), 1.2));
    p.setBrush(QColor(0x6f, 0xa8, 0xe8));
    QPainterPath key;
    key.addEllipse(QPointF(36, 32), 7, 7);
    // The small circle lies inside the first in one path, so the default odd-even fill leaves it
    // as a hole.
    key.addEllipse(QPointF(36, 32), 2.4, 2.4);
    p.drawPath(key);
    p.drawRect(QRectF(34.8, 38.5, 2.6, 9));
    p.drawRect(QRectF(37.4, 42, 3.5, 2));
    return pixmap;
}


}  // namespace

frmLogin::frmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    setWindowFlags((windowFlags() | Qt::Dialog) & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picLogin"));
    picture->setPixmap(keysPicture(forms::twipsToPixels(720)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* heading = new QLabel(QStringLiteral("请输入用户名和口令:"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));

    auto* combo = new DropDownComboBox(this);
    // The callback is set through combo, because cboPerson_ is declared as a plain QComboBox and
    // has no such member.
    combo->dropDown = [this]() { cboPerson_DropDown(); };
    cboPerson_ = combo;
    cboPerson_->setObjectName(QStringLiteral("cboPerson"));
    cboPerson_->setEditable(false);
    cboPerson_->setMinimumWidth(forms::twipsToPixels(2700));
    // The width does not follow the contents, so filling the list on drop-down leaves the dialog's
    // layout alone.
    cboPerson_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from the user's choice alone, so refilling the list or setting the index in
    // code does not look up a user.
    connect(cboPerson_, &QComboBox::activated, this, &frmLogin::cboPerson_Click);

    txtPassWord_ = new QLineEdit(this);
    txtPassWord_->setObjectName(QStringLiteral("txtPassWord"));
    txtPassWord_->setEchoMode(QLineEdit::Password);
    txtPassWord_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'

    auto* nameLabel = new QLabel(QStringLiteral("姓名:"), this);
    nameLabel->setBuddy(cboPerson_);
    auto* passwordLabel = new QLabel(QStringLiteral("密码:"), this);
    passwordLabel->setBuddy(txtPassWord_);

    std::tie(cmdOk_, cmdCancel_) = forms::makeOkCancel(this, QStringLiteral("cmdLogin0"), QStringLiteral("cmdLogin1"));
    connect(cmdOk_, &QPushButton::clicked, this, [this]() { cmdLogin_Click(0); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this]() { cmdLogin_Click(1); });

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(forms::twipsToPixels(120));
    fields->setVerticalSpacing(forms::twipsToPixels(150));
    fields->addWidget(heading, 0, 0, 1, 2);
    fields->addWidget(nameLabel, 1, 0);
    fields->addWidget(cboPerson_, 1, 1);
    fields->addWidget(passwordLabel, 2, 0);
    fields->addWidget(txtPassWord_, 2, 1);

    forms::layoutPictureDialog(this, picture, fields, {cmdOk_, cmdCancel_});

    setTabOrder(cboPerson_, txtPassWord_);
    setTabOrder(txtPassWord_, cmdOk_);
    setTabOrder(cmdOk_, cmdCancel_);
}

frmLogin::~frmLogin() { release(); }

bool frmLogin::load() {
    // A dialog shown again starts with no accepted password, no names and no held records.
    isValid_ = false;
    cboPerson_->clear();
    txtPassWord_->clear();
    release();

    LoadSteps steps;
    steps([&] { connection_.open(); });
    // Books of another shape would open, and then every command would fail on them.
    if (!steps.failed() && !refuseUnusableBooks()) {
        // refuseUnusableBooks() has already told the user, so reportFailure() is not called.
        release();
        return false;
    }
    steps([&] { status_ = ReadAccountSet(connection_.current()); })([&] {
        users_ = std::make_unique<CLoginUser>(connection_.current());
    });
    if (steps.reportFailure()) {
        release();
        return false;
    }
    return true;
}

bool frmLogin::refuseUnusableBooks() {
    const engine::FileCheck shape = LedgerFile::CheckShape(connection_.current());
    if (shape.ok())
        return true;
    // The error is built as a value and not thrown: one object serves both the log entry and the
    // message box.
    const NumberedError error(kUnusableBooksError, QStringLiteral("frmLogin::load"),
                              LedgerFile::UnusableText(modMain::gDbName, shape.detail));
    modMain::gErrorLog().ErrorLog(QStringLiteral("Application Error"), CError::kError, error);
    forms::msgBox(error.description(), forms::Icon::Critical);
    return false;
}

void frmLogin::release() {
    users_.reset();
    connection_.release();
    status_.reset();
    if (txtPassWord_)
        txtPassWord_->clear();
}

int frmLogin::exec() {
    if (!load())
        return QDialog::Rejected;
    return QDialog::exec();
}

void frmLogin::Display() {
    // Override cursors stack, so this one is taken off again below whether the login succeeds, is
    // cancelled or never opens.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    exec();
    QApplication::restoreOverrideCursor();
}

void frmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
    cboPerson_->setFocus();
}

void frmLogin::cboPerson_DropDown() {
    if (!users_)
        return;
    try {
        FillPersonList(cboPerson_, users_->FillPersonList());
        // The box shows the user already picked, if any; a refill picks nobody new.
        const int at = users_->Person().ID() ? cboPerson_->findData(users_->Person().ID()) : -1;
        // Adding to an empty box makes the first entry current, so the index is set each time; -1
        // shows no name, also when the picked user is no longer listed.
        cboPerson_->setCurrentIndex(at);
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
    }
}

void frmLogin::cboPerson_Click(int index) {
    if (!users_ || index < 0 || index >= cboPerson_->count())
        return;
    try {
        // The id comes from the item's data, put there by FillPersonList; the user found becomes
        // users_->Person(), which Validate() reads.
        users_->Find(cboPerson_->itemData(index).toLongLong());
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
    }
}

void frmLogin::Validate() {
    const QString stored = users_ ? users_->Person().PassWord() : QString();
    // An earlier acceptance is overwritten, so IsValid() is false again after a wrong password.
    isValid_ = VerifyPassWord(txtPassWord_->text(), stored);
    if (isValid_)
        return;
    // A hash of a cost this program never writes was never checked: saying the password is wrong
    // would send the user retyping it for ever.
    if (const QString fault = StoredPassWordFault(stored); !fault.isEmpty())
        forms::msgBox(fault);
    else
        forms::msgBox(QStringLiteral(" 对不起，密码错误，请重输！"));
}

void frmLogin::cmdLogin_Click(int index) {
    if (index != 0) {
        reject();
        return;
    }
    if (!users_ || !status_)
        return;
    // This refers into users_, so all that the session keeps is copied out before release() below.
    const CPerson& person = users_->Person();
    // Tested before Validate(), so a missing pick is reported as such and not as a wrong password.
    if (person.PersonName().isEmpty()) {
        forms::msgBox(QStringLiteral("请选择用户名以便登录！"));
        return;
    }
    Validate();
    if (!isValid_)
        return;

    using namespace modMain;
    gUserName = person.PersonName();
    if (auto* main = qobject_cast<frmMain*>(gMainForm))
        main->SetPanelText(QStringLiteral("user"), gUserName);
    // The stored value (a hash for every password set here), never what was typed.
    gUserPassWord = person.PassWord();
    gUserLevel = person.PersonLevel();
    // The id is kept as text; frmChgPassWord and frmPerson turn it back into a number.
    gUserID = QString::number(person.ID());
    gLoggedIn = true;
    // status_ is still held here; release() empties it.
    SetAccountSet(status_->set);

    release();
    QDialog::accept();
    if (QWidget* splash = WindowRegistry::Existing(QStringLiteral("frmSplash")))
        splash->close();
    // Windows left open (voucher entry beside the journal) apply the new operator's rights at once.
    WindowRegistry::InvokeEach("OperatorChanged");
}

void frmLogin::reject() {
    // Cancel and Esc end an earlier login too: gLoggedIn goes false, unlike in closeEvent().
    isValid_ = false;
    modMain::gLoggedIn = false;
    release();
    QDialog::reject();
}

void frmLogin::closeEvent(QCloseEvent* event) {
    // The close box gives up like Cancel but leaves every state variable alone.
    release();
    QDialog::done(QDialog::Rejected);
    event->accept();
}
