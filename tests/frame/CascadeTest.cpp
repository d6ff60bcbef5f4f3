// 层叠 steps the child windows from the top left of the area, each at its designed size, the
// active one on top, whether they were maximised or tiled before; a child restored from
// maximised takes back the size it had, or that same designed size when it never had one.
#include "app/WindowRegistry.h"
#include "ledgers/frmLedger.h"
#include "tests/frame/FrameFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace testing_support;

inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

class CascadeTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        shownFrame();
    }

    void shownFrame() {
        newFrame().resize(1200, 900);
        main->show();
        letEventsRun();
    }

    QAction* item(const char* name) { return main->findChild<QAction*>(QLatin1String(name)); }

    // A ledger's result window as its query dialog shows it.
    static void showLedger(const char* name) {
        auto* ledger = qobject_cast<LedgerResultWindow*>(WindowRegistry::Get(QLatin1String(name)));
        ASSERT_NE(ledger, nullptr);
        ledger->setMonth(QStringLiteral("3"));
        ledger->ShowInFrame();
        letEventsRun();
    }

};

enum class Before { Maximised, TiledAcross, TiledDown };

// Clicks the restore button that the area draws at the right end of the frame's menu bar while
// `sub` is maximised, in the middle of where the style draws it. The buttons drawn are those its
// frame has; the size the controls ask for tells that they are the ones assumed here.
void clickRestoreButton(frmMain& main, QMdiSubWindow* sub) {
    QWidget* controls = main.menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(controls->isVisible());
    QStyleOptionComplex option;
    option.initFrom(controls);
    option.subControls = QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    if (sub->windowFlags() & Qt::WindowMinimizeButtonHint)
        option.subControls |= QStyle::SC_MdiMinButton;
    const QStyle* style = controls->style();
    ASSERT_EQ(style->sizeFromContents(QStyle::CT_MdiControls, &option, QSize(48, 16), main.MdiArea()),
              controls->sizeHint());
    const QRect button = style->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiNormalButton, controls);
    ASSERT_TRUE(controls->rect().contains(button));
    QTest::mouseClick(controls, Qt::LeftButton, Qt::NoModifier, button.center());
}

// Drags the lower right corner of a child window's border by `by`, as the user sizes it.
void dragLowerRightCorner(QMdiSubWindow* sub, const QPoint& by) {
    // The frame finds where its border lies a moment after it was last sized (a timer of its own).
    QTest::qWait(300);
    const QPoint corner(sub->width() - 2, sub->height() - 2);
    // The pointer over the corner first, where the frame offers to size it.
    QTest::mouseMove(sub, corner - QPoint(1, 1));
    QTest::mouseMove(sub, corner);
    QTest::mousePress(sub, Qt::LeftButton, Qt::NoModifier, corner);
    QTest::mouseMove(sub, corner + by / 2);
    QTest::mouseMove(sub, corner + by);
    QTest::mouseRelease(sub, Qt::LeftButton, Qt::NoModifier, corner + by);
    letEventsRun();
}

}  // namespace

TEST_F(CascadeTest, EachChildTakesItsDesignedSizeInStepsWithTheActiveOneOnTop) {
    // The general ledger opens maximised, so 凭证查询 (which sets no size of its own) opens
    // maximised beside it.
    showLedger("frmAll");
    item("mnuAccCx")->trigger();
    letEventsRun();
    showLedger("frmPart");
    const QList<QMdiSubWindow*> subs = main->MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 3);
    // The ledgers' designed sizes, which they take when restored; 凭证查询 has none.
    QList<QSize> designed;
    for (QMdiSubWindow* sub : subs) {
        sub->showNormal();
        letEventsRun();
        designed << (sub->widget()->objectName() == QLatin1String("frmView") ? QSize() : sub->size());
    }

    const struct {
        Before before;
        const char* what;
        int active;  // the child that is active when 层叠 is chosen
    } cases[] = {
        {Before::Maximised, "maximised", 1},
        {Before::TiledAcross, "tiled across", 2},
        {Before::TiledDown, "tiled down", 0},
    };
    const QRect area = main->MdiArea()->viewport()->rect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main->MdiArea()->setActiveSubWindow(subs[c.active]);
        switch (c.before) {
        case Before::Maximised: subs[c.active]->showMaximized(); break;
        case Before::TiledAcross: item("mnuWindowTileHorizontal")->trigger(); break;
        case Before::TiledDown: item("mnuWindowTileVertical")->trigger(); break;
        }
        letEventsRun();
        item("mnuWindowCascade")->trigger();
        letEventsRun();

        // In steps from the top left: each further right and lower than the one before it.
        QList<QMdiSubWindow*> order = main->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        ASSERT_EQ(order.size(), 3);
        EXPECT_EQ(order.last(), subs[c.active]);
        EXPECT_EQ(main->MdiArea()->activeSubWindow(), subs[c.active]);
        EXPECT_EQ(order.first()->pos(), QPoint(0, 0));
        for (int i = 0; i < order.size(); ++i) {
            QMdiSubWindow* sub = order[i];
            SCOPED_TRACE(sub->widget()->objectName().toStdString());
            EXPECT_FALSE(sub->isMaximized());
            if (const QSize size = designed[subs.indexOf(sub)]; size.isValid())
                EXPECT_EQ(sub->size(), size);
            // Never a bare title bar.
            EXPECT_GE(sub->widget()->width(), 200);
            EXPECT_GE(sub->widget()->height(), 100);
            if (sub->width() <= area.width() && sub->height() <= area.height())
                EXPECT_TRUE(area.contains(sub->geometry()));
            if (i > 0) {
                EXPECT_GT(sub->x(), order[i - 1]->x());
                EXPECT_GT(sub->y(), order[i - 1]->y());
            }
        }
    }
    EXPECT_EQ(recorder.texts(), QStringList());
}

TEST_F(CascadeTest, RestoredFromMaximisedAChildTakesBackItsOwnSizeOrWithoutOneTheDesignedSize) {
    const struct {
        const char* window;
        std::function<void(frmMain&)> opening;
        bool restoreButton;  // the wizard has no maximise button, so none to restore it either
        bool sizable;        // nor has it a border to size it by
    } windows[] = {
        // 凭证查询 opens maximised and had no other size before.
        {"frmView", [](frmMain& m) { m.findChild<QAction*>("mnuAccCx")->trigger(); }, true, true},
        {"frmAll", [](frmMain&) { showLedger("frmAll"); }, true, true},
        {"frmPart", [](frmMain&) { showLedger("frmPart"); }, true, true},
        {"frmInitData", [](frmMain& m) { m.AddChild(WindowRegistry::Get("frmInitData")); }, true, true},
        {"frmWizard", [](frmMain&) { WindowRegistry::Invoke(WindowRegistry::Get("frmWizard"), "Display"); }, false, false},
    };
    const struct {
        const char* how;
        bool button;
        std::function<void(frmMain&, QMdiSubWindow*)> restore;
    } ways[] = {
        {"showNormal", false, [](frmMain&, QMdiSubWindow* sub) { sub->showNormal(); }},
        {"restore button", true, [](frmMain& m, QMdiSubWindow* sub) { clickRestoreButton(m, sub); }},
    };
    for (const auto& w : windows) {
        for (const auto& way : ways) {
            for (const bool sized : {false, true}) {
                if ((way.button && !w.restoreButton) || (sized && !w.sizable))
                    continue;
                SCOPED_TRACE(std::string(w.window) + ", " + way.how + (sized ? ", sized by the user" : ", as opened"));
                closeFrame();
                shownFrame();
                w.opening(*main);
                letEventsRun();
                QWidget* child = WindowRegistry::Existing(QLatin1String(w.window));
                auto* sub = child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
                ASSERT_NE(sub, nullptr);
                QSize own;  // the size the user gave it
                if (sized) {
                    if (sub->isMaximized())
                        sub->showNormal();
                    letEventsRun();
                    const QSize before = sub->size();
                    dragLowerRightCorner(sub, QPoint(60, 40));
                    own = sub->size();
                    ASSERT_EQ(own, before + QSize(60, 40));
                }
                if (!sub->isMaximized())
                    sub->showMaximized();
                letEventsRun();
                ASSERT_TRUE(sub->isMaximized());

                way.restore(*main, sub);
                letEventsRun();
                EXPECT_FALSE(sub->isMaximized());
                const QSize restored = sub->size();
                // Never a bare title bar, and inside the area as far as it fits.
                EXPECT_GE(child->width(), 200);
                EXPECT_GE(child->height(), 100);
                const QRect area = main->MdiArea()->viewport()->rect();
                if (sub->width() <= area.width() && sub->height() <= area.height())
                    EXPECT_TRUE(area.contains(sub->geometry()));

                item("mnuWindowCascade")->trigger();
                letEventsRun();
                EXPECT_EQ(restored, sized ? own : sub->size());
            }
        }
    }
    EXPECT_EQ(recorder.texts(), QStringList());
}
