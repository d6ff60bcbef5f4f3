/*
 * Lets the logged-in operator replace his password in a modal dialog. exec() first runs load(),
 * which opens the connection and the user records, and does not enter the dialog when that fails.
 * OK checks the old password against modMain::gUserPassWord, compares the two new entries, stores
 * the new one and puts the stored value back into that global. Each way out goes through
 * release(), which drops the records, the connection and the typed text.
 */
#include "users/frmChgPassWord.h"

#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"
#include "users/CPersons.h"
#include "users/Passwords.h"

#include <QCloseEvent>
#include <QGuiApplication>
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
#include <algorithm>
#include <tuple>

namespace {

QPixmap keyPicture(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing is in a 48-unit square with its origin moved to the middle, so at size 96 each
    // unit covers 2 pixels and the key keeps its proportions.
    p.scale(size / 48.0, size / 48.0);
    p.translate(24, 24);
    p.rotate(-40);
    p.setPen(QPen(QColor(0x8a, 0x5e, 0x00), 1.4));
    QLinearGradient gold(-20, -8, 20, 8);
    gold.setColorAt(0, QColor(0xf8, 0xd8, 0x60));
    gold.setColorAt(1, QColor(0xc8, 0x8c, 0x10));
    p.setBrush(gold);
    QPainterPath key;
    key.addEllipse(QPointF(-11, 0), 9, 9);
    key.addRect(QRectF(-3, -2.5, 24, 5));
    key.addRect(QRectF(12, 2.5, 3, 5));
    key.addRect(QRectF(17, 2.5, 3, 4));
    key = key.simplified();
    // The hole is added after simplified(), so it stays an outline of its own and the path's
    // default odd-even fill leaves it open.
    key.addEllipse(QPointF(-13, 0), 3, 3);
    p.drawPath(key);
    return pixmap;
}

QLineEdit* passwordBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
    box->setMinimumWidth(forms::twipsToPixels(2400));
    return box;
}

}  // namespace

frmChgPassWord::frmChgPassWord(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmChgPassWord"));
    setWindowTitle(QStringLiteral("更改密码"));
    setWindowFlags((windowFlags() | Qt::Dialog) & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setPixmap(keyPicture(forms::twipsToPixels(720)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblPersonName_ = new QLabel(this);
    lblPersonName_->setObjectName(QStringLiteral("lblPersonName"));
    lblPersonName_->setTextFormat(Qt::PlainText);
    txtOldPassWord_ = passwordBox(this, "txtOldPassWord");
    txtNewPassWord_ = passwordBox(this, "txtNewPassWord");
    txtVerifyPassWord_ = passwordBox(this, "txtVerifyPassWord");

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(forms::twipsToPixels(120));
    fields->setVerticalSpacing(forms::twipsToPixels(150));
    // The order here is the order on the screen: the counter below gives each entry its grid row,
    // 0 to 3.
    const struct {
        const char* label;
        QWidget* field;
    } rows[] = {{"用户名:", lblPersonName_},
                {"旧密码:", txtOldPassWord_},
                {"新密码:", txtNewPassWord_},
                {"校验密码:", txtVerifyPassWord_}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromUtf8(r.label), this);
        label->setBuddy(r.field);
        fields->addWidget(label, row, 0);
        fields->addWidget(r.field, row, 1);
        ++row;
    }

    std::tie(cmdOK_, cmdCancel_) = forms::makeOkCancel(this, QStringLiteral("cmdOK"), QStringLiteral("cmdCancel"));
    connect(cmdOK_, &QPushButton::clicked, this, &frmChgPassWord::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmChgPassWord::cmdCancel_Click);
    forms::layoutPictureDialog(this, picture, fields, {cmdOK_, cmdCancel_});
}

frmChgPassWord::~frmChgPassWord() { release(); }

bool frmChgPassWord::load() {
    lblPersonName_->setText(modMain::gUserName);
    LoadSteps steps;
    // The records are built on connection_.current(), so opening has to be the first step.
    steps([&] { connection_.open(); })([&] { users_ = std::make_unique<CPersons>(connection_.current()); });
    if (steps.reportFailure()) {
        release();
        return false;
    }
    return true;
}

void frmChgPassWord::release() {
    // The records were built on the connection and so go before it.
    users_.reset();
    connection_.release();
    // Typed passwords do not outlive the dialog's work.
    for (QLineEdit* box : {txtOldPassWord_, txtNewPassWord_, txtVerifyPassWord_})
        if (box)
            box->clear();
}

int frmChgPassWord::exec() {
    if (!load())
        return QDialog::Rejected;
    return QDialog::exec();
}

void frmChgPassWord::cmdOK_Click() {
    if (!users_)
        return;
    // Checked against the value known since the login, not read again.
    if (!VerifyPassWord(txtOldPassWord_->text(), modMain::gUserPassWord)) {
        forms::msgBox(QStringLiteral("密码输入错误，不能修改密码！"));
        return;
    }
    // The comparison is exact, so Abc1 and abc1 are refused; the dialog stays open with the
    // entries kept.
    if (txtNewPassWord_->text() != txtVerifyPassWord_->text()) {
        forms::msgBox(QStringLiteral("密码校验失败，请重新输入！"));
        return;
    }
    std::optional<QString> stored;
    try {
        // Three outcomes: an error is shown and the dialog stays open with its records for another
        // try; no value means no row took the password; a value is what was stored.
        stored = StoreNewPassWord(*users_, modMain::gUserID.toLongLong(), txtNewPassWord_->text());
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
        return;
    }
    if (!stored) {
        // The operator's row is gone (removed outside the program): say so rather than pretend.
        forms::msgBox(QStringLiteral("找不到当前操作员的用户记录，新密码没有保存！"), forms::Icon::Information);
        release();
        QDialog::reject();
        return;
    }
    // The next change in this session is checked against this global, so it has to follow what was
    // stored.
    modMain::gUserPassWord = *stored;
    release();
    QDialog::accept();
}

void frmChgPassWord::cmdCancel_Click() { reject(); }

void frmChgPassWord::reject() {
    release();
    QDialog::reject();
}

void frmChgPassWord::closeEvent(QCloseEvent* event) {
    release();
    // Calls done() itself rather than the base closeEvent, which would go through reject() and
    // release a second time.
    QDialog::done(QDialog::Rejected);
    event->accept();
}

void frmChgPassWord::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    place();
    txtOldPassWord_->setFocus();
}

// place() only moves the window, so it raises no further resize; before the first showing,
// showEvent does the placing.
void frmChgPassWord::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Whenever it is sized it places itself again over the main window.
    if (isVisible())
        place();
}

void frmChgPassWord::place() {
    // With no screen the area stays a null rectangle, and the two steps that need it are skipped.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect frame = frameGeometry();
    const QWidget* main = modMain::gMainForm;
    if (main && main->isVisible()) {
        // Centred across the main window, its lower edge at the main window's middle height.
        const QRect m = main->frameGeometry();
        frame.moveTo((m.left() + m.width() - frame.width()) / 2, (m.top() + m.height()) / 2 - frame.height());
    } else if (area.isValid()) {
        frame.moveCenter(area.center());
    }
    // Never off the screen.
    if (area.isValid()) {
        // On an area from 0 to 1919 a frame 400 wide may start at 1919 - 400 + 1 = 1520 at most. A
        // frame 2000 wide would give -80, below the lower bound, which std::clamp does not allow;
        // std::max raises it to 0, so the left edge stays in view.
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}
