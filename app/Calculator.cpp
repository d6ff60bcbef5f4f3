/*
 * Runs a pocket calculator fed by key captions. Digits build the read-out text; an operator takes
 * that text as an operand and computes the operation that was pending before it, so keys work from
 * left to right without precedence. The kind of the last key (lastInput_), the operand count and
 * the pending operator together decide what a key means. An overflow clears this state and blocks
 * operators until a number, "CE" or "C" is pressed.
 */
#include "app/Calculator.h"

#include <QLocale>
#include <cmath>
#include <limits>

QString calculatorNumberText(double value) {
    if (value == 0.0)
        value = 0.0;  // no "-0"
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows 0.3.
    return QString::number(value, 'g', 15);
}

double calculatorTextValue(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        return v;
    // Digits beyond the range come back as infinity; the result check reports them.
    if (std::isinf(v))
        return v;
    return 0.0;
}

double Calculator::Operand::toDouble() const {
    return computed ? value : calculatorTextValue(text);
}

QString Calculator::Operand::display() const {
    return computed ? calculatorNumberText(value) : text;
}

void Calculator::reset() {
    decimalFlag_ = false;
    operandCount_ = 0;
    lastInput_ = QStringLiteral("NONE");
    pendingOperator_ = QStringLiteral(" ");
    readout_ = QStringLiteral("0.");
}

void Calculator::clearAll() {
    readout_ = QStringLiteral("0.");
    first_ = Operand{true, QString(), 0.0};
    second_ = Operand{true, QString(), 0.0};
    error_ = false;
    reset();
}

// Keeps the count, the first operand and the pending operator, so 5 + 3 CE 4 = gives 9.
void Calculator::clearEntry() {
    readout_ = QStringLiteral("0.");
    decimalFlag_ = false;
    lastInput_ = QStringLiteral("CE");
    error_ = false;
}

void Calculator::decimal() {
    if (lastInput_ == QLatin1String("NEG"))
        readout_ = QStringLiteral("-0.");
    else if (lastInput_ != QLatin1String("NUMS"))
        readout_ = QStringLiteral("0.");
    decimalFlag_ = true;
    lastInput_ = QStringLiteral("NUMS");
    error_ = false;
}

void Calculator::digit(QChar d) {
    // The first digit starts a new text from a bare point, and digits go in front of that point
    // until decimal() sets the flag: 1 and 2 give "1." and then "12.".
    if (lastInput_ != QLatin1String("NUMS")) {
        readout_ = QStringLiteral(".");
        decimalFlag_ = false;
    }
    if (decimalFlag_) {
        readout_ += d;
    } else {
        const int point = readout_.indexOf(QLatin1Char('.'));
        readout_ = readout_.left(point < 0 ? readout_.size() : point) + d + QLatin1Char('.');
    }
    // After a leading minus the text was started anew above, so the sign is put back: - 5 gives
    // "-5.".
    if (lastInput_ == QLatin1String("NEG"))
        readout_.prepend(QLatin1Char('-'));
    lastInput_ = QStringLiteral("NUMS");
    error_ = false;
}

namespace {
// The count is a 16-bit number: it stops rising at its top instead of overflowing.
void countUp(qint16& count) {
    if (count < std::numeric_limits<qint16>::max())
        ++count;
}
}  // namespace

Calculator::Outcome Calculator::operation(const QString& op) {
    Outcome outcome = Outcome::None;
    readoutCopy_ = readout_;
    // Only a typed number counts as a new operand, so a second operator replaces the pending one:
    // 5 + X 3 = gives 15.
    if (lastInput_ == QLatin1String("NUMS"))
        countUp(operandCount_);
    const bool minus = op == QLatin1String("-");
    switch (operandCount_) {
    case 0:
        if (minus && lastInput_ != QLatin1String("NEG")) {
            readout_.prepend(QLatin1Char('-'));
            lastInput_ = QStringLiteral("NEG");
        }
        break;
    case 1:
        first_ = Operand{false, readout_, 0.0};
        // A minus right after another operator is the sign of the next number: 5 X - 3 = gives
        // -15. After "=" it subtracts instead: 5 + 3 = - 2 = gives 6.
        if (minus && lastInput_ != QLatin1String("NUMS") && pendingOperator_ != QLatin1String("=")) {
            readout_ = QStringLiteral("-");
            lastInput_ = QStringLiteral("NEG");
        }
        break;
    case 2: {
        second_ = Operand{false, readoutCopy_, 0.0};
        const double a = first_.toDouble();
        const double b = second_.toDouble();
        bool computed = true;
        double result = a;
        if (pendingOperator_ == QLatin1String("+")) {
            result = a + b;
        } else if (pendingOperator_ == QLatin1String("-")) {
            result = a - b;
        } else if (pendingOperator_ == QLatin1String("X")) {
            result = a * b;
        } else if (pendingOperator_ == QLatin1String("/")) {
            // The first operand returns to the read-out and the calculation can go on; only the
            // outcome tells the window.
            if (b == 0.0) {
                outcome = Outcome::DivisionByZero;
                computed = false;
            } else {
                result = a / b;
            }
        } else if (pendingOperator_ == QLatin1String("=")) {
            // A number typed after "=" replaces the old result: 5 + 3 = 7 + shows 7.
            result = b;
        } else if (pendingOperator_ == QLatin1String("%")) {
            // percent() has already divided the read-out by 100 and replaced the earlier operator,
            // so 200 + 10 % = gives 20.
            result = a * b;
        } else {
            computed = false;
        }
        // This comes before showResult, because an overflow there resets the count to 0 and that
        // must stand.
        operandCount_ = 1;
        if (computed)
            showResult(result);
        else
            readout_ = first_.display();
        break;
    }
    default:
        // Only after a "%": nothing is computed until "C".
        break;
    }
    // While a sign waits for its digits the pending operator is kept, so the X in 5 X - 3
    // survives.
    if (lastInput_ != QLatin1String("NEG")) {
        lastInput_ = QStringLiteral("OPS");
        pendingOperator_ = op;
    }
    return outcome;
}

void Calculator::percent() {
    const double value = calculatorTextValue(readout_) / 100.0;
    lastInput_ = QStringLiteral("OPS");
    pendingOperator_ = QStringLiteral("%");
    // The operand is counted here, because lastInput_ is now OPS and operation() will not count
    // it.
    countUp(operandCount_);
    if (!std::isfinite(value)) {
        showResult(value);
        return;
    }
    readout_ = calculatorNumberText(value);
}

void Calculator::showResult(double value) {
    if (std::isfinite(value)) {
        first_ = Operand{true, QString(), value};
        readout_ = first_.display();
        return;
    }
    // Beyond the range: forget everything, show the error until "C" or the next number.
    clearAll();
    // clearAll writes "0." and clears error_, so both are set after it.
    readout_ = errorText();
    error_ = true;
}

Calculator::Outcome Calculator::press(const QString& key) {
    if (key == QLatin1String("C")) {
        clearAll();
        return Outcome::None;
    }
    if (key == QLatin1String("CE")) {
        clearEntry();
        return Outcome::None;
    }
    if (key == QLatin1String(".")) {
        decimal();
        return Outcome::None;
    }
    if (key.size() == 1 && key.at(0).isDigit() && key.at(0).unicode() < 128) {
        digit(key.at(0));
        return Outcome::None;
    }
    const bool isOperator = key == QLatin1String("/") || key == QLatin1String("+") ||
                            key == QLatin1String("X") || key == QLatin1String("-") ||
                            key == QLatin1String("=");
    if (!isOperator && key != QLatin1String("%"))
        return Outcome::None;
    // While the error shows, only a new number, "CE" or "C" go on.
    if (error_)
        return Outcome::None;
    if (key == QLatin1String("%")) {
        percent();
        return Outcome::None;
    }
    return operation(key);
}
