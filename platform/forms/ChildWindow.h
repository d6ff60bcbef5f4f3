#pragma once
// Sizes and places of the child windows of the main window's frame.
#include <QPoint>
#include <QSize>

class QMdiSubWindow;

namespace forms {

// Gives a child window its designed size: `outer` (frame included; invalid: none), widened or
// heightened so that its contents get at least `inner` (invalid: none) and never less than their
// own least size. The frame's area never cuts it down: when it opens the frame may not have its
// final size yet (the window system maximises it later), and a child that does not fit is reached
// by scrolling the area. It stays where it is, kept inside the area as far as it fits (see
// placeChildWindow). A maximised child stays maximised and takes that size when restored.
void fitChildWindow(QMdiSubWindow* sub, const QSize& outer, const QSize& inner);

// Moves a child window to `at` (the area's coordinates), but never above or left of the area,
// and, while the frame is shown, back inside the area as far as the child fits: one that does not
// fit stands at the top left.
void placeChildWindow(QMdiSubWindow* sub, const QPoint& at);

}  // namespace forms
