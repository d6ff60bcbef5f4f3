#pragma once
// Shared helpers of the test programs.
#include "app/modMain.h"
#include "platform/forms/MessageBox.h"

#include <QList>
#include <QWidget>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

class QLineEdit;
class QScrollBar;

namespace testing_support {

// Folder of the small fixture books built with the program (samples.mdb, system.mdw).
QString fixtureFolder();

// A temporary program folder holding fresh copies of the fixture books; it becomes the
// program folder (modMain::ProgramFolder, gDbName) for the life of the object.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString dbPath() const { return file("samples.mdb"); }

private:
    QTemporaryDir dir_;
};

// Deletes every window of the registry but `kept`: deleted, not closed, since closing the wizard
// of a set not yet enabled ends the program. A window deleted with another is skipped.
void deleteWindows(const QWidget* kept = nullptr);

// The immutable attribute of a file or folder, set or cleared: not even root may then write it.
// False when it cannot be (no capability, a file system without the attribute).
bool setImmutable(const QString& path, bool on);

// Makes a folder take no new files from this process while it lives, as a folder the user may not
// write does: its write permission taken away, or, for root (whom permissions do not stop), the
// immutable attribute. held() is false where neither works (root without the capability, a file
// system without the attribute); tests then skip.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    bool held() const { return held_; }
    void restore();

private:
    QString folder_;
    bool immutable_ = false;
    bool held_ = false;
};

// Records every message box and answers from a queue (default: Yes for questions, Ok otherwise).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    QList<forms::Message> messages;
    QList<forms::Answer> answers;  // taken from the front, one per message
    QStringList texts() const;
    QString last() const { return messages.isEmpty() ? QString() : messages.last().text; }

private:
    forms::MessageHandler previous_;
};

// Thrown by the end handler that tests install: the program would have ended here.
struct ProgramEnded : std::runtime_error {
    int code;
    explicit ProgramEnded(int c) : std::runtime_error("program ended"), code(c) {}
};

// Runs `action` on the next modal dialog that appears (polled), e.g. to fill and accept it.
void whenModal(std::function<void(QWidget*)> action, int timeoutMs = 5000);

// Runs `action` on the next modal window, which must be a T.
template <typename T>
void answerModal(std::function<void(T*)> action, int timeoutMs = 5000) {
    whenModal(
        [action](QWidget* w) {
            if (auto* window = qobject_cast<T*>(w))
                action(window);
            else
                ADD_FAILURE() << "unexpected modal window: " << (w ? w->metaObject()->className() : "none");
        },
        timeoutMs);
}

// Lets queued events and deferred deletions run, as the event loop would between user actions.
void letEventsRun();

// Types text into a widget one character at a time (works for Chinese text too).
void typeText(QWidget* widget, const QString& text);

// Clicks the upper or the lower arrow of a vertical scroll bar at the centre of where its style
// draws it, as the user does; clickPageArea the area above or below the handle.
enum class Arrow { Upper, Lower };
void clickArrow(QScrollBar* bar, Arrow arrow);
void clickPageArea(QScrollBar* bar, Arrow side);

// Steps the spinner `bar` beside its number box `box` every way a user can, from the middle of its
// range and from either end, and checks what the box shows: the upper arrow, and Up or PageUp on
// the bar (reached with Tab from the box) or in the box, count up by one and hold at the top; the
// lower arrow, Down and PageDown count down and hold at the bottom. The window is shown and made
// active.
void expectSpinnerSteps(QScrollBar* bar, QLineEdit* box);

// Whether a line edit shows the whole of its text, laid out as the line edit lays it out.
bool showsWholeText(const QLineEdit* box);

// Runs `read` on the books through the shared connection held now, or through one opened for it
// and released after.
template <typename F>
auto withBooks(F read) {
    const bool passing = modMain::gDatabase() == nullptr || !modMain::SharedDb().isOpen();
    if (passing)
        modMain::OpenDatabase();
    auto result = read(modMain::SharedDb());
    if (passing)
        modMain::ReleaseDatabase();
    return result;
}

}  // namespace testing_support
