#pragma once
// A small vertical scroll bar that serves as a spinner beside a number box: its upper arrow, the
// wheel turned up and the Up and PageUp keys count up; the lower arrow, the wheel turned down and
// the Down and PageDown keys count down. Tab stops on it as on any other control, and the same
// keys in its number box step it too. The slider's actions keep their meaning (an Add step raises
// the value), so code and tests may drive it through them.
#include <QPointer>
#include <QScrollBar>

class QLineEdit;

namespace forms {

class SpinBar : public QScrollBar {
    Q_OBJECT
public:
    SpinBar(int minimum, int maximum, QWidget* parent = nullptr);

    // Writes the value, as decimal text, into `box` at every change, and lets the stepping keys
    // pressed in `box` step the bar.
    void showValueIn(QLineEdit* box);

    // The box shows `typed`, as the user typed it: the bar stands there, or, for a value beyond
    // the range, at the nearest end, which the next step (either way) then shows in the box.
    void followTyped(int typed);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int action);

    bool byMouse_ = false;  // inside the handlers through which the mouse steps the bar
    bool beyond_ = false;   // the box shows a typed value beyond the range
    QPointer<QLineEdit> box_;
};

}  // namespace forms
