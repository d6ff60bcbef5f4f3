#include "app/AppErrors.h"

#include "platform/engine/NumberedError.h"
#include "platform/forms/MessageBox.h"

void ShowAppError(const QString& description) {
    forms::msgBox(QStringLiteral("Error in application:") + description);
}

LoadSteps& LoadSteps::operator()(const std::function<void()>& step) {
    try {
        step();
    } catch (const NumberedError& e) {
        failed_ = true;
        lastError_ = e.description();
    }
    return *this;
}

bool LoadSteps::reportFailure() const {
    if (failed_)
        ShowAppError(lastError_);
    return failed_;
}
