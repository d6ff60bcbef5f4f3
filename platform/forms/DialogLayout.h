#pragma once
// The look shared by the program's small dialogs (a picture at the left, the fields beside it,
// OK and Cancel at the bottom right, fixed size), and how windows are placed, shown and closed.
#include <QList>
#include <QString>
#include <utility>

class QDialog;
class QLayout;
class QPushButton;
class QWidget;

class QLabel;

namespace forms {

// OK (the default button) and Cancel, named as the window's code knows them.
std::pair<QPushButton*, QPushButton*> makeOkCancel(QWidget* parent, const QString& okName,
                                                   const QString& cancelName);
void layoutPictureDialog(QDialog* dialog, QWidget* picture, QLayout* fields,
                         const QList<QPushButton*>& buttons);
// Places a window, frame included, in the middle of its screen's free area, cut down to it
// where larger (fitOnScreen).
void centerOnScreen(QWidget* window);

// The title label of a report window ("Label1"): 楷体_GB2312 15.75 bold in dark blue, on the
// window's own background. The print previews read its text.
QLabel* makeReportTitle(QWidget* parent, const QString& text);
// Shows a window modally, a dialog or not, and returns when it is hidden or gone. A window
// without a parent is given `owner` (when there is one) as a dialog of it.
void runModal(QWidget* window, QWidget* owner = nullptr);
// Opens the print preview registered as `preview` modally with `hidden` (a window's grid) hidden
// while it is open; `hidden` shows again afterwards unless it or its window is gone.
void runPreviewHiding(QWidget* preview, QWidget* hidden);
// Closes a window; a child window of the frame through its frame, so no empty frame stays.
// False when the window refused to close.
bool closeWindow(QWidget* window);

}  // namespace forms
