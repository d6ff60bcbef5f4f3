// Top-level windows open inside the free area of their screen, frame included.
#include "platform/forms/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Makes gtest show a rectangle as "200,0 840x1025" in a failure. It stands in the global
// namespace, that of QRect, because gtest finds PrintTo through the namespace of the argument.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

TEST(ScreenFit, AWindowIsCutToTheFreeAreaAndMovedInside) {
    const QRect screen(0, 0, 1280, 1000);
    const QRect belowPanel(0, 30, 1280, 970);
    // The size is cut only where it exceeds the area, and the position moves no further than
    // needed. Off the right and bottom, x becomes 1280 - 500 = 780 and y 1000 - 400 = 600. Under
    // the panel, the height 990 is cut to 970 and y goes from 0 to 30.
    const struct {
        const char* what;
        QRect outer, available, fitted;
    } cases[] = {
        {"fits", QRect(100, 50, 500, 400), screen, QRect(100, 50, 500, 400)},
        {"too tall: the voucher print window", QRect(200, 0, 840, 1025), screen, QRect(200, 0, 840, 1000)},
        {"off the right and bottom", QRect(1000, 900, 500, 400), screen, QRect(780, 600, 500, 400)},
        {"above and left", QRect(-40, -10, 500, 400), screen, QRect(0, 0, 500, 400)},
        {"larger every way", QRect(-5, -5, 3000, 2000), screen, screen},
        {"under a panel", QRect(10, 0, 500, 990), belowPanel, QRect(10, 30, 500, 970)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forms::fitInside(c.outer, c.available), c.fitted) << c.what;
}

TEST(ScreenFit, WindowsLargerThanTheScreenOpenWholeOnIt) {
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    auto plain = std::make_unique<QWidget>();
    plain->resize(available.size() + QSize(300, 400));
    auto fixed = std::make_unique<QDialog>();
    // A fixed size sets minimum and maximum alike, so a plain resize could not make this dialog
    // narrower.
    fixed->setFixedSize(available.width() + 10, available.height() / 2);
    for (QWidget* w : {plain.get(), static_cast<QWidget*>(fixed.get())}) {
        w->move(available.topLeft() + QPoint(120, 80));
        forms::fitOnScreen(w);
        w->show();
        // Lets the window system's events arrive before the frame is measured.
        QApplication::processEvents();
        EXPECT_TRUE(available.contains(w->frameGeometry())) << w->metaObject()->className();
    }
}

TEST(ScreenFit, ACentredWindowStandsInTheMiddleOfTheFreeArea) {
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    QWidget w;
    w.resize(300, 200);
    forms::fitOnScreen(&w, true);
    w.show();
    QApplication::processEvents();
    // The sum of the distances across and down, in pixels.
    EXPECT_LE((w.frameGeometry().center() - available.center()).manhattanLength(), 40);
    EXPECT_TRUE(available.contains(w.frameGeometry()));
}
