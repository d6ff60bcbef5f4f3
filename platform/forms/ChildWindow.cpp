#include "platform/forms/ChildWindow.h"

#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace forms {

namespace {

// The room the frame's area offers; none while the frame is hidden, as its layout has not run.
QSize roomFor(const QMdiSubWindow* sub) {
    const QMdiArea* area = sub->mdiArea();
    return area && area->isVisible() ? area->viewport()->size() : QSize();
}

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

}  // namespace forms
