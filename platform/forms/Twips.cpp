/*
 * Converts positions and sizes between twips and pixels. The work is done by the two functions
 * that take a resolution; the others fetch it from logicalDpi() on each call, so a new override
 * counts from the next conversion but moves no widget already placed. Rectangles are converted
 * edge by edge, and the widget helpers build on that.
 */
#include "platform/forms/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace forms {

namespace {
double dpiOverride = 0.0;

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

double logicalDpi() {
    if (dpiOverride > 0.0)
        return dpiOverride;
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const double dpi = screen->logicalDotsPerInch();
            if (dpi > 0.0)
                return dpi;
        }
    }
    return 96.0;
}

// Zero, a negative number and NaN all store 0, the mark for no override, so logicalDpi() stays a
// valid divisor.
void setLogicalDpiOverride(double dpi) { dpiOverride = dpi > 0.0 ? dpi : 0.0; }

int twipsToPixelsAt(int twips, double dpi) {
    return roundHalfAway(static_cast<double>(twips) * dpi / kTwipsPerInch);
}

int pixelsToTwipsAt(int pixels, double dpi) {
    return roundHalfAway(static_cast<double>(pixels) * kTwipsPerInch / dpi);
}

int twipsToPixels(int twips) { return twipsToPixelsAt(twips, logicalDpi()); }

int pixelsToTwips(int pixels) { return pixelsToTwipsAt(pixels, logicalDpi()); }

QPoint twipsToPixels(const QPoint& twips) {
    return {twipsToPixels(twips.x()), twipsToPixels(twips.y())};
}

QSize twipsToPixels(const QSize& twips) {
    return {twipsToPixels(twips.width()), twipsToPixels(twips.height())};
}

QRect twipsRect(int left, int top, int width, int height) {
    const int x = twipsToPixels(left);
    const int y = twipsToPixels(top);
    // At 96 dpi a pixel is 15 twips: left 8 and width 8 give edges 8 and 16, which both round to
    // 1, hence width 0.
    return QRect(x, y, std::max(0, twipsToPixels(left + width) - x),
                 std::max(0, twipsToPixels(top + height) - y));
}

QRect pixelsToTwips(const QRect& pixels) {
    const int x = pixelsToTwips(pixels.x());
    const int y = pixelsToTwips(pixels.y());
    // x() + width() is the outer edge; QRect::right() lies one pixel short of it.
    return QRect(x, y, pixelsToTwips(pixels.x() + pixels.width()) - x,
                 pixelsToTwips(pixels.y() + pixels.height()) - y);
}

void setGeometryTwips(QWidget* widget, int left, int top, int width, int height) {
    if (widget)
        widget->setGeometry(twipsRect(left, top, width, height));
}

QRect geometryTwips(const QWidget* widget) {
    return widget ? pixelsToTwips(widget->geometry()) : QRect();
}

}  // namespace forms
