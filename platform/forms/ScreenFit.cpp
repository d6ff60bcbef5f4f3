/*
 * Shrinks and moves top-level windows so that they lie, frame included, within the usable area of
 * their screen. fitOnScreen() does this at once, with an estimated frame if the window has none
 * yet; a FitWhenFramed object can then repeat it with the real frame. Both go through fit(), which
 * leaves the arithmetic to fitInside().
 */
#include "platform/forms/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace forms {

namespace {

// Before the window system has framed the window both rectangles are equal and the margins are all
// 0, which framed() takes as "not framed yet".
QMargins frameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

bool framed(const QWidget* window) { return !frameOf(window).isNull(); }

// The frame the window system will most likely give: a title bar and a border.
QMargins reckonedFrame(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

QRect availableFor(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void fit(QWidget* window, bool centre) {
    const QRect available = availableFor(window);
    if (available.isEmpty())
        return;
    const QMargins frame = framed(window) ? frameOf(window) : reckonedFrame(window);
    // For a window, pos() and move() refer to the frame's corner but size() and resize() to the
    // inside, so the frame is added here and taken off again below. With side borders of 4, a
    // window 1200 wide on a 1000 wide area has an outer width of 1208, cut to 1000, leaving 992
    // inside.
    QRect outer(window->pos(), window->size().grownBy(frame));
    if (centre)
        outer.moveCenter(available.center());
    const QRect fitted = fitInside(outer, available);
    const QSize inner = fitted.size().shrunkBy(frame);
    if (inner != window->size()) {
        // A window of fixed size is made smaller too.
        window->setMinimumSize(window->minimumSize().boundedTo(inner));
        // The minimum has to come down first, as resize() does not go below it.
        window->resize(inner);
    }
    // One not yet placed is left to be placed (a dialog over its owner, kept on the screen).
    const bool placed = centre || window->isVisible() || window->testAttribute(Qt::WA_Moved);
    if (placed && fitted.topLeft() != window->pos())
        window->move(fitted.topLeft());
}

// Fits its window again once the window system has framed it.
class FitWhenFramed : public QObject {
public:
    // As a child of the window it is deleted along with it.
    explicit FitWhenFramed(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isVisible() || !framed(window))
            return false;
        // Removed first so that the moves and resizes made by fit() do not come back here.
        window->removeEventFilter(this);
        QPointer<QWidget> guard(window);
        // Queued so that the fit runs after the current event is done; the guard covers a window
        // deleted in between.
        QMetaObject::invokeMethod(
            window,
            [guard] {
                if (guard && !guard->isMaximized() && !guard->isFullScreen())
                    fit(guard, false);
            },
            Qt::QueuedConnection);
        deleteLater();
        return false;
    }
};

}  // namespace

// The size is cut first, so the upper clamp limit cannot fall below the lower. The + 1 is there
// because QRect::right() is left + width - 1: in an area from 0 to 999, a 300 wide window at 850
// moves to 999 - 300 + 1 = 700.
QRect fitInside(const QRect& outer, const QRect& available) {
    QRect r(outer.topLeft(), outer.size().boundedTo(available.size()));
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
    return r;
}

void fitOnScreen(QWidget* window, bool centre) {
    if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen())
        return;
    if (!framed(window) && !(window->windowFlags() & Qt::FramelessWindowHint) &&
        !window->findChild<FitWhenFramed*>(QString(), Qt::FindDirectChildrenOnly))
        new FitWhenFramed(window);
    fit(window, centre);
}

}  // namespace forms
