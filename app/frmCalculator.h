#pragma once
// The pocket calculator window: one read-out and the keys, worked by mouse or keyboard.
#include "app/Calculator.h"

#include <QWidget>

class QLabel;
class QPushButton;

class frmCalculator : public QWidget {
    Q_OBJECT
public:
    explicit frmCalculator(QWidget* parent = nullptr);

    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    QString readout() const;
    const Calculator& state() const { return calc_; }
    // The button with this caption ("0".."9", ".", "/", "+", "X", "-", "=", "%", "C", "CE").
    QPushButton* button(const QString& caption) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(const QString& key);
    // Keyboard entry, seen before any button: true when the key was taken.
    bool handleKey(QKeyEvent* event);

    Calculator calc_;
    QLabel* readout_ = nullptr;
    QPushButton* equals_ = nullptr;
};
