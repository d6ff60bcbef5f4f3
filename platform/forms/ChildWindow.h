#pragma once
// Sizes and places of the child windows of the main window's frame.
#include <QPoint>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;

namespace forms {

// Gives a child window its designed size: `outer` (frame included; invalid: none), widened or
// heightened so that its contents get at least `inner` (invalid: none) and never less than their
// own least size. The frame's area never cuts it down: when it opens the frame may not have its
// final size yet (the window system maximises it later), and a child that does not fit is reached
// by scrolling the area. It stays where it is, kept inside the area as far as it fits (see
// placeChildWindow). A maximised child stays maximised and takes that size when restored.
// The size given is kept as the child's designed size.
void fitChildWindow(QMdiSubWindow* sub, const QSize& outer, const QSize& inner);

// Keeps the size the area gave a laid-out child window as its designed size, unless it has none
// yet, is maximised or already has one (given by fitChildWindow).
void keepDesignedSize(QMdiSubWindow* sub);
// The size a child window was designed with, frame included: as fitChildWindow or
// keepDesignedSize kept it, else the one its layout asks for, else two thirds of the area.
QSize designedSize(const QMdiSubWindow* sub);

// From now on, whenever the child window leaves the maximised state (its restore button,
// showNormal), it takes back the size the user last gave it through its frame, as any desktop
// does; one the user never sized (one shown maximised at once has no normal size of its own and
// would become a bare title bar) takes its designed size, as 层叠 gives it. Once per child window.
void restoreToDesignedSize(QMdiSubWindow* sub);

// Cascades the shown, not minimised child windows of `area`: each restored to its designed size
// (which it then takes when restored from maximised, too), in steps of a title bar from the top
// left (starting again there when the next would not fit), the active one last and on top.
void cascadeChildWindows(QMdiArea* area);

// Moves a child window to `at` (the area's coordinates), but never above or left of the area,
// and, while the frame is shown, back inside the area as far as the child fits: one that does not
// fit stands at the top left.
void placeChildWindow(QMdiSubWindow* sub, const QPoint& at);

}  // namespace forms
