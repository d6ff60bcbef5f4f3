#pragma once
// The pocket calculator's state machine, without any widget: the window feeds it the captions
// of the pressed keys and shows readout().
#include <QString>

class Calculator {
public:
    // What a key press asks the window to do besides showing the read-out.
    enum class Outcome { None, DivisionByZero };

    Calculator() { reset(); }

    // One key by its caption: "0".."9", ".", "/", "+", "X", "-", "=", "%", "C", "CE".
    // Unknown captions do nothing.
    Outcome press(const QString& key);

    QString readout() const { return readout_; }
    int operandCount() const { return operandCount_; }
    // True while the read-out shows the overflow text.
    bool inError() const { return error_; }

    static QString errorText() { return QStringLiteral("错误"); }

private:
    // An operand is the read-out text as it was taken, or a computed number.
    struct Operand {
        bool computed = false;
        QString text;       // empty: counts as 0
        double value = 0.0;
        double toDouble() const;
        QString display() const;
    };

    void reset();
    void clearAll();
    void clearEntry();
    void decimal();
    void digit(QChar d);
    Outcome operation(const QString& op);
    void percent();
    // Puts a computed first operand in the read-out; beyond the range shows the error text.
    void showResult(double value);

    Operand first_, second_;
    QString readout_;
    QString readoutCopy_;
    qint16 operandCount_ = 0;
    bool decimalFlag_ = false;
    QString lastInput_;
    QString pendingOperator_;
    bool error_ = false;
};

// The general text of a floating-point number as the read-out shows it ("2", "0.5", "1e+20").
QString calculatorNumberText(double value);
// The number of a read-out text; a text that holds no number (a lone "-") counts as 0.
double calculatorTextValue(const QString& text);
