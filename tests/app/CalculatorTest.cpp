// The pocket calculator: its key sequences, and the window's wiring of buttons and keys.
#include "app/Calculator.h"
#include "app/frmCalculator.h"
#include "tests/support/TestSupport.h"

#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// One row of the table below. The texts are bare pointers, so whatever they point to must outlive
// the table.
struct KeyCase {
    const char* keys;     // captions separated by blanks
    const char* readout;  // what the read-out shows at the end
    int operandCount;     // -1: not checked
    bool divisionByZero;  // some key reported it
};

// Splitting on an empty separator yields the single characters with empty parts at the ends, which
// are skipped: nines(3) gives "9 9 9", three key presses.
QString nines(int n) { return QString(n, QLatin1Char('9')).split(QString(), Qt::SkipEmptyParts).join(' '); }

}  // namespace

TEST(CalculatorTest, KeySequences) {
    // 200 nines make nearly 1e200, which a double still holds; the product of two such numbers,
    // near 1e400, is beyond its limit of about 1.8e308.
    const QString big = nines(200);
    // Kept in named variables because the table stores only their constData() pointers.
    const QByteArray overflow = ("C " + big + " X " + big + " =").toUtf8();
    const QByteArray afterOverflow = ("C " + big + " X " + big + " = + 2 + 3 =").toUtf8();
    const QByteArray overflowThenC = ("C " + big + " X " + big + " = C").toUtf8();
    const QByteArray overflowOperatorIgnored = ("C " + big + " X " + big + " = + X %").toUtf8();
    // Read-outs are compared as text, so the final point counts: "- 4" shows "-4." while the sum
    // in "2 + 3 +" shows "5". The percent key followed by "=" does not add: "5 + 1 0 % =" gives
    // 0.5, which is 5 times 10 / 100.
    const KeyCase cases[] = {
        {"1 2 + 3 =", "15", 1, false},
        {"7 . 5 X 2 =", "15", 1, false},
        {"9 / 0 =", "9.", 1, true},
        {"5 + - 3 =", "2", 1, false},
        {"-", "-0.", 0, false},
        {"- 4", "-4.", 0, false},
        {"5 + 3 CE 4 =", "9", 1, false},
        {"5 + 3 C", "0.", 0, false},
        {"5 + 3 C 4 + 1 =", "5", 1, false},  // C forgets both operands
        {"5 + 3 % % =", "0.0003", 3, false},
        {"5 + % 3 =", "3.", 3, false},
        {"5 + 1 0 % =", "0.5", 1, false},
        {"2 + 3 +", "5", 1, false},
        {"2 + 3 + 4 =", "9", 1, false},
        {"1 . 2 . 3", "1.23", -1, false},
        {". 5", "0.5", -1, false},
        {"- . 5", "-0.5", -1, false},
        {"1 / 4 =", "0.25", 1, false},
        {"8 - 3 =", "5", 1, false},
        // A lone "-" taken as an operand counts as 0.
        {"5 + - = 3 =", "-3", 1, false},
        {"5 + - % =", "0", 1, false},
        // Beyond the floating-point range: the error text until C or the next number.
        {overflow.constData(), "错误", -1, false},
        {overflowOperatorIgnored.constData(), "错误", -1, false},
        {afterOverflow.constData(), "5", 1, false},
        {overflowThenC.constData(), "0.", 0, false},
    };
    for (const KeyCase& c : cases) {
        Calculator calc;
        bool divided = false;
        // `|=` still presses every key after a division by zero was reported; a short-circuiting
        // || would skip the rest of the sequence.
        for (const QString& key : QString::fromUtf8(c.keys).split(' ', Qt::SkipEmptyParts))
            divided |= calc.press(key) == Calculator::Outcome::DivisionByZero;
        // The overflow rows are hundreds of characters long, so only the first 40 name the row in
        // a failure.
        const std::string label = QString::fromUtf8(c.keys).left(40).toStdString();
        EXPECT_EQ(calc.readout(), QString::fromUtf8(c.readout)) << label;
        if (c.operandCount >= 0) {
            EXPECT_EQ(calc.operandCount(), c.operandCount) << label;
        }
        EXPECT_EQ(divided, c.divisionByZero) << label;
    }
}

TEST(CalculatorTest, WindowButtonsKeysAndDivisionMessage) {
    // Records the message boxes the window raises, so that the division by zero can be checked
    // below.
    MessageRecorder recorder;
    frmCalculator w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvane计算器"));
    EXPECT_EQ(w.readout(), "0.");

    // Clicks go through the buttons found by caption, so this covers the wiring as well as the sum
    // 12 + 3.
    for (const char* caption : {"1", "2", "+", "3", "="})
        QTest::mouseClick(w.button(QString::fromUtf8(caption)), Qt::LeftButton);
    EXPECT_EQ(w.readout(), "15");

    // Keyboard: main and keypad digits, the keypad operators, "=" and Enter.
    QTest::mouseClick(w.button("C"), Qt::LeftButton);
    QTest::keyClick(&w, Qt::Key_6);
    QTest::keyClick(&w, Qt::Key_Asterisk, Qt::KeypadModifier);
    QTest::keyClick(&w, Qt::Key_7, Qt::KeypadModifier);
    QTest::keyClick(&w, Qt::Key_Equal);
    EXPECT_EQ(w.readout(), "42");
    // Goes on from the 42 on display, without C: the result serves as the first operand, and 42 -
    // 2 gives 40. The key is sent to a button to show that the window takes it even when a button
    // would receive it.
    QTest::keyClick(w.button("7"), Qt::Key_Minus, Qt::KeypadModifier);  // seen before the button
    QTest::keyClick(&w, Qt::Key_2);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.readout(), "40");

    QTest::mouseClick(w.button("C"), Qt::LeftButton);
    for (const char* caption : {"9", "/", "0", "="})
        QTest::mouseClick(w.button(QString::fromUtf8(caption)), Qt::LeftButton);
    // An ASSERT, since the lines below read the first message and the list might be empty.
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("除数不能为零"));
    EXPECT_EQ(recorder.messages[0].title, QStringLiteral("计算器"));
    EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Warning);
    // The failed division leaves the 9 on display, as in the "9 / 0 =" row above.
    EXPECT_EQ(w.readout(), "9.");
}

TEST(CalculatorTest, ShiftLeavesDigitsAndTheEqualsKeyAsTheyAre) {
    MessageRecorder recorder;
    frmCalculator w;
    // Shift with the "=" key comes as "+" on a US layout; the keypad "+" stays the operator.
    const auto shiftedEquals = [&w] {
        // Shift without KeypadModifier is what sets this "+" apart from the keypad one sent below;
        // the text is given outright so that it is "+" on any layout.
        QTest::sendKeyEvent(QTest::Press, &w, Qt::Key_Plus, QStringLiteral("+"), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Release, &w, Qt::Key_Plus, QStringLiteral("+"), Qt::ShiftModifier);
    };
    QTest::keyClick(&w, Qt::Key_5);
    QTest::keyClick(&w, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&w, Qt::Key_3);
    shiftedEquals();
    EXPECT_EQ(w.readout(), "8");

    QTest::mouseClick(w.button("C"), Qt::LeftButton);
    // Types 12 + 4 = with Shift held for the digits and for "=", once on a button and once on the
    // keypad; 16 shows that no digit was lost.
    QTest::keyClick(&w, Qt::Key_1, Qt::ShiftModifier);
    QTest::keyClick(w.button("7"), Qt::Key_2, Qt::ShiftModifier);  // seen before the button
    QTest::keyClick(&w, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&w, Qt::Key_4, Qt::ShiftModifier | Qt::KeypadModifier);
    QTest::keyClick(&w, Qt::Key_Equal, Qt::ShiftModifier);
    EXPECT_EQ(w.readout(), "16");
    EXPECT_TRUE(recorder.messages.isEmpty());
}
