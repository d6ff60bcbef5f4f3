// Cut, copy and paste between the focused control and the clipboard, and their errors.
#include "app/CWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A clipboard kept in memory whose three operations can each be made to fail. A failing call
// returns false before it touches `held` or `out`, so the earlier content stays.
class FailingClipboard : public CWindow::Clipboard {
public:
    bool failClear = false, failSet = false, failRead = false;
    QString held;
    bool clear() override {
        if (failClear)
            return false;
        held.clear();
        return true;
    }
    bool setText(const QString& text) override {
        if (failSet)
            return false;
        held = text;
        return true;
    }
    bool text(QString& out) override {
        if (failRead)
            return false;
        out = held;
        return true;
    }
};

class CWindowTest : public ::testing::Test {
protected:
    // Builds a window with one control of each kind the tests put the focus on. The controls are
    // children of `window`, which deletes them, so the pointers in the fixture own nothing.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        combo = new QComboBox(&window);
        // Only an editable combo box has a lineEdit(), which the paste test needs for its
        // selection.
        combo->setEditable(true);
        notes = new QPlainTextEdit(&window);
        button = new QPushButton(QStringLiteral("按钮"), &window);
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                           static_cast<QWidget*>(combo), static_cast<QWidget*>(notes),
                           static_cast<QWidget*>(button)})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        // Keyboard focus is given only within an active window; without this wait focusWidget()
        // could still be null in focus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The system clipboard is shared by the tests, so text left by an earlier one is removed
        // first.
        QApplication::clipboard()->clear();
    }
    // The tests act on whichever control has the focus, so a focus that did not arrive is reported
    // here. The ASSERT leaves only this helper, not the test that called it.
    void focus(QWidget* w) {
        w->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QComboBox* combo = nullptr;
    QPlainTextEdit* notes = nullptr;
    QPushButton* button = nullptr;
};

}  // namespace

TEST_F(CWindowTest, CopyWithNothingSelectedPutsEmptyText) {
    // Old text is put there first, so that an empty clipboard at the end shows that the copy
    // replaced it.
    QApplication::clipboard()->setText(QStringLiteral("旧内容"));
    first->setText(QStringLiteral("北京"));
    focus(first);
    first->deselect();
    CWindow().EditCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    EXPECT_EQ(first->text(), QStringLiteral("北京"));
}

TEST_F(CWindowTest, CutThenPasteMovesTheSelectedText) {
    first->setText(QStringLiteral("北京市海淀区"));
    focus(first);
    // Four characters from index 2: of the six, 市海淀区 is cut and 北京 stays.
    first->setSelection(2, 4);
    CWindow().EditCut();
    EXPECT_EQ(first->text(), QStringLiteral("北京"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("市海淀区"));

    // Into the text part of a combo box, replacing its selection.
    combo->setEditText(QStringLiteral("X-Y"));
    focus(combo);
    // Selects the "-" of "X-Y"; the paste puts the text cut above in its place, between X and Y.
    combo->lineEdit()->setSelection(1, 1);
    CWindow().EditPaste();
    EXPECT_EQ(combo->currentText(), QStringLiteral("X市海淀区Y"));

    // And from a several-line box: line ends come through as such.
    notes->setPlainText(QStringLiteral("一\n二"));
    focus(notes);
    // Qt's text cursor separates the lines of a selection with U+2029, so the plain line feed
    // expected below is not what a raw selectedText() would give.
    notes->selectAll();
    CWindow().EditCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("一\n二"));
}

TEST_F(CWindowTest, PasteWithoutTextRemovesTheSelection) {
    // Two ways for the clipboard to hold no text: nothing at all, and a picture only. Both must
    // act as a paste of empty text and raise no error.
    const std::function<void()> fills[] = {
        [] { QApplication::clipboard()->clear(); },
        [] {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QApplication::clipboard()->setImage(picture);
        },
    };
    for (const auto& fill : fills) {
        fill();
        second->setText(QStringLiteral("电话号码"));
        focus(second);
        // Selects 号码, the last two of the four characters; 电话 is what remains.
        second->setSelection(2, 2);
        CWindow().EditPaste();
        EXPECT_EQ(second->text(), QStringLiteral("电话"));
    }
}

// Each row makes one step fail and names the error expected: 0x80040202 when clearing fails,
// 0x80040203 when the text cannot be put there, 0x80040204 when it cannot be pasted. The source
// names the operation that was called, so the same number comes from EditCopy in some rows and
// from EditCut in others.
TEST_F(CWindowTest, FailuresRaiseTheirNumbers) {
    struct Case {
        const char* name;
        std::function<void(FailingClipboard&)> setUp;
        bool onButton;  // focus on a control that holds no text
        std::function<void(CWindow&)> run;
        qint64 number;
        const char* source;
        const char* description;
    };
    const char* clearText = "不能清空剪贴板。";
    const char* setText = "不能把当前控件中的文本放到剪贴板上。";
    const char* pasteText = "不能把剪贴板上的文本放到当前控件中。";
    const Case cases[] = {
        {"copy, clear fails", [](FailingClipboard& c) { c.failClear = true; }, false,
         [](CWindow& w) { w.EditCopy(); }, 0x80040202LL, "CWindow::EditCopy", clearText},
        {"copy, set fails", [](FailingClipboard& c) { c.failSet = true; }, false,
         [](CWindow& w) { w.EditCopy(); }, 0x80040203LL, "CWindow::EditCopy", setText},
        {"copy from a button", [](FailingClipboard&) {}, true, [](CWindow& w) { w.EditCopy(); },
         0x80040203LL, "CWindow::EditCopy", setText},
        {"cut, clear fails", [](FailingClipboard& c) { c.failClear = true; }, false,
         [](CWindow& w) { w.EditCut(); }, 0x80040202LL, "CWindow::EditCut", clearText},
        {"cut from a button", [](FailingClipboard&) {}, true, [](CWindow& w) { w.EditCut(); },
         0x80040203LL, "CWindow::EditCut", setText},
        {"paste, read fails", [](FailingClipboard& c) { c.failRead = true; }, false,
         [](CWindow& w) { w.EditPaste(); }, 0x80040204LL, "CWindow::EditPaste", pasteText},
        {"paste into a button", [](FailingClipboard&) {}, true, [](CWindow& w) { w.EditPaste(); },
         0x80040204LL, "CWindow::EditPaste", pasteText},
    };
    for (const Case& c : cases) {
        // A new clipboard for each row, so no failure switch carries over. It is declared before
        // the helper and so outlives it.
        FailingClipboard clipboard;
        c.setUp(clipboard);
        first->setText(QStringLiteral("abc"));
        focus(c.onButton ? static_cast<QWidget*>(button) : static_cast<QWidget*>(first));
        // Text is selected in `first` even when the button has the focus, so the button rows fail
        // because of the focused control and not for want of a selection.
        first->selectAll();
        CWindow helper(clipboard);
        try {
            c.run(helper);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), c.number) << c.name;
            EXPECT_EQ(e.source(), QString::fromLatin1(c.source)) << c.name;
            EXPECT_EQ(e.description(), QString::fromUtf8(c.description)) << c.name;
        }
    }
}

TEST_F(CWindowTest, FailedCopyDuringCutStillRemovesTheSelection) {
    // Clearing works and only putting the text fails, so the cut breaks off between its two
    // clipboard steps.
    FailingClipboard clipboard;
    clipboard.failSet = true;
    first->setText(QStringLiteral("地址栏"));
    focus(first);
    first->setSelection(0, 2);
    try {
        CWindow(clipboard).EditCut();
        ADD_FAILURE() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 0x80040203LL);
        EXPECT_EQ(e.source(), QStringLiteral("CWindow::EditCut"));
    }
    // Checked after the error was caught: 地址 is gone from the box although it never reached the
    // clipboard.
    EXPECT_EQ(first->text(), QStringLiteral("栏"));
}
