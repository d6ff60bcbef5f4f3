#include "platform/forms/SpinBar.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace forms {

SpinBar::SpinBar(int minimum, int maximum, QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setRange(minimum, maximum);
    // One step a click, a key or a notch of the wheel (the wheel moves at most a page).
    setPageStep(1);
    // The maximum sits at the top, so up is more for the handle, the wheel and the keys alike.
    setInvertedAppearance(true);
    setInvertedControls(false);
    // The scroll bar's own menu (top, bottom, page up...) means nothing on a spinner.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QAbstractSlider::actionTriggered, this, &SpinBar::turnMouseStep);
}

void SpinBar::showValueIn(QLineEdit* box) {
    connect(this, &QAbstractSlider::valueChanged, box, [box](int value) { box->setText(QString::number(value)); });
}

// A scroll bar steps towards its minimum from the upper arrow and the area above the handle,
// whatever way it is drawn; drawn upside down, the steps the mouse makes are turned round. The
// handlers below are the only places a press, a held button or a drag from arrow to arrow steps.
void SpinBar::turnMouseStep(int action) {
    if (!byMouse_)
        return;
    // The position has already moved; it is set again from the value, which has not.
    switch (action) {
    case SliderSingleStepAdd:
        setSliderPosition(value() - singleStep());
        break;
    case SliderSingleStepSub:
        setSliderPosition(value() + singleStep());
        break;
    case SliderPageStepAdd:
        setSliderPosition(value() - pageStep());
        break;
    case SliderPageStepSub:
        setSliderPosition(value() + pageStep());
        break;
    default:
        break;
    }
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

}  // namespace forms
