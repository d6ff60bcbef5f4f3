// 层叠 steps the child windows from the top left of the area, each at its designed size, the
// active one on top, whether they were maximised or tiled before.
#include "accounts/AccountWindows.h"
#include "app/AppWindows.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "ledgers/LedgerWindows.h"
#include "ledgers/frmLedger.h"
#include "tests/support/TestSupport.h"
#include "users/UserWindows.h"
#include "vouchers/VoucherWindows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace testing_support;

inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

class CascadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAppWindows();
        RegisterUserWindows();
        RegisterAccountWindows();
        RegisterVoucherWindows();
        RegisterLedgerWindows();
        modMain::SetAccountSet({2024, 3, 1, true, QString()});
        main = std::make_unique<frmMain>();
        modMain::gMainForm = main.get();
        main->resize(1200, 900);
        main->show();
        letEventsRun();
    }
    void TearDown() override {
        deleteWindows(main.get());
        main.reset();
        modMain::gMainForm = nullptr;
        modMain::ReleaseDatabase();
        letEventsRun();
        modMain::SetAccountSet({});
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

    TempProgramFolder folder;
    MessageRecorder recorder;
    std::unique_ptr<frmMain> main;
};

enum class Before { Maximised, TiledAcross, TiledDown };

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
