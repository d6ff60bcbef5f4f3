#pragma once
// A small vertical scroll bar that serves as a spinner beside a number box: its upper arrow, the
// wheel turned up and the Up and PageUp keys count up; the lower arrow, the wheel turned down and
// the Down and PageDown keys count down. The slider's actions keep their meaning (an Add step
// raises the value), so code and tests may drive it through them.
#include <QScrollBar>

class QLineEdit;

namespace forms {

class SpinBar : public QScrollBar {
    Q_OBJECT
public:
    SpinBar(int minimum, int maximum, QWidget* parent = nullptr);

    // Writes the value, as decimal text, into `box` at every change.
    void showValueIn(QLineEdit* box);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void turnMouseStep(int action);

    bool byMouse_ = false;  // inside the handlers through which the mouse steps the bar
};

}  // namespace forms
