#include "platform/forms/SpinBar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <utility>

namespace forms {

SpinBar::SpinBar(int minimum, int maximum, QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setRange(minimum, maximum);
    // One step a click, a key or a notch of the wheel (the wheel moves at most a page).
    setPageStep(1);
    // The maximum sits at the top, so up is more for the handle, the wheel and the keys alike.
    setInvertedAppearance(true);
    setInvertedControls(false);
    // A scroll bar takes no focus of its own; a spinner is reached with Tab and its keys.
    setFocusPolicy(Qt::StrongFocus);
    // The scroll bar's own menu (top, bottom, page up...) means nothing on a spinner.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QAbstractSlider::actionTriggered, this, &SpinBar::step);
    connect(this, &QAbstractSlider::valueChanged, this, [this] { beyond_ = false; });
}

void SpinBar::showValueIn(QLineEdit* box) {
    box_ = box;
    connect(this, &QAbstractSlider::valueChanged, box, [box](int value) { box->setText(QString::number(value)); });
    box->installEventFilter(this);
}

void SpinBar::followTyped(int typed) {
    beyond_ = typed < minimum() || typed > maximum();
    const QSignalBlocker block(this);
    setValue(std::clamp(typed, minimum(), maximum()));
}

bool SpinBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::KeyPress && isEnabled()) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up: triggerAction(SliderSingleStepAdd); return true;
        case Qt::Key_Down: triggerAction(SliderSingleStepSub); return true;
        case Qt::Key_PageUp: triggerAction(SliderPageStepAdd); return true;
        case Qt::Key_PageDown: triggerAction(SliderPageStepSub); return true;
        default: break;
        }
    }
    return QScrollBar::eventFilter(watched, event);
}

// A scroll bar steps towards its minimum from the upper arrow and the area above the handle,
// whatever way it is drawn; drawn upside down, the steps the mouse makes are turned round. The
// handlers below are the only places a press, a held button or a drag from arrow to arrow steps.
void SpinBar::step(int action) {
    // The position has already moved; it is set again from the value, which has not.
    int by = 0;
    switch (action) {
    case SliderSingleStepAdd: by = singleStep(); break;
    case SliderSingleStepSub: by = -singleStep(); break;
    case SliderPageStepAdd: by = pageStep(); break;
    case SliderPageStepSub: by = -pageStep(); break;
    default: break;
    }
    if (byMouse_)
        setSliderPosition(value() - by);
    if (!std::exchange(beyond_, false))
        return;
    // From a typed value beyond the range the first step (a key, an arrow, the wheel) stops at the
    // end the bar stands at; the value may not change, so the box is written here.
    if (by != 0 || (action == SliderMove && !isSliderDown()))
        setSliderPosition(value());
    if (box_)
        box_->setText(QString::number(sliderPosition()));
}

void SpinBar::mousePressEvent(QMouseEvent* event) {
    const QScopedValueRollback mouse(byMouse_, true);
    QScrollBar::mousePressEvent(event);
}

void SpinBar::mouseMoveEvent(QMouseEvent* event) {
    const QScopedValueRollback mouse(byMouse_, true);
    QScrollBar::mouseMoveEvent(event);
}

// The repeat of a held arrow.
void SpinBar::timerEvent(QTimerEvent* event) {
    const QScopedValueRollback mouse(byMouse_, true);
    QScrollBar::timerEvent(event);
}

// Scroll bars draw no focus; a spinner shows it as other controls do.
void SpinBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace forms
