/*
 * Checks the conversion between twips, 1440 to the inch, and pixels at a logical resolution. The
 * resolution is state shared by the whole program: DpiGuard overrides it for one scope, and an
 * override of 0 gives the screen's own back.
 */
#include "platform/forms/Twips.h"

#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace {
struct DpiGuard {
    explicit DpiGuard(double dpi) { forms::setLogicalDpiOverride(dpi); }
    ~DpiGuard() { forms::setLogicalDpiOverride(0); }
};
}  // namespace

TEST(Twips, KnownValuesAtNinetySixDpi) {
    DpiGuard dpi(96);
    EXPECT_EQ(forms::twipsToPixels(1440), 96);
    EXPECT_EQ(forms::twipsToPixels(315), 21);
    // At 96 dpi a pixel is 15 twips, so 200 / 15 = 13.3 rounds to 13.
    EXPECT_EQ(forms::twipsToPixels(200), 13);
    EXPECT_EQ(forms::twipsToPixels(0), 0);
    EXPECT_EQ(forms::pixelsToTwips(21), 315);
    EXPECT_EQ(forms::pixelsToTwips(-2), -30);
}

TEST(Twips, RoundTripsAtCommonAndOddResolutions) {
    for (const double dpi : {72.0, 96.0, 120.0, 144.0, 192.0, 101.6}) {
        DpiGuard guard(dpi);
        const double twipsPerPixel = 1440.0 / dpi;
        for (int px = -50; px <= 3000; ++px)
            ASSERT_EQ(forms::twipsToPixels(forms::pixelsToTwips(px)), px) << dpi;
        // Going to pixels loses up to half a pixel, and rounding back to whole twips a little
        // more: at 96 dpi 15 / 2 + 1 = 8.5 is allowed.
        for (int tw = -500; tw <= 20000; tw += 7)
            ASSERT_LE(std::abs(forms::pixelsToTwips(forms::twipsToPixels(tw)) - tw),
                      twipsPerPixel / 2 + 1)
                << dpi << " " << tw;
    }
}

TEST(Twips, RectanglesThatTouchInTwipsTouchInPixels) {
    DpiGuard dpi(96);
    const QRect a = forms::twipsRect(195, 1320, 200, 315);
    // Starts where a ends: 195 + 200 = 395 and 1320 + 315 = 1635.
    const QRect b = forms::twipsRect(395, 1635, 2205, 315);
    EXPECT_EQ(a.right() + 1, b.left());
    EXPECT_EQ(a.bottom() + 1, b.top());
    // The 200 twips of a come back as 13 * 15 = 195.
    EXPECT_EQ(forms::pixelsToTwips(QRect(13, 88, 13, 21)), QRect(195, 1320, 195, 315));

    QWidget parent;
    QWidget child(&parent);
    forms::setGeometryTwips(&child, 195, 1320, 8295, 2205);
    EXPECT_EQ(child.geometry(), forms::twipsRect(195, 1320, 8295, 2205));
    EXPECT_EQ(forms::geometryTwips(&child), QRect(195, 1320, 8295, 2205));
}

TEST(Twips, ScreenResolutionIsUsedWithoutOverride) {
    forms::setLogicalDpiOverride(0);
    EXPECT_GT(forms::logicalDpi(), 0.0);
    EXPECT_EQ(forms::twipsToPixels(1440), static_cast<int>(std::lround(forms::logicalDpi())));
}
