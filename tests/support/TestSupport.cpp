/*
 * Puts temporary books under the program, answers its message boxes and modal dialogs, and drives
 * widgets with real key and mouse events. The classes change process-wide or file-system state in
 * the constructor (program folder and database name, a folder's writability, the message handler)
 * and undo it in the destructor, so their scope decides how long the change holds. A dialog's
 * exec() blocks the test, so whenModal must be armed before the dialog opens and acts from a timer
 * inside that loop. The scroll bar and line edit helpers ask the widget's style for its geometry
 * instead of assuming pixel positions.
 */
#include "tests/support/TestSupport.h"

#include "app/WindowRegistry.h"
#include "app/modMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <memory>
#include <stdexcept>

namespace testing_support {

// Three rounds, because handling one event may post another or schedule a deletion that the next
// round has to pick up.
void letEventsRun() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions alone, so objects given to deleteLater() would
        // outlive the call without this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString fixtureFolder() { return QStringLiteral(QV_FIXTURE_DIR); }

// The program's globals are set last: if a copy fails and the constructor throws, the destructor
// does not run, and nothing needs undoing but the folder, which dir_ removes itself.
TempProgramFolder::TempProgramFolder() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    for (const char* name : {"samples.mdb", "system.mdw"}) {
        const QString from = QDir(fixtureFolder()).filePath(name);
        const QString to = dir_.filePath(name);
        if (!QFile::copy(from, to))
            throw std::runtime_error(("cannot copy fixture " + from).toStdString());
        // The copy takes over the fixture's permissions, so one from a read-only source tree could
        // not be written without this.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    modMain::SetProgramFolder(dir_.path());
    modMain::gDbName = dbPath();
}

TempProgramFolder::~TempProgramFolder() {
    // The connection goes first, since dir_ deletes the files as soon as this body ends.
    modMain::ReleaseDatabase();
    modMain::SetProgramFolder(QString());
    modMain::gDbName.clear();
}

void deleteWindows(const QWidget* kept) {
    const QList<QWidget*> existing = WindowRegistry::AllExisting();
    // Deleting a window also deletes its children, which may be in the list too; their QPointers
    // then read null and are passed over instead of being deleted twice.
    for (const QPointer<QWidget>& w : QList<QPointer<QWidget>>(existing.begin(), existing.end()))
        if (w && w != kept)
            delete w.data();
}

bool setImmutable(const QString& path, bool on) {
    // Reading is enough for the attribute calls, and a folder could not be opened for writing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The present flags are read first and one bit changed, so the file's other attributes
    // survive.
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

namespace {

// The kernel counts the immutable attribute as well as the permission bits here, so one check
// serves both ways of blocking a folder.
bool canMakeFileIn(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

}  // namespace

UnwritableFolder::UnwritableFolder(const QString& folder) : folder_(folder) {
    if (::geteuid() == 0)
        immutable_ = setImmutable(folder_, true);
    else
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
    // Measured on the folder itself, not taken from the success of the calls above.
    held_ = !canMakeFileIn(folder_);
}

UnwritableFolder::~UnwritableFolder() { restore(); }

// May be called before the destructor, which then calls it again without harm. A user other than
// root gets the folder back with full owner rights, whatever its mode was before.
void UnwritableFolder::restore() {
    if (immutable_)
        setImmutable(folder_, false);
    else if (::geteuid() != 0)
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    immutable_ = false;
    held_ = false;
}

// The handler keeps a pointer to this object, so it must not outlive it. Recorders may be nested
// if the last one made is destroyed first.
MessageRecorder::MessageRecorder() {
    previous_ = forms::setMessageHandler([this](const forms::Message& m) {
        messages.append(m);
        // A queued answer is given whatever buttons the box offers; the defaults below apply once
        // the queue is empty.
        if (!answers.isEmpty())
            return answers.takeFirst();
        switch (m.buttons) {
        case forms::Buttons::YesNo:
        case forms::Buttons::YesNoCancel:
            return forms::Answer::Yes;
        default:
            return forms::Answer::Ok;
        }
    });
}

MessageRecorder::~MessageRecorder() { forms::setMessageHandler(previous_); }

QStringList MessageRecorder::texts() const {
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

// Returns at once; the timer ticks in whatever event loop runs next. Waiting is counted in ticks
// of 10 ms, so with 5000 it gives up at the 501st tick (5010 > 5000). It then ends silently,
// without running the action.
void whenModal(std::function<void(QWidget*)> action, int timeoutMs) {
    auto* timer = new QTimer;
    auto started = std::make_shared<qint64>(0);
    auto elapsed = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, elapsed, timeoutMs]() {
        *elapsed += 10;
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before the action, which may open a loop of its own where another tick would
            // run it again. The timer is inside its own signal, so its deletion is deferred.
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The character travels as the event's text with no real key code, which is why input without a
// key of its own works.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

namespace {
// Clicks the upper or the lower of two parts of a vertical scroll bar, found where its style draws them.
void clickUpperOrLower(QScrollBar* bar, QStyle::SubControl first, QStyle::SubControl second, Arrow which) {
    // The bar's own style option is protected; the parts' places need only these.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    const QStyle::SubControl controls[2] = {first, second};
    QRect rects[2];
    for (int i = 0; i < 2; ++i)
        rects[i] = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, controls[i], bar);
    // Position decides, not the part's name. With centres at y 8 and 92, upper is 0 and
    // Arrow::Lower picks index 1.
    const int upper = rects[0].center().y() <= rects[1].center().y() ? 0 : 1;
    const int index = which == Arrow::Upper ? upper : 1 - upper;
    const QRect& rect = rects[index];
    ASSERT_FALSE(rect.isEmpty()) << "part not drawn on " << bar->objectName().toStdString();
    // The style must also find the same part at that point, or the click would land on something
    // else.
    ASSERT_EQ(bar->style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, rect.center(), bar), controls[index]);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, rect.center());
}
}  // namespace

void clickArrow(QScrollBar* bar, Arrow arrow) {
    clickUpperOrLower(bar, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine, arrow);
}

// The area may be empty when the handle stands at that end; the helper then fails the test and
// clicks nothing.
void clickPageArea(QScrollBar* bar, Arrow side) {
    clickUpperOrLower(bar, QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarAddPage, side);
}

void expectSpinnerSteps(QScrollBar* bar, QLineEdit* box) {
    QWidget* window = bar->window();
    window->show();
    window->activateWindow();
    // Keyboard focus, on which the steps below depend, needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << bar->objectName().toStdString();
    enum class Way { Arrows, KeysOnTheBar, KeysInTheBox };
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::Arrows, "arrows"}, {Way::KeysOnTheBar, "keys on the bar"}, {Way::KeysInTheBox, "keys in the box"}};
    // The range must span at least 2, so that one step either way from the middle stays inside it.
    // For 1 to 12 the middle is 6, and the steps expect 7 and 5.
    const int low = bar->minimum(), high = bar->maximum(), middle = (low + high) / 2;
    const struct {
        bool up;
        Qt::Key key;
        int from;
        int shown;
    } steps[] = {
        {true, Qt::Key_Up, middle, middle + 1},     {false, Qt::Key_Down, middle, middle - 1},
        {true, Qt::Key_PageUp, middle, middle + 1}, {false, Qt::Key_PageDown, middle, middle - 1},
        {true, Qt::Key_Up, high, high},             {false, Qt::Key_Down, low, low},
    };
    for (const auto& way : ways) {
        for (const auto& step : steps) {
            SCOPED_TRACE(::testing::Message() << bar->objectName().toStdString() << ", " << way.name << ", from "
                                              << step.from << (step.up ? " up" : " down") << " (key " << step.key << ")");
            // An unchanged value sends no signal from the bar, so the box is set by hand as well
            // and both start from the same number.
            bar->setValue(step.from);
            box->setText(QString::number(step.from));
            box->setFocus(Qt::MouseFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), box);
            switch (way.way) {
            case Way::Arrows:
                clickArrow(bar, step.up ? Arrow::Upper : Arrow::Lower);
                break;
            case Way::KeysOnTheBar:
                // The bar has to follow the box in the tab order and accept focus.
                QTest::keyClick(box, Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), bar);
                QTest::keyClick(bar, step.key);
                break;
            case Way::KeysInTheBox:
                QTest::keyClick(box, step.key);
                break;
            }
            EXPECT_EQ(box->text(), QString::number(step.shown));
            EXPECT_EQ(bar->value(), step.shown);
        }
    }
}

// With a text area 100 pixels wide, a text of 95 just fits (96 <= 96) and one of 96 does not.
bool showsWholeText(const QLineEdit* box) {
    // The line edit's own style option is protected; its text area needs only these.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    // A box without a frame gives its text the width that the frame would take.
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect area = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box) - box->textMargins();
    // Two pixels either side of the text, and one for the cursor after it.
    return box->fontMetrics().horizontalAdvance(box->text()) + 1 <= area.width() - 2 * 2;
}

}  // namespace testing_support
