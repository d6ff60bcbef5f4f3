#pragma once
// How windows report failures: "Error in application:" and the description, and the loading
// rule that tries every step and reports the first failure.
#include "platform/engine/NumberedError.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Shows "Error in application:" followed by the description (OK button, no icon).
void ShowAppError(const QString& description);
// What a window whose loading failed does once the failure is shown.
enum class AfterLoadFailure {
    Close,  // a dialog is rejected, a child window closes with its frame
    Stay,   // it stays open, showing none of what could not be read
};
// A window whose loading failed: once the event loop runs, shows the failure, then closes the
// window or leaves it open as `after` says. Does nothing when `pending` is empty; empties it, so
// the failure shows once.
void ReportLoadFailure(QWidget* window, QString& pending, AfterLoadFailure after = AfterLoadFailure::Close);

// The steps of a window's loading: each runs even when one before it failed. A later step
// mostly fails only because an earlier one did (no connection, so no record set), so the first
// failure is the one that says what went wrong.
class LoadSteps {
public:
    // Runs the step; a NumberedError it raises is remembered, not passed on.
    LoadSteps& operator()(const std::function<void()>& step);
    bool failed() const { return firstError_.has_value(); }
    // The description of the first failure; empty when none failed.
    QString firstError() const { return firstError_ ? firstError_->description() : QString(); }
    // Writes the first failure, if any, to the event log as "Application Error".
    void logFailure() const;
    // Logs and shows the first failure, if any; true when one was shown.
    bool reportFailure() const;

private:
    std::optional<NumberedError> firstError_;
};
