#include "platform/forms/ChildWindow.h"

#include <QEvent>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QVariant>
#include <algorithm>

namespace forms {

namespace {

// The room the frame's area offers; none while the frame is hidden, as its layout has not run.
QSize roomFor(const QMdiSubWindow* sub) {
    const QMdiArea* area = sub->mdiArea();
    return area && area->isVisible() ? area->viewport()->size() : QSize();
}

// Where the designed size is kept on the child window's frame.
const char* const kDesignedSize = "qvDesignedSize";

// Where the size the user last gave a child window by its border is kept.
const char* const kUserSize = "qvUserSize";

// Keeps the size the user gives a child window through its frame (dragging the border, or the
// window menu's size command with the keys), and gives it back when the child leaves the
// maximised state; a child the user never sized takes its designed size. What the area itself
// does to a child (showing one maximised at once as a bare title bar, keeping maximised ones in
// step with its own size) is no size the user gave.
class NormalSizeKeeper : public QObject {
public:
    explicit NormalSizeKeeper(QMdiSubWindow* sub) : QObject(sub), sub_(sub) {
        sub->installEventFilter(this);
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            if (!(before & Qt::WindowMaximized) || (now & (Qt::WindowMaximized | Qt::WindowMinimized)))
                return;
            const QSize own = sub_->property(kUserSize).toSize();
            sub_->resize(own.isValid() ? own : designedSize(sub_));
            placeChildWindow(sub_, sub_->pos());
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: pressed_ = true; break;
        case QEvent::MouseButtonRelease: pressed_ = false; break;
        case QEvent::Resize:
            if ((pressed_ || QWidget::keyboardGrabber() == sub_) &&
                !(sub_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
                sub_->setProperty(kUserSize, sub_->size());
            break;
        default: break;
        }
        return false;
    }

private:
    QMdiSubWindow* sub_;
    bool pressed_ = false;  // a mouse button held on the frame
};

}  // namespace

void fitChildWindow(QMdiSubWindow* sub, const QSize& outer, const QSize& inner) {
    if (!sub)
        return;
    const bool maximised = sub->isMaximized();
    if (maximised)
        sub->showNormal();
    QSize size = outer.isValid() ? outer : QSize(0, 0);
    if (QWidget* child = sub->widget(); child && inner.isValid()) {
        // The title bar and borders, whatever size the child window has now (in a hidden frame
        // it may be smaller than its contents).
        const QMargins border = sub->contentsMargins();
        const QSize contents = inner.expandedTo(child->minimumSize());
        size = size.expandedTo(contents + QSize(border.left() + border.right(), border.top() + border.bottom()));
    }
    sub->resize(size);
    sub->setProperty(kDesignedSize, sub->size());
    placeChildWindow(sub, sub->pos());
    if (maximised)
        sub->showMaximized();
}

void placeChildWindow(QMdiSubWindow* sub, const QPoint& at) {
    if (!sub)
        return;
    QPoint place(std::max(0, at.x()), std::max(0, at.y()));
    if (const QSize room = roomFor(sub); !room.isEmpty())
        place = QPoint(std::min(place.x(), std::max(0, room.width() - sub->width())),
                       std::min(place.y(), std::max(0, room.height() - sub->height())));
    sub->move(place);
}

void keepDesignedSize(QMdiSubWindow* sub) {
    // The area sizes a child from its layout; one without a layout would keep a bare title bar,
    // and one not sized yet (in a hidden frame) a widget's default.
    const QWidget* child = sub ? sub->widget() : nullptr;
    if (child && child->sizeHint().isValid() && sub->testAttribute(Qt::WA_Resized) && !sub->isMaximized() &&
        !sub->property(kDesignedSize).isValid())
        sub->setProperty(kDesignedSize, sub->size());
}

QSize designedSize(const QMdiSubWindow* sub) {
    if (!sub)
        return {};
    if (const QSize kept = sub->property(kDesignedSize).toSize(); kept.isValid())
        return kept;
    // A child laid out asks for its size; one that is not, and gave none, gets two thirds of
    // the area rather than a bare title bar.
    const QWidget* child = sub->widget();
    if ((child && child->sizeHint().isValid()) || !sub->mdiArea())
        return sub->sizeHint().expandedTo(sub->minimumSizeHint());
    return (sub->mdiArea()->viewport()->size() * 2 / 3).expandedTo(sub->minimumSizeHint());
}

void restoreToDesignedSize(QMdiSubWindow* sub) {
    if (sub)
        new NormalSizeKeeper(sub);
}

void cascadeChildWindows(QMdiArea* area) {
    if (!area)
        return;
    // Activation order ends with the active child, which so comes last and on top.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::ActivationHistoryOrder))
        if (!sub->isHidden() && !sub->isMinimized())
            windows.append(sub);
    if (windows.isEmpty())
        return;
    QMdiSubWindow* active = area->activeSubWindow();
    const QSize room = area->viewport()->size();
    QPoint at(0, 0);
    for (QMdiSubWindow* sub : windows) {
        if (sub->isMaximized())
            sub->showNormal();
        // From now on the child's size is the one 层叠 gives it, also when it is restored.
        sub->setProperty(kUserSize, QVariant());
        sub->resize(designedSize(sub));
        const int step = std::max(1, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
        if (at != QPoint(0, 0) && (at.x() + sub->width() > room.width() || at.y() + sub->height() > room.height()))
            at = QPoint(0, 0);
        placeChildWindow(sub, at);
        sub->raise();
        at += QPoint(step, step);
    }
    if (active)
        area->setActiveSubWindow(active);
}

}  // namespace forms
