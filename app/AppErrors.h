#pragma once
// How windows report failures: "Error in application:" and the description, and the loading
// rule that tries every step and reports the last failure.
#include <QString>
#include <functional>

// Shows "Error in application:" followed by the description (OK button, no icon).
void ShowAppError(const QString& description);

// The steps of a window's loading: each runs even when one before it failed.
class LoadSteps {
public:
    // Runs the step; a NumberedError it raises is remembered, not passed on.
    LoadSteps& operator()(const std::function<void()>& step);
    bool failed() const { return failed_; }
    // The description of the last failure.
    const QString& lastError() const { return lastError_; }
    // Shows the last failure, if any; true when one was shown.
    bool reportFailure() const;

private:
    bool failed_ = false;
    QString lastError_;
};
