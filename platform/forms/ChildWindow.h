#pragma once
// Sizes of the child windows of the main window's frame.
#include <QSize>

class QMdiSubWindow;

namespace forms {

// Gives a child window its opening size: `outer` (frame included; invalid: none), widened or
// heightened so that its contents get at least `inner`, never larger than the frame's area, and
// moved back inside it. A maximised child stays maximised and takes that size when restored.
void fitChildWindow(QMdiSubWindow* sub, const QSize& outer, const QSize& inner);

}  // namespace forms
