/*
 * Moves text between the focused widget and a clipboard reached through a small replaceable
 * interface. Each public call looks up the focus afresh, reads the selection through selectedText
 * or changes it through replaceSelection, and turns a failed step into a numbered error. Copy and
 * cut empty the clipboard before they look at the control, so a control without selectable text
 * leaves it empty.
 */
#include "app/CWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <optional>

namespace {

class SystemClipboard : public CWindow::Clipboard {
public:
    bool clear() override {
        QClipboard* c = QGuiApplication::clipboard();
        if (!c)
            return false;
        c->clear();
        return true;
    }
    bool setText(const QString& text) override {
        QClipboard* c = QGuiApplication::clipboard();
        if (!c)
            return false;
        c->setText(text);
        return true;
    }
    bool text(QString& out) override {
        QClipboard* c = QGuiApplication::clipboard();
        if (!c)
            return false;
        out = c->text();  // empty when it holds a picture or nothing
        return true;
    }
};

// The focus may rest on a combo box instead of its inner edit, so both are resolved to one
// QLineEdit and callers treat them alike.
QLineEdit* lineEditOf(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();  // null for a combo box without a text part
    return nullptr;
}

// The focused control's selected text; nothing when the control has no text to select.
std::optional<QString> selectedText(QWidget* w) {
    // An empty string and no result differ: a text control with nothing selected gives an empty
    // string, which copies without error, while nullopt makes copy and cut fail.
    if (!w)
        return std::nullopt;
    if (QLineEdit* edit = lineEditOf(w)) {
        // A password box gives nothing away.
        if (edit->echoMode() != QLineEdit::Normal)
            return std::nullopt;
        return edit->selectedText();
    }
    // A text cursor separates paragraphs with U+2029; it becomes a line feed so that other
    // programs get ordinary line breaks.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (auto* rich = qobject_cast<QTextEdit*>(w))
        return rich->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return std::nullopt;
}

// Replaces the selected text (or inserts at the cursor); false when the control takes no text.
bool replaceSelection(QWidget* w, const QString& text) {
    if (!w)
        return false;
    if (QLineEdit* edit = lineEditOf(w)) {
        // Read-only blocks the user's typing, not these calls from code, so it is checked before
        // the insert.
        if (edit->isReadOnly())
            return false;
        // The insert first removes the selected text, so an empty text is a plain deletion;
        // EditCut relies on this.
        edit->insert(text);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        if (plain->isReadOnly())
            return false;
        plain->insertPlainText(text);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        if (rich->isReadOnly())
            return false;
        rich->insertPlainText(text);
        return true;
    }
    return false;
}

QWidget* focusedControl() { return QApplication::focusWidget(); }

}  // namespace

// own_ is declared before clipboard_, so it is already built when its pointer is taken.
CWindow::CWindow() : own_(std::make_unique<SystemClipboard>()), clipboard_(own_.get()) {}

// own_ stays null here, so the destructor leaves the caller's clipboard alone.
CWindow::CWindow(Clipboard& clipboard) : clipboard_(&clipboard) {}

CWindow::~CWindow() = default;

void CWindow::EditCopy() {
    const QString source = QStringLiteral("CWindow::EditCopy");
    if (!clipboard_->clear())
        throw NumberedError(kClearError, source, QStringLiteral("不能清空剪贴板。"));
    const std::optional<QString> text = selectedText(focusedControl());
    if (!text || !clipboard_->setText(*text))
        throw NumberedError(kCopyError, source,
                            QStringLiteral("不能把当前控件中的文本放到剪贴板上。"));
}

void CWindow::EditCut() {
    const QString source = QStringLiteral("CWindow::EditCut");
    if (!clipboard_->clear())
        throw NumberedError(kClearError, source, QStringLiteral("不能清空剪贴板。"));
    QWidget* control = focusedControl();
    const std::optional<QString> text = selectedText(control);
    // Both steps are attempted even when the first fails.
    const bool copied = text && clipboard_->setText(*text);
    // In a read-only control the text is copied but not removed, and the call still ends in
    // kCopyError.
    const bool removed = text && replaceSelection(control, QString());
    if (!copied || !removed)
        throw NumberedError(kCopyError, source,
                            QStringLiteral("不能把当前控件中的文本放到剪贴板上。"));
}

void CWindow::EditPaste() {
    QString text;
    if (!clipboard_->text(text) || !replaceSelection(focusedControl(), text))
        throw NumberedError(kPasteError, QStringLiteral("CWindow::EditPaste"),
                            QStringLiteral("不能把剪贴板上的文本放到当前控件中。"));
}
