#pragma once
// Places and sizes come in twips: 1440 to the inch at the screen's logical resolution.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace forms {

constexpr int kTwipsPerInch = 1440;

// Logical dots per inch of the primary screen (96 when there is none).
double logicalDpi();
// Replaces the screen's resolution (tests, or a fixed layout); 0 goes back to the screen.
void setLogicalDpiOverride(double dpi);

int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
// The same at a given resolution (a widget that caches the screen's).
int twipsToPixelsAt(int twips, double dpi);
int pixelsToTwipsAt(int pixels, double dpi);

QPoint twipsToPixels(const QPoint& twips);
QSize twipsToPixels(const QSize& twips);
// (left, top, width, height) in twips, as a rectangle in pixels. Edges are rounded, not
// sizes, so that rectangles that touch in twips touch in pixels.
QRect twipsRect(int left, int top, int width, int height);
QRect pixelsToTwips(const QRect& pixels);

// Places a widget within its parent, all in twips.
void setGeometryTwips(QWidget* widget, int left, int top, int width, int height);
// The widget's place within its parent, in twips.
QRect geometryTwips(const QWidget* widget);

}  // namespace forms
