/*
 * Checks msgBox at two levels. The first two tests let a message handler give the answers: first a
 * recorder with queued answers, then two handlers set one over the other. The last two answer a
 * real QMessageBox. As msgBox returns only with an answer, the code that inspects and answers the
 * box is handed to whenModal before the call, and leaves what it saw in locals that are checked
 * afterwards.
 */
#include "platform/forms/MessageBox.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

using forms::Answer;
using forms::Buttons;
using forms::Icon;

TEST(MessageBox, HandlerReceivesEveryMessageAndAnswers) {
    testing_support::MessageRecorder recorder;
    // Used up in order, one a call: No goes to the first box, Cancel to the second, and the third
    // call finds the queue empty.
    recorder.answers = {Answer::No, Answer::Cancel};
    EXPECT_EQ(forms::msgBox("保存吗？", Icon::Question, Buttons::YesNo), Answer::No);
    EXPECT_EQ(forms::msgBox("继续？", Icon::None, Buttons::OkCancel, "计算器"), Answer::Cancel);
    // With the queue empty the recorder answers Yes to questions, Ok otherwise.
    EXPECT_EQ(forms::msgBox("已到第一页！"), Answer::Ok);
    // Stops the test on a wrong count, since the checks below index into the list.
    ASSERT_EQ(recorder.messages.size(), 3);
    EXPECT_EQ(recorder.messages[0].text, "保存吗？");
    EXPECT_EQ(recorder.messages[0].icon, Icon::Question);
    EXPECT_EQ(recorder.messages[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(recorder.messages[0].title.isEmpty());
    EXPECT_EQ(recorder.messages[1].title, "计算器");
}

TEST(MessageBox, SetHandlerReturnsThePreviousOne) {
    int outerCalls = 0;
    // The handler refers to the local outerCalls, so it must not stay set after the test; the last
    // line puts back the one found here.
    auto original = forms::setMessageHandler([&](const forms::Message&) {
        ++outerCalls;
        return Answer::Yes;
    });
    auto outer = forms::setMessageHandler([](const forms::Message&) { return Answer::No; });
    EXPECT_EQ(forms::msgBox("x", Icon::None, Buttons::YesNo), Answer::No);
    // Here outer is the counting handler. The count of 1 below shows that the inner handler
    // answered by itself, without passing its call on.
    forms::setMessageHandler(outer);
    EXPECT_EQ(forms::msgBox("x", Icon::None, Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(outerCalls, 1);
    forms::setMessageHandler(original);
}

// The real box, answered by a timer: a pressed button, or the box closed without one.
TEST(MessageBox, RealBoxAnswersWithThePressedButtonOrItsCloseAnswer) {
    struct Case {
        Buttons buttons;
        QMessageBox::StandardButton press;  // NoButton: close the box
        Answer expected;
    };
    // In the first four cases the box is closed unanswered: that means Cancel wherever Cancel is
    // offered, No for YesNo, and Ok for a lone Ok.
    const Case cases[] = {
        {Buttons::Ok, QMessageBox::NoButton, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::NoButton, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::NoButton, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::NoButton, Answer::Cancel},
        {Buttons::OkCancel, QMessageBox::Ok, Answer::Ok},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNoCancel, QMessageBox::No, Answer::No},
    };
    for (const Case& c : cases) {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        testing_support::whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            format = box->textFormat();
            if (c.press == QMessageBox::NoButton)
                box->close();
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(forms::msgBox("共有2张打印第1张否?<b>", Icon::Information, c.buttons), c.expected)
            << "case " << (&c - cases);
        EXPECT_EQ(text, "共有2张打印第1张否?<b>");
        EXPECT_EQ(icon, QMessageBox::Information);
        // The text holds a bold tag, which AutoText could take for markup; PlainText shows it as
        // typed.
        EXPECT_EQ(format, Qt::PlainText);
        // Trimmed, so a title of blanks passes as well as an empty one.
        EXPECT_TRUE(title.trimmed().isEmpty());
    }
}

TEST(MessageBox, RealBoxShowsTheGivenTitleAndWarningIcon) {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    testing_support::whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(forms::msgBox("除数不能为零", Icon::Warning, Buttons::Ok, "计算器"), Answer::Ok);
    EXPECT_EQ(title, "计算器");
    EXPECT_EQ(icon, QMessageBox::Warning);
}
