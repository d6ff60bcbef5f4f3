// The child windows of the frame open at their designed size whatever size the frame has when
// they open: start-up opens the wizard before the window system has given the frame its final
// size (it maximises the frame only after showing it).
#include "app/WindowRegistry.h"
#include "ledgers/frmLedger.h"
#include "tests/frame/FrameFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>

using namespace testing_support;

namespace {

enum class FrameAtOpening { Large, Hidden, Small };
const char* const kFrameNames[] = {"large", "hidden", "small"};

// What the window system makes of the frame in the end.
const QSize kFinalFrame(1200, 900);

// A child as the user finds it once the frame has its final size.
struct Found {
    bool maximised = false;
    bool fillsArea = false;  // maximised: the whole area
    QSize normal;            // the child's frame when restored
    QSize contents;          // the child inside it
    bool whole = false;      // restored: all of it inside its frame, its frame inside the area
    bool operator==(const Found&) const = default;
};
void PrintTo(const Found& f, std::ostream* os) {
    *os << (f.maximised ? "maximised" : "normal") << (f.fillsArea ? " filling the area" : "") << ", restored "
        << f.normal.width() << "x" << f.normal.height() << " holding " << f.contents.width() << "x"
        << f.contents.height() << (f.whole ? " whole" : " cut");
}

class ChildWindowSizeTest : public FrameFixture {
protected:
    // Opens the child `name` the way the program does, in a frame as `frame` says, then gives the
    // frame its final size.
    Found open(const QString& name, const std::function<void(frmMain&)>& opening, FrameAtOpening frame) {
        newFrame();
        if (frame != FrameAtOpening::Hidden) {
            main->resize(frame == FrameAtOpening::Large ? kFinalFrame : QSize(300, 200));
            main->show();
            letEventsRun();
        }
        opening(*main);
        letEventsRun();
        main->resize(kFinalFrame);
        main->show();
        letEventsRun();

        Found found;
        QWidget* child = WindowRegistry::Existing(name);
        auto* sub = child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
        if (!sub) {
            ADD_FAILURE() << name.toStdString() << " is no child window of the frame";
            return found;
        }
        const QRect area = main->MdiArea()->viewport()->rect();
        found.maximised = sub->isMaximized();
        found.fillsArea = found.maximised && sub->geometry() == area;
        sub->showNormal();
        letEventsRun();
        found.normal = sub->size();
        found.contents = child->size();
        found.whole = sub->rect().contains(child->geometry()) && area.contains(sub->geometry());
        closeFrame();
        return found;
    }
};

// A ledger's result window as its query dialog shows it.
void showLedger(const char* name) {
    auto* ledger = qobject_cast<LedgerResultWindow*>(WindowRegistry::Get(QLatin1String(name)));
    ASSERT_NE(ledger, nullptr);
    ledger->setMonth(QStringLiteral("3"));
    ledger->ShowInFrame();
}

}  // namespace

TEST_F(ChildWindowSizeTest, EveryChildHasItsDesignedSizeOnceTheFrameHasItsOwn) {
    const struct {
        const char* window;
        std::function<void(frmMain&)> opening;
        bool maximised;  // opens maximised, its designed size the one it takes when restored
    } cases[] = {
        // Start-up, for a set not yet enabled.
        {"frmWizard", [](frmMain&) { WindowRegistry::Invoke(WindowRegistry::Get("frmWizard"), "Display"); }, false},
        // The wizard's "初始数据".
        {"frmInitData", [](frmMain& m) { m.AddChild(WindowRegistry::Get("frmInitData")); }, false},
        // 凭证查询.
        {"frmView", [](frmMain& m) { m.findChild<QAction*>("mnuAccCx")->trigger(); }, true},
        {"frmAll", [](frmMain&) { showLedger("frmAll"); }, true},
        {"frmPart", [](frmMain&) { showLedger("frmPart"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const Found designed = open(c.window, c.opening, FrameAtOpening::Large);
        EXPECT_TRUE(designed.whole);
        EXPECT_EQ(designed.maximised, c.maximised);
        EXPECT_EQ(designed.fillsArea, c.maximised);
        for (FrameAtOpening frame : {FrameAtOpening::Hidden, FrameAtOpening::Small}) {
            SCOPED_TRACE(kFrameNames[int(frame)]);
            EXPECT_EQ(open(c.window, c.opening, frame), designed);
        }
    }
    EXPECT_EQ(recorder.texts(), QStringList());
}

