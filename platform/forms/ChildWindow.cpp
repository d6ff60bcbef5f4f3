#include "platform/forms/ChildWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace forms {

void fitChildWindow(QMdiSubWindow* sub, const QSize& outer, const QSize& inner) {
    if (!sub)
        return;
    const bool maximised = sub->isMaximized();
    if (maximised)
        sub->showNormal();
    QSize size = outer.isValid() ? outer : QSize(0, 0);
    if (QWidget* child = sub->widget(); child && inner.isValid())
        size = size.expandedTo(inner + sub->size() - child->size());
    const QMdiArea* area = sub->mdiArea();
    const QSize room = area ? area->viewport()->size() : QSize();
    if (!room.isEmpty())
        size = size.boundedTo(room);
    sub->resize(size);
    if (!room.isEmpty()) {
        const QPoint at(std::clamp(sub->x(), 0, std::max(0, room.width() - size.width())),
                        std::clamp(sub->y(), 0, std::max(0, room.height() - size.height())));
        sub->move(at);
    }
    if (maximised)
        sub->showMaximized();
}

}  // namespace forms
