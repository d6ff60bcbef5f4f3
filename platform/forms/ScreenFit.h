#pragma once
// Top-level windows open inside the free area of their screen: never larger than it, frame
// included, and never partly off it.
#include <QRect>

class QWidget;

namespace forms {

// `outer` (a window with its frame) cut down to the size of `available` where it is larger, then
// moved the least way that puts it inside.
QRect fitInside(const QRect& outer, const QRect& available);

// Fits the top-level `window` into the free area of the screen it opens on (fitInside, frame
// included), in the middle of that area when `centre`; a window not yet shown nor placed keeps
// being placed by the window system. A maximised or full-screen window is the window system's.
// Before the window system has framed the window, its frame is reckoned from the style's title
// bar and border, and the window is fitted once more when its frame is known.
void fitOnScreen(QWidget* window, bool centre = false);

}  // namespace forms
