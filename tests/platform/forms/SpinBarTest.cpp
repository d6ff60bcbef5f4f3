// The spinner bar counts the way its arrows, the wheel and the keys point.
#include "platform/forms/SpinBar.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

enum class Input { UpperArrow, LowerArrow, AboveHandle, BelowHandle, WheelUp, WheelDown, Up, Down, PageUp, PageDown };

void give(forms::SpinBar* bar, Input input) {
    const auto wheel = [bar](int delta) {
        const QPointF at = QRectF(bar->rect()).center();
        QWheelEvent event(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &event);
    };
    switch (input) {
    case Input::UpperArrow: return clickArrow(bar, Arrow::Upper);
    case Input::LowerArrow: return clickArrow(bar, Arrow::Lower);
    case Input::AboveHandle: return clickPageArea(bar, Arrow::Upper);
    case Input::BelowHandle: return clickPageArea(bar, Arrow::Lower);
    case Input::WheelUp: return wheel(120);
    case Input::WheelDown: return wheel(-120);
    case Input::Up: return QTest::keyClick(bar, Qt::Key_Up);
    case Input::Down: return QTest::keyClick(bar, Qt::Key_Down);
    case Input::PageUp: return QTest::keyClick(bar, Qt::Key_PageUp);
    case Input::PageDown: return QTest::keyClick(bar, Qt::Key_PageDown);
    }
}

}  // namespace

TEST(SpinBar, UpCountsUpAndDownCountsDownAndTheEndsHold) {
    // Small as beside a number box, where only the arrows show, and tall, with a page area either
    // side of the handle.
    const struct {
        Input input;
        int from;
        int to;
    } cases[] = {
        {Input::UpperArrow, 5, 6},  {Input::LowerArrow, 5, 4},  {Input::UpperArrow, 12, 12},
        {Input::LowerArrow, 1, 1},  {Input::AboveHandle, 5, 6}, {Input::BelowHandle, 5, 4},
        {Input::WheelUp, 5, 6},     {Input::WheelDown, 5, 4},   {Input::WheelUp, 12, 12},
        {Input::Up, 5, 6},          {Input::Down, 5, 4},        {Input::Down, 1, 1},
        {Input::PageUp, 5, 6},      {Input::PageDown, 5, 4},    {Input::PageUp, 12, 12},
    };
    // Three lines a notch, as desktops scroll; a spinner still takes one step.
    const int lines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(3);
    for (const QSize size : {QSize(17, 22), QSize(17, 160)}) {
        forms::SpinBar bar(1, 12);
        bar.resize(size);
        QLineEdit box;
        bar.showValueIn(&box);
        bar.show();
        for (const auto& c : cases) {
            if (size.height() < 100 && (c.input == Input::AboveHandle || c.input == Input::BelowHandle))
                continue;
            bar.setValue(c.from);
            box.setText(QString::number(c.from));
            give(&bar, c.input);
            EXPECT_EQ(bar.value(), c.to) << int(c.input) << " from " << c.from << " on " << size.height();
            EXPECT_EQ(box.text(), QString::number(c.to)) << int(c.input) << " from " << c.from;
        }
    }
    QApplication::setWheelScrollLines(lines);
}

// A spinner is a control like any other: Tab stops on it, between its number box and the next
// control, and shows that it has the focus; Shift+Tab leads back.
TEST(SpinBar, TabStopsOnItAndTheFocusShows) {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* bar = new forms::SpinBar(1, 12, &window);
    auto* next = new QLineEdit(&window);
    box->setGeometry(0, 0, 40, 22);
    bar->setGeometry(40, 0, 17, 22);
    next->setGeometry(70, 0, 40, 22);
    bar->showValueIn(box);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = bar->grab().toImage();
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bar);
    EXPECT_NE(bar->grab().toImage(), unfocused);
    QTest::keyClick(bar, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), bar);
    // A click on an arrow takes the focus too, so that the keys go on from there.
    next->setFocus(Qt::MouseFocusReason);
    clickArrow(bar, Arrow::Upper);
    EXPECT_EQ(QApplication::focusWidget(), bar);
}

// The keys in the number box step the spinner as on it; a disabled spinner stays.
TEST(SpinBar, TheKeysInItsBoxStepItUnlessItIsDisabled) {
    const struct {
        bool enabled;
        Qt::Key key;
        int to;
    } cases[] = {{true, Qt::Key_Up, 6},   {true, Qt::Key_Down, 4},  {true, Qt::Key_PageUp, 6},
                 {true, Qt::Key_PageDown, 4}, {false, Qt::Key_Up, 5}, {false, Qt::Key_PageDown, 5}};
    for (const auto& c : cases) {
        forms::SpinBar bar(1, 12);
        QLineEdit box;
        box.setReadOnly(true);
        bar.showValueIn(&box);
        bar.setValue(5);
        bar.setEnabled(c.enabled);
        QTest::keyClick(&box, c.key);
        EXPECT_EQ(bar.value(), c.to) << c.enabled << " " << c.key;
        EXPECT_EQ(box.text(), QString::number(c.to)) << c.enabled << " " << c.key;
    }
}
