/*
 * Reports failures in a message box, at once or through a queued call, and runs loading steps so
 * that one failing step does not stop the next. Each LoadSteps call returns the object itself, so
 * steps can be chained. Only NumberedError is held back; another exception leaves the chain
 * immediately.
 */
#include "app/AppErrors.h"

#include "app/CError.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"

#include <QDialog>
#include <utility>

void ShowAppError(const QString& description) {
    forms::msgBox(QStringLiteral("Error in application:") + description);
}

void ReportLoadFailure(QWidget* window, QString& pending, AfterLoadFailure after) {
    if (pending.isEmpty())
        return;
    const QString description = std::exchange(pending, QString());
    // With `window` as context, Qt drops the queued call if the window is destroyed first. The
    // text is captured by value, since `pending` is already empty.
    QMetaObject::invokeMethod(
        window,
        [window, description, after] {
            ShowAppError(description);
            if (after == AfterLoadFailure::Stay)
                return;
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                forms::closeWindow(window);
        },
        Qt::QueuedConnection);
}

LoadSteps& LoadSteps::operator()(const std::function<void()>& step) {
    try {
        step();
    } catch (const NumberedError& e) {
        if (!firstError_)
            firstError_ = e;
    }
    return *this;
}

void LoadSteps::logFailure() const {
    if (firstError_)
        modMain::gErrorLog().ErrorLog(QStringLiteral("Application Error"), CError::kError, *firstError_);
}

bool LoadSteps::reportFailure() const {
    if (!firstError_)
        return false;
    logFailure();
    ShowAppError(firstError_->description());
    return true;
}
