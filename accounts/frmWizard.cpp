/*
 * Guides the operator through setting up a new account set in four frames that share one place,
 * with step_ telling which of them is visible. The constructor builds the controls, then fills
 * step one from the database or from today's date. Leaving step one stores company, year and first
 * period and puts them into modMain::gAccountSet; the two middle steps open other windows;
 * finishing checks the opening figures, enables the set and closes the wizard. connection_ is
 * opened for one piece of work and released before a message or another window appears. Closing
 * while modMain::gIniInfo is false ends the program.
 */
#include "accounts/frmWizard.h"

#include "accounts/Wizard.h"
#include "app/AppErrors.h"
#include "app/Cinformation.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/forms/ChildWindow.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The inner area of the fixed window: its size without title bar and borders.
constexpr int kClientWidth = frmWizard::kWidth - 90;
// 4650 less 360 leaves 4290 twips; the buttons placed in buildWindow end at 4245, so a lower
// height or a taller frame soon cuts them off.
constexpr int kClientHeight = frmWizard::kHeight - 360;

// An open ledger with a pen, on the band at the wizard's left.
QPixmap wizardPicture(const QSize& size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    band.setColorAt(1, QColor(0x0e, 0x7c, 0x86));
    // A new QPixmap has undefined pixels, so the band has to cover the whole of it before anything
    // else is drawn.
    p.fillRect(pixmap.rect(), band);

    const qreal w = size.width();
    // All measures are tenths of the width, so the drawing scales with the label. At 100 pixels a
    // unit is 10: the origin lies at 10 and the two pages, 4 units each, reach from 10 to 90.
    const qreal unit = w / 10.0;
    const QPointF origin(unit, size.height() * 0.3);
    p.translate(origin);
    // Two pages of the book.
    for (int side = 0; side < 2; ++side) {
        const qreal left = side * 4 * unit;
        QPainterPath page;
        page.moveTo(left, 0.3 * unit);
        // y grows downwards: the control point at 0.6 makes the left page's top edge sag, the one
        // at 0.0 makes the right page's arch.
        page.quadTo(left + 2 * unit, (side ? 0.0 : 0.6) * unit, left + 4 * unit, (side ? 0.3 : 0.0) * unit);
        page.lineTo(left + 4 * unit, (side ? 5.3 : 5.0) * unit);
        page.quadTo(left + 2 * unit, (side ? 5.0 : 5.6) * unit, left, 5.3 * unit);
        page.closeSubpath();
        p.setPen(QPen(QColor(0x2a, 0x33, 0x40), 1.2));
        p.setBrush(QColor(0xfb, 0xf8, 0xee));
        p.drawPath(page);
        // Ruled lines with a red margin: the columns of a ledger.
        p.setPen(QPen(QColor(0x9a, 0xb4, 0xcf), 1.0));
        // The eight lines lie from 1.1 to 4.6 units, so the margin drawn from 0.9 to 4.8 stands
        // out a little at both ends.
        for (int row = 1; row <= 8; ++row) {
            const qreal y = (0.6 + row * 0.5) * unit;
            p.drawLine(QPointF(left + 0.4 * unit, y), QPointF(left + 3.6 * unit, y));
        }
        p.setPen(QPen(QColor(0xd0, 0x4a, 0x3c), 1.0));
        p.drawLine(QPointF(left + 1.2 * unit, 0.9 * unit), QPointF(left + 1.2 * unit, 4.8 * unit));
    }
    // The pen across the right page.
    p.translate(6.5 * unit, 3.8 * unit);
    // The translation adds to the one made for the book. A negative angle turns counter-clockwise,
    // so the body, drawn along positive x, rises to the right and the nib at negative x points
    // down to the left.
    p.rotate(-50);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.0));
    p.setBrush(QColor(0xe3, 0xb0, 0x2f));
    p.drawRoundedRect(QRectF(0, -0.25 * unit, 4 * unit, 0.5 * unit), 0.2 * unit, 0.2 * unit);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    QPainterPath nib;
    nib.moveTo(0, -0.25 * unit);
    nib.lineTo(-0.8 * unit, 0);
    nib.lineTo(0, 0.25 * unit);
    nib.closeSubpath();
    p.drawPath(nib);
    return pixmap;
}

// Gives nullptr when there is no main form or it is of another class, so callers need a way to go
// on without it.
frmMain* mainWindow() { return qobject_cast<frmMain*>(modMain::gMainForm); }

// The step layouts stretch these labels; aligned to the top, the text stays at the head of the
// frame instead of in the middle.
QLabel* wrappedText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

frmWizard::frmWizard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmWizard"));
    // Closing destroys the wizard, so a pointer to it must not be used afterwards, and what was
    // typed but not stored goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("新建帐套向导"));
    setFont(QFont(QStringLiteral("宋体"), 12));
    buildWindow();

    // The connection is held only while the status is read, so the chart window of step two can
    // open its own.
    const QDate today = QDate::currentDate();
    // Today's values come first, so the boxes have something to show when the read fails or finds
    // nothing to resume.
    int year = today.year();
    int firstPeriod = today.month();
    LoadSteps steps;
    steps([&] {
        const engine::Database db = connection_.open();
        Cinformation status(db);
        txtDWName_->setText(status.Company());
        // Stored figures sit in the columns of the stored first period: a set-up resumed later
        // goes on with that year and period, which step one then keeps.
        if (Wizard::HasStoredFigures(db)) {
            const AccountSet stored = ReadAccountSet(db).set;
            // Year and period are taken together or not at all: a stored year with a first period
            // of 0, which is how ReadAccountSet returns an unusable one, leaves both at today's.
            if (stored.year > 0 && IsOpenPeriod(stored.firstPeriod)) {
                year = stored.year;
                firstPeriod = stored.firstPeriod;
            }
        }
    });
    connection_.release();
    // The labels take today's year and month, with the day 1 set in buildStepOne, even when the
    // boxes below resume a stored year and period.
    lblDate_[0]->setText(QString::number(today.year()));
    lblDate_[1]->setText(QString::number(today.month()));
    VScrollDay_[2]->setValue(year);
    // setText does not emit textEdited, so the handler that makes the bar follow the box stays
    // quiet; bar and box are therefore both set here.
    txtDay_[2]->setText(QString::number(year));
    VScrollDay_[3]->setValue(firstPeriod);
    txtDay_[3]->setText(QString::number(firstPeriod));
    // Only kept here, as no window is up yet; showEvent reports it.
    if (steps.failed()) {
        openError_ = steps.firstError();
        steps.logFailure();
    }

    step_ = 0;
    fraStep_[0]->raise();
    showStep(0);
}

frmWizard::~frmWizard() = default;

void frmWizard::buildWindow() {
    setFixedSize(forms::twipsToPixels(QSize(kClientWidth, kClientHeight)));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgWizard"));
    forms::setGeometryTwips(picture, 0, 0, kFrameTwips.left() - 120, kClientHeight);
    // The picture is painted at the label's own size, so the geometry has to be set first.
    picture->setPixmap(wizardPicture(picture->size()));

    const char* captions[] = {"建帐向导: 步骤一", "建帐向导: 步骤二", "建帐向导: 步骤三", "建帐向导: 步骤四"};
    // The frames lie exactly on top of each other; the wizard is readable only while a single one
    // is visible, which showStep, cmdNext_Click and cmdBack_Click see to.
    for (int i = 0; i < 4; ++i) {
        fraStep_[i] = new QGroupBox(QString::fromUtf8(captions[i]), this);
        fraStep_[i]->setObjectName(QStringLiteral("fraStep%1").arg(i));
        forms::setGeometryTwips(fraStep_[i], kFrameTwips.left(), kFrameTwips.top(), kFrameTwips.width(),
                                kFrameTwips.height());
    }
    buildStepOne(fraStep_[0]);

    auto* two = new QVBoxLayout(fraStep_[1]);
    two->addWidget(wrappedText(QStringLiteral("您已经输入完成了帐套初始信息的输入，在开始进行日常帐务处理前，请您先建立一套适合您自己单位的"
                                              "会计科目信息，按建立会计科目按钮开始建立您单位的会计科目体系！"),
                               fraStep_[1]),
                   1);
    cmdCreateSubject_ = new QPushButton(QStringLiteral("会计科目"), fraStep_[1]);
    cmdCreateSubject_->setObjectName(QStringLiteral("cmdCreateSubject"));
    two->addWidget(cmdCreateSubject_, 0, Qt::AlignHCenter);
    connect(cmdCreateSubject_, &QPushButton::clicked, this, [this] { cmdCreateSubject_Click(); });

    auto* three = new QVBoxLayout(fraStep_[2]);
    three->addWidget(wrappedText(QStringLiteral("提示：在输入初始数据之前，请确认您已建立了一套适合您自己单位的会计科目体系！按输入初始数据按钮"
                                                "进行初始数据的输入并进行初始数据的平等校验。"),
                                 fraStep_[2]),
                     1);
    cmdIninData_ = new QPushButton(QStringLiteral("初始数据"), fraStep_[2]);
    cmdIninData_->setObjectName(QStringLiteral("cmdIninData"));
    three->addWidget(cmdIninData_, 0, Qt::AlignHCenter);
    connect(cmdIninData_, &QPushButton::clicked, this, [this] { cmdIninData_Click(); });

    auto* four = new QVBoxLayout(fraStep_[3]);
    four->addWidget(wrappedText(QStringLiteral("提示：如果您已经完成了对帐务的初始化工作，现在就可以启用此帐套进行日常会计核算工作了。"),
                                fraStep_[3]));
    four->addWidget(wrappedText(QStringLiteral("注意：帐套一经启用，其初始数据就再也没有机会修改了，所以在启用帐套之前，您必须确信您所输入的"
                                               "初始数据是否都完全正确无误。现在按上一步按钮可以重新开始初始数据的输入工作，按完成按钮开始进行"
                                               "日常的帐务处理。"),
                                fraStep_[3]),
                    1);

    // The row is laid out from the frame's right edge at 6160 twips: 完成 starts at 4900, 下一步 at
    // 3520 and 返回 at 2140, just clear of the picture, which ends at 2040.
    const int buttonTop = kFrameTwips.top() + kFrameTwips.height() + 60;
    const int buttonWidth = 1260;
    const int buttonHeight = 375;
    auto makeButton = [&](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        forms::setGeometryTwips(b, left, buttonTop, buttonWidth, buttonHeight);
        return b;
    };
    const int right = kFrameTwips.left() + kFrameTwips.width();
    cmdFinish_ = makeButton("cmdFinish", QStringLiteral("完成"), right - buttonWidth);
    cmdNext_ = makeButton("cmdNext", QStringLiteral("下一步->"), right - 2 * buttonWidth - 120);
    cmdBack_ = makeButton("cmdBack", QStringLiteral("<-- 返回"), right - 3 * buttonWidth - 240);
    // These states belong to step 0. cmdNext_Click and cmdBack_Click change them only on reaching
    // or leaving an end, so another starting step would need other states.
    cmdBack_->setEnabled(false);
    cmdFinish_->setEnabled(false);
    cmdNext_->setDefault(true);
    connect(cmdBack_, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdFinish_, &QPushButton::clicked, this, [this] { cmdFinish_Click(); });
}

void frmWizard::buildStepOne(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    grid->setVerticalSpacing(forms::twipsToPixels(45));
    grid->setHorizontalSpacing(forms::twipsToPixels(30));

    txtDWName_ = new QLineEdit(frame);
    txtDWName_->setObjectName(QStringLiteral("txtDWName"));
    txtDWName_->setMaxLength(Wizard::kCompanyLength);

    // The three arrays run in step with the boxes: 0 is the month and 1 the day of the period's
    // start, 2 the year and 3 the first period. The other methods use the same indexes.
    const int boxWidth[] = {420, 420, 780, 420};
    const int low[] = {1, 1, Wizard::kFirstYear, Wizard::kFirstMonth};
    const int high[] = {12, 31, Wizard::kLastYear, Wizard::kLastMonth};
    for (int i = 0; i < 4; ++i) {
        txtDay_[i] = new QLineEdit(frame);
        txtDay_[i]->setObjectName(QStringLiteral("txtDay%1").arg(i));
        txtDay_[i]->setFixedWidth(forms::twipsToPixels(boxWidth[i]));
        txtDay_[i]->setAlignment(Qt::AlignRight);
        VScrollDay_[i] = new forms::SpinBar(low[i], high[i], frame);
        VScrollDay_[i]->setObjectName(QStringLiteral("VScrollDay%1").arg(i));
        VScrollDay_[i]->setFixedSize(forms::twipsToPixels(QSize(240, 330)));
        VScrollDay_[i]->showValueIn(txtDay_[i]);
        // The arrows count on from a typed value; from one beyond the range, from its nearest end.
        connect(txtDay_[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            // Text that is not a whole number, such as an emptied box, leaves the bar at its last
            // value; the box itself is not corrected here but judged in StoreStart.
            if (const auto value = Wizard::WholeNumber(text))
                VScrollDay_[i]->followTyped(*value);
        });
    }
    // The year always begins on the first of January.
    for (int i = 0; i < 2; ++i) {
        VScrollDay_[i]->setValue(1);
        txtDay_[i]->setText(QStringLiteral("1"));
        txtDay_[i]->setEnabled(false);
        VScrollDay_[i]->setEnabled(false);
    }

    // Puts two box-and-bar pairs with their units on one row; the stretch at the end keeps them
    // together at the left.
    auto pair = [&](int first, const QString& firstUnit, int second, const QString& secondUnit) {
        auto* row = new QHBoxLayout;
        row->setSpacing(forms::twipsToPixels(30));
        row->addWidget(txtDay_[first]);
        row->addWidget(VScrollDay_[first]);
        row->addWidget(new QLabel(firstUnit, frame));
        row->addSpacing(forms::twipsToPixels(120));
        row->addWidget(txtDay_[second]);
        row->addWidget(VScrollDay_[second]);
        row->addWidget(new QLabel(secondUnit, frame));
        row->addStretch();
        return row;
    };

    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("使用单位名称："), frame), r++, 0);
    grid->addWidget(txtDWName_, r++, 0);
    grid->addWidget(new QLabel(QStringLiteral("期间开始日期："), frame), r++, 0);
    grid->addLayout(pair(0, QStringLiteral("月"), 1, QStringLiteral("日")), r++, 0);
    grid->addWidget(new QLabel(QStringLiteral("启用会计期间："), frame), r++, 0);
    grid->addLayout(pair(2, QStringLiteral("年"), 3, QStringLiteral("期")), r++, 0);

    auto* date = new QHBoxLayout;
    date->setSpacing(0);
    date->addWidget(new QLabel(QStringLiteral("启用日期："), frame));
    const char* names[] = {"lblYear", "lblMonth", "lblDay"};
    const char* units[] = {"年", "月", "日"};
    for (int i = 0; i < 3; ++i) {
        lblDate_[i] = new QLabel(frame);
        lblDate_[i]->setObjectName(QString::fromLatin1(names[i]));
        date->addWidget(lblDate_[i]);
        date->addWidget(new QLabel(QString::fromUtf8(units[i]), frame));
    }
    lblDate_[2]->setText(QStringLiteral("1"));
    date->addStretch();
    grid->addLayout(date, r++, 0);
    // r is now 7, one past the last row used; that empty row takes the spare height, so the rows
    // above stay close together.
    grid->setRowStretch(r, 1);
}

// Joins the labels as they stand, for example 2024年5月1日.
QString frmWizard::enablingDate() const {
    return lblDate_[0]->text() + QStringLiteral("年") + lblDate_[1]->text() + QStringLiteral("月") +
           lblDate_[2]->text() + QStringLiteral("日");
}

void frmWizard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!openError_.isEmpty()) {
        // Reported once the window is up; closing it then ends the program as at any time before
        // the account set is enabled.
        ReportLoadFailure(this, openError_);
    }
}

// --- Placement --------------------------------------------------------------------------------

QPoint frmWizard::CenterFormPosition(const QRect& main) {
    // For a main window at 0,0 of 12000 by 9000 twips this gives 2812 and 2175 - 1200 = 975. With
    // a height of 6000 the top becomes 675 - 1200 = -525, a case CenterForm leaves to
    // placeChildWindow.
    return {(main.left() + main.width() - kWidth) / 2, (main.top() + main.height() - kHeight) / 2 - 1200};
}

void frmWizard::CenterForm() {
    const QWidget* main = modMain::gMainForm;
    if (!main)
        return;
    // The main window is measured in pixels but the rule works in twips, hence the conversion
    // there and back.
    const QPoint place = forms::twipsToPixels(CenterFormPosition(forms::pixelsToTwips(main->frameGeometry())));
    // A frame smaller than the wizard would put it partly above or left of the area, out of reach.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        forms::placeChildWindow(sub, place);
    else
        move(place);
}

void frmWizard::ShowAsChild() {
    frmMain* main = mainWindow();
    // Without a main window, or when it gives no frame, the wizard still opens, as a window of its
    // own.
    QMdiSubWindow* sub = main ? main->AddChild(this) : nullptr;
    if (!sub) {
        show();
        return;
    }
    // A fixed window: no minimise or maximise button on its frame either.
    const Qt::WindowFlags fixed = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // setWindowFlags hides a window, so show has to follow; the comparison spares a frame that
    // already has these flags from being hidden and shown again.
    if (sub->windowFlags() != fixed) {
        sub->setWindowFlags(fixed);
        sub->show();
    }
}

void frmWizard::Display() {
    // The normal pointer while the wizard opens, whatever the caller shows.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The frame must exist before CenterForm runs, because CenterForm looks at the parent to
    // decide whether to move the frame or the wizard itself.
    ShowAsChild();
    CenterForm();
    QApplication::restoreOverrideCursor();
}

// --- Steps ----------------------------------------------------------------------------------------

void frmWizard::showStep(int step) {
    for (int i = 0; i < 4; ++i)
        fraStep_[i]->setVisible(i == step);
}

// Returns true only once the start is stored and in modMain's account set; otherwise the operator
// has been told why and cmdNext_Click stays on step one.
bool frmWizard::StoreStart() {
    const QString company = txtDWName_->text();
    // A box that holds no whole number counts as 0, which no year or period is.
    const int year = Wizard::WholeNumber(txtDay_[2]->text()).value_or(0);
    const int period = Wizard::WholeNumber(txtDay_[3]->text()).value_or(0);
    // Checked before connecting, so plain input errors need no database. Stored means here only
    // that nothing speaks against the input; the verdict of Wizard::StoreStart then replaces it.
    Wizard::StartVerdict verdict = Wizard::CheckStart(company, year, period);
    Wizard::StartResult result;
    if (verdict == Wizard::StartVerdict::Stored) {
        try {
            result = Wizard::StoreStart(connection_.open(), company, year, period);
        } catch (const NumberedError& e) {
            // Released before the message, which waits for the operator; otherwise the connection
            // would stay held for as long as the message is open.
            connection_.release();
            ShowAppError(e.description());
            return false;
        }
        connection_.release();
        verdict = result.verdict;
    }
    if (verdict != Wizard::StartVerdict::Stored) {
        forms::msgBox(Wizard::Message(verdict), forms::Icon::Information);
        return false;
    }
    // Comes after the store has succeeded, so a refused or failed start leaves the account set in
    // memory as it was.
    modMain::SetAccountSet(result.stored);
    return true;
}

void frmWizard::cmdNext_Click() {
    if (step_ == 0) {
        // Has to be read before StoreStart, which replaces gAccountSet. If 3 was the first period
        // and 5 is now stored, the two differ and the figures window is closed.
        const int firstPeriod = modMain::gAccountSet.firstPeriod;
        if (!StoreStart())
            return;
        // Figures typed as the opening of the old first period would be stored in its columns:
        // the opening-balance window closes, and opens again on the new period.
        if (modMain::gAccountSet.firstPeriod != firstPeriod)
            if (QWidget* figures = WindowRegistry::Existing(QStringLiteral("frmInitData")))
                forms::closeWindow(figures);
    }
    // The button is disabled on the last step, but this method can also be called directly; going
    // on would index past fraStep_.
    if (step_ == kLastStep)
        return;
    fraStep_[step_]->hide();
    if (step_ == 0)
        cmdBack_->setEnabled(true);
    ++step_;
    // Moving from step 2 to 3 turns 下一步 off and 完成 on, so the set can be enabled by button only
    // from the last frame.
    if (step_ == kLastStep) {
        cmdNext_->setEnabled(false);
        cmdFinish_->setEnabled(true);
    }
    fraStep_[step_]->show();
}

// Goes back one frame without undoing anything stored; coming forward from step one again stores
// the boxes anew. On step 0 only the disabling of 完成 at the end takes effect.
void frmWizard::cmdBack_Click() {
    if (step_ > 0) {
        fraStep_[step_]->hide();
        if (step_ == kLastStep)
            cmdNext_->setEnabled(true);
        --step_;
        if (step_ == 0)
            cmdBack_->setEnabled(false);
        fraStep_[step_]->show();
    }
    cmdFinish_->setEnabled(false);
}

void frmWizard::cmdCreateSubject_Click() {
    QWidget* chart = WindowRegistry::Get(QStringLiteral("frmSubject"));
    if (auto* dialog = qobject_cast<QDialog*>(chart)) {
        // Blocks until the chart window is finished, so the wizard cannot move on meanwhile.
        dialog->exec();
    } else if (chart) {
        // Modality has to be set before the window is shown, as it has no effect on a visible one.
        // Unlike exec, show returns at once.
        chart->setWindowModality(Qt::ApplicationModal);
        chart->show();
    }
}

void frmWizard::cmdIninData_Click() {
    QWidget* figures = WindowRegistry::Get(QStringLiteral("frmInitData"));
    if (!figures)
        return;
    if (frmMain* main = mainWindow())
        main->AddChild(figures);
    else
        figures->show();
}

// Checks for unstored figures, then the balance, then closes the figures window, and only then
// enables the set. Each check that fails returns with the wizard still open on the last step.
void frmWizard::cmdFinish_Click() {
    QWidget* figures = WindowRegistry::Existing(QStringLiteral("frmInitData"));
    bool unstored = false;
    // Called by name, since this code does not know the window's class; the method must stay
    // invokable and return bool. The direct connection fills unstored before it is tested, and
    // without a figures window it stays false.
    if (figures)
        QMetaObject::invokeMethod(figures, "HasUnstoredFigures", Qt::DirectConnection, Q_RETURN_ARG(bool, unstored));
    if (unstored) {
        forms::msgBox(Wizard::kFiguresNotStored, forms::Icon::Information);
        return;
    }
    try {
        // Asked before the figures window closes, so that the operator can put them right there.
        const bool balanced = Wizard::OpeningBalanced(connection_.open());
        connection_.release();
        if (!balanced) {
            forms::msgBox(Wizard::Message(Wizard::EnableVerdict::Unbalanced), forms::Icon::Information);
            return;
        }
        // Once the account set is enabled, the opening figures are no longer the opening-balance
        // window's to store: it closes first, and a window that stays open keeps the wizard open.
        if (figures && !forms::closeWindow(figures))
            return;
        // Opened a second time, because the connection was released after the balance check so
        // that it is not held while the figures window closes.
        const Wizard::EnableVerdict verdict = Wizard::EnableAccountSet(connection_.open());
        connection_.release();
        if (verdict != Wizard::EnableVerdict::Enabled) {
            forms::msgBox(Wizard::Message(verdict), forms::Icon::Information);
            return;
        }
    } catch (const NumberedError& e) {
        connection_.release();
        ShowAppError(e.description());
        return;
    }
    // A copy with only the flag changed: year, first period and the rest stay as step one put them
    // there.
    AccountSet enabled = modMain::gAccountSet;
    enabled.enabled = true;
    modMain::SetAccountSet(enabled);
    // The menus of an enabled set and its period in the status bar, as a start would show them.
    if (frmMain* main = mainWindow())
        main->RefreshFromState();
    // Must come last: closeEvent looks at modMain's state to decide whether the program ends, and
    // closing destroys this object.
    forms::closeWindow(this);
}

// Closing is not refused at any step. It is also the way out after finishing, where gIniInfo must
// already be true for the program to go on.
void frmWizard::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!modMain::gIniInfo)
        modMain::EndNow();
}
