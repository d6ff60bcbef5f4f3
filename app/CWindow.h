#pragma once
// Cut, copy and paste between the focused text control and the system clipboard.
// Failures raise NumberedError with the numbers below.
#include "platform/engine/NumberedError.h"

#include <QString>
#include <memory>

class QWidget;

class CWindow {
public:
    static constexpr qint64 kClearError = kObjectErrorBase + 514;  // 0x80040202
    static constexpr qint64 kCopyError = kObjectErrorBase + 515;   // 0x80040203
    static constexpr qint64 kPasteError = kObjectErrorBase + 516;  // 0x80040204

    // Where the text goes. The default is the system clipboard; tests put in one that fails.
    class Clipboard {
    public:
        virtual ~Clipboard() = default;
        virtual bool clear() = 0;
        virtual bool setText(const QString& text) = 0;
        // The plain text held (empty when it holds none); false when it cannot be read.
        virtual bool text(QString& out) = 0;
    };

    CWindow();
    // Uses `clipboard`, which must outlive this object.
    explicit CWindow(Clipboard& clipboard);
    ~CWindow();

    // Each acts on the control that has the input focus and its selected text.
    void EditCopy();
    void EditCut();
    void EditPaste();

private:
    std::unique_ptr<Clipboard> own_;
    Clipboard* clipboard_;
};
