/*
 * Shows a calculator whose arithmetic and state live in calc_, while this window only passes keys
 * in and displays the read-out. Mouse clicks and keyboard input both end in press, which takes a
 * button caption as the key. The constructor builds the buttons from a table and watches each of
 * them, so handleKey sees a key press before the focused button does.
 */
#include "app/frmCalculator.h"

#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// One button of the layout, in twips. The caption is more than the face: it is also the key handed
// to Calculator::press and the text that button() searches for, so changing it changes what the
// button does.
struct KeyPlace {
    const char* name;
    const char* caption;
    int left, top, width;
};

// Every key is 480 twips square except "0".
constexpr KeyPlace kKeys[] = {
    {"Number_7", "7", 120, 600, 480},   {"Number_8", "8", 720, 600, 480},
    {"Number_9", "9", 1320, 600, 480},  {"Cancel", "C", 2040, 600, 480},
    {"CancelEntry", "CE", 2640, 600, 480},
    {"Number_4", "4", 120, 1200, 480},  {"Number_5", "5", 720, 1200, 480},
    {"Number_6", "6", 1320, 1200, 480}, {"Operator_1", "+", 2040, 1200, 480},
    {"Operator_3", "-", 2640, 1200, 480},
    {"Number_1", "1", 120, 1800, 480},  {"Number_2", "2", 720, 1800, 480},
    {"Number_3", "3", 1320, 1800, 480}, {"Operator_2", "X", 2040, 1800, 480},
    {"Operator_0", "/", 2640, 1800, 480},
    {"Number_0", "0", 120, 2400, 1080}, {"Decimal", ".", 1320, 2400, 480},
    {"Operator_4", "=", 2040, 2400, 480}, {"Percent", "%", 2640, 2400, 480},
};
}  // namespace

frmCalculator::frmCalculator(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);  // the next opening starts from the reset state
    setWindowTitle(QStringLiteral("Orvane计算器"));
    setFixedSize(forms::twipsToPixels(QSize(3270, 2970)));

    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("Readout"));
    forms::setGeometryTwips(readout_, 120, 120, 3000, 375);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout_->setFrameShape(QFrame::Box);
    // A label does not paint its background by itself; without this the white set in the palette
    // would not show.
    readout_->setAutoFillBackground(true);
    QPalette pal = readout_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    readout_->setPalette(pal);
    QFont readoutFont(QStringLiteral("宋体"), 12, QFont::Bold);
    readout_->setFont(readoutFont);

    QFont keyFont(QStringLiteral("System"));
    keyFont.setPointSizeF(9.75);
    keyFont.setBold(true);
    for (const KeyPlace& k : kKeys) {
        auto* b = new QPushButton(QString::fromUtf8(k.caption), this);
        b->setObjectName(QString::fromLatin1(k.name));
        b->setFont(keyFont);
        b->setAutoDefault(false);
        forms::setGeometryTwips(b, k.left, k.top, k.width, 480);
        // Captured by value, since the loop's variables are gone when the button is clicked.
        const QString caption = b->text();
        connect(b, &QPushButton::clicked, this, [this, caption] { press(caption); });
        // Without the filter a focused button would take keys such as Space for itself, and they
        // would press that button again instead of "=".
        b->installEventFilter(this);
        if (caption == QLatin1String("="))
            equals_ = b;
    }
    readout_->setText(calc_.readout());

    forms::centerOnScreen(this);
}

QString frmCalculator::readout() const { return readout_->text(); }

// Matches the caption exactly, including case: "X" finds the multiplication key and "x" gives
// nullptr.
QPushButton* frmCalculator::button(const QString& caption) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void frmCalculator::press(const QString& key) {
    const Calculator::Outcome outcome = calc_.press(key);
    // Updated before the message box, which waits for the user, so the read-out already shows the
    // new state behind it.
    readout_->setText(calc_.readout());
    if (outcome == Calculator::Outcome::DivisionByZero)
        forms::msgBox(QStringLiteral("除数不能为零"), forms::Icon::Warning, forms::Buttons::Ok,
                      QStringLiteral("计算器"));
}

bool frmCalculator::handleKey(QKeyEvent* event) {
    // A key that presses the focused button presses "=".
    if (equals_)
        equals_->setFocus(Qt::OtherFocusReason);
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A digit key enters its digit whatever modifier is held with it.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // The key codes of the digits are consecutive: Key_7 - Key_0 is 7, and '0' + 7 is '7'.
        press(QString(QChar('0' + (key - Qt::Key_0))));
        return true;
    }
    // Operators and the decimal point are taken from the numeric keypad only. The comma is
    // accepted too, for keypads whose decimal key sends one.
    if (keypad) {
        switch (key) {
        case Qt::Key_Slash: press(QStringLiteral("/")); return true;
        case Qt::Key_Plus: press(QStringLiteral("+")); return true;
        case Qt::Key_Asterisk: press(QStringLiteral("X")); return true;
        case Qt::Key_Minus: press(QStringLiteral("-")); return true;
        case Qt::Key_Period:
        case Qt::Key_Comma: press(QStringLiteral(".")); return true;
        default: break;
        }
    }
    // The "=" key with Shift gives "+" on the usual layouts; it still means "=".
    if (shift && key == Qt::Key_Plus) {
        press(QStringLiteral("="));
        return true;
    }
    switch (key) {
    case Qt::Key_Equal:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        press(QStringLiteral("="));
        return true;
    default:
        // An untaken key goes on to the focused button or to the base class.
        return false;
    }
}

bool frmCalculator::eventFilter(QObject* watched, QEvent* event) {
    // The cast relies on the filter being installed on widgets only, here the buttons. Returning
    // true stops the event, so a taken key is not entered a second time by the button or by
    // keyPressEvent.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget*>(watched)->window() == this)
        return handleKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// Receives keys that reach the window itself, as when no button has the focus. A key the filter
// let through may arrive here as well; handleKey declines it again and the base class gets it.
void frmCalculator::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}
