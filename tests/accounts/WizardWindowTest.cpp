// The new-account-set wizard: its steps, both status writes, the windows it opens, and the end of
// the program when it closes before the account set is enabled.
#include "accounts/frmWizard.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/engine/FailureInjection.h"
#include "platform/forms/Twips.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

// GoogleTest finds this overload by argument-dependent lookup, so it must stand in the global
// namespace where QString lives, not in the anonymous one below. With it a failed comparison shows
// the text in quotes and in UTF-8.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Stands in for the chart-of-accounts window: records how it was opened and closes itself.
class ChartStandIn : public QDialog {
    Q_OBJECT
public:
    // The factory creates the window and the tests never hold a pointer to it, so what it saw is
    // kept in statics that outlive it. SetUp resets them for each test.
    static inline int opened = 0;
    static inline bool wasModal = false;
    // Starts as true so that a window that was never shown cannot pass for one that found the
    // connection released.
    static inline bool connectionHeld = true;

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        ++opened;
        // Read while the dialog is being shown, because the modality that exec() sets lasts only
        // as long as the call.
        wasModal = windowModality() == Qt::ApplicationModal;
        connectionHeld = modMain::gDatabase() != nullptr;
        // Queued rather than called here, so that the dialog's own event loop is running when it
        // arrives. Without it a modal exec() would block the test for good.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
};

// Stands in for the opening-balance window.
class FiguresStandIn : public QWidget {
    Q_OBJECT
public:
    static inline bool refuseClose = false;
    static inline bool unstored = false;
    // Q_INVOKABLE enters the method in the meta-object, so code that holds the window only as a
    // QWidget can still call it by name.
    Q_INVOKABLE bool HasUnstoredFigures() const { return unstored; }

protected:
    // A close event arrives accepted, so only the refusal needs a branch. Ignoring it makes
    // QWidget::close() return false and leaves the window open.
    void closeEvent(QCloseEvent* e) override {
        if (refuseClose)
            e->ignore();
    }
};

// Lets the test deliver the close box's event without the window system.
struct ClosableWizard : frmWizard {
    using frmWizard::closeEvent;
};


// Reads the stored row through a connection of its own, so the tests compare what was written and
// not what the wizard remembers. The order is fixed: whole-list comparisons rely on it, and
// status().last() must stay IniInfo, which reads as "True" or "False".
QStringList status() {
    return withBooks([](engine::Database db) {
        auto rs = db.openRecordset("select * from Status");
        return QStringList{rs.text("Year"), rs.text("Month"), rs.text("StartMonth"), rs.text("Company"),
                           rs.text("IniInfo")};
    });
}

class WizardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<frmMain>();
        // Must be set before any wizard is opened: the factory registered below reads gMainForm
        // when it runs, not when it is registered.
        modMain::gMainForm = main.get();
        main->HideMenu();
        modMain::SetAccountSet({});
        ChartStandIn::opened = 0;
        ChartStandIn::wasModal = false;
        ChartStandIn::connectionHeld = true;
        FiguresStandIn::refuseClose = false;
        FiguresStandIn::unstored = false;
        WindowRegistry::Register("frmSubject", [] { return new ChartStandIn; });
        WindowRegistry::Register("frmInitData", [] {
            auto* w = new FiguresStandIn;
            w->setObjectName("frmInitData");
            return w;
        });
        // As the program registers it: made with the main window as its parent.
        WindowRegistry::Register("frmWizard", [] { return new frmWizard(modMain::gMainForm); });
    }
    // The wizard goes first, while the main window it belongs to still exists, and gMainForm is
    // cleared only once that window is gone. If the wizard has already closed itself, the QPointer
    // is null and the delete does nothing.
    void TearDown() override {
        // Deleting, unlike closing, ends nothing.
        delete wizard.data();
        main.reset();
        modMain::gMainForm = nullptr;
        // Later tests expect these to be empty until step one has stored something, so a value
        // left behind would fail them.
        for (QString* s : {&modMain::gYear, &modMain::gMonth, &modMain::gStartMonth, &modMain::gCompany})
            s->clear();
        modMain::SetAccountSet({});
    }
    // Creates the wizard through the registry and shows it as the program does. The returned raw
    // pointer is for use while the window lives; once it may have closed, only the QPointer member
    // `wizard` may be asked.
    frmWizard* open() {
        wizard = qobject_cast<frmWizard*>(WindowRegistry::Get("frmWizard"));
        wizard->Display();
        return wizard;
    }
    // Fills step one with valid values and moves on to `step`.
    void goTo(int step, const QString& year = "1999", const QString& period = "5") {
        wizard->txtDWName()->setText("学校");
        wizard->txtDay(2)->setText(year);
        wizard->txtDay(3)->setText(period);
        // Year and period must be ones that step one accepts: a refusal leaves the step unchanged
        // and this loop would not end. For step 0 it does not run, so only the boxes are filled
        // and nothing is stored.
        while (wizard->step() < step)
            wizard->cmdNext_Click();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(wizard->step(), step);
    }
    // Returns the index of the one visible frame, -1 if there is none and 99 if there are several:
    // with frames 1 and 2 visible, `shown` goes from -1 to 1 to 99. isVisibleTo() is used because
    // most tests never show the main window, and isVisible() would then be false for every frame.
    int visibleFrame() const {
        int shown = -1;
        for (int i = 0; i < 4; ++i)
            if (wizard->fraStep(i)->isVisibleTo(wizard))
                shown = shown == -1 ? i : 99;
        return shown;
    }
    // True only if all three menus are visible. False therefore means that at least one is hidden,
    // not that all are.
    bool accountMenusShown() const {
        QStringList menus;
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible())
                menus << a->text();
        return menus.contains("帐务(&P)") && menus.contains("工具(&T)") && menus.contains("维护(&W)");
    }
    // Tests isHidden() instead of isVisible(), which would be false for every child while the main
    // window itself is not shown. Frame and content are both checked, since either can be hidden
    // alone.
    QList<QWidget*> children() const {
        QList<QWidget*> out;
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            if (!sub->isHidden() && !sub->widget()->isHidden())
                out << sub->widget();
        return out;
    }
    // processEvents() leaves deleteLater() requests pending when no event loop is running, so they
    // are sent explicitly. Several rounds are made because closing or deleting one window can
    // queue more work. Call it before asking whether a window is gone.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    TempProgramFolder folder;
    MessageRecorder recorder;
    std::unique_ptr<frmMain> main;
    // Becomes null by itself when the wizard is deleted, which is how the tests tell a closed
    // wizard from an open one.
    QPointer<frmWizard> wizard;
};

}  // namespace

TEST_F(WizardWindowTest, OpensOnStepOneWithTheStoredUnitAndToday) {
    const QDate today = QDate::currentDate();
    frmWizard* w = open();
    EXPECT_EQ(w->windowTitle(), "新建帐套向导");
    EXPECT_EQ(children(), QList<QWidget*>{w});
    EXPECT_EQ(w->step(), 0);
    EXPECT_EQ(visibleFrame(), 0);
    const char* captions[] = {"建帐向导: 步骤一", "建帐向导: 步骤二", "建帐向导: 步骤三", "建帐向导: 步骤四"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->fraStep(i)->title(), QString::fromUtf8(captions[i]));
        // The expected rectangle takes the same trip through whole pixels as the real one. At 15
        // twips to the pixel, for example, a width of 4000 is 266.67 pixels and could not come
        // back as 4000.
        EXPECT_EQ(forms::geometryTwips(w->fraStep(i)), forms::pixelsToTwips(forms::twipsRect(2160, 240, 4000, 3570)));
    }
    EXPECT_FALSE(w->cmdBack()->isEnabled());
    EXPECT_TRUE(w->cmdNext()->isEnabled());
    EXPECT_FALSE(w->cmdFinish()->isEnabled());
    EXPECT_EQ(w->cmdBack()->text(), "<-- 返回");
    EXPECT_EQ(w->cmdNext()->text(), "下一步->");
    EXPECT_EQ(w->cmdFinish()->text(), "完成");

    EXPECT_EQ(w->txtDWName()->text(), "Corvath Revenue Bureau");
    EXPECT_EQ(w->txtDWName()->maxLength(), 40);
    EXPECT_EQ(w->txtDay(2)->text(), QString::number(today.year()));
    EXPECT_EQ(w->txtDay(3)->text(), QString::number(today.month()));
    EXPECT_EQ(w->enablingDate(), QStringLiteral("%1年%2月1日").arg(today.year()).arg(today.month()));
    for (int i : {0, 1}) {
        EXPECT_EQ(w->txtDay(i)->text(), "1");
        EXPECT_FALSE(w->txtDay(i)->isEnabled());
        EXPECT_FALSE(w->VScrollDay(i)->isEnabled());
    }
    EXPECT_EQ(w->font().pointSize(), 12);
    // The connection is held only inside a step.
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(WizardWindowTest, ScrollBarsWriteTheirValueAndStopAtTheirEnds) {
    frmWizard* w = open();
    const QString date = w->enablingDate();
    // The year runs from 1980 to 2100 and the period from 1 to 12. A value beyond an end is cut to
    // that end, so 1970 shows 1980 and 13 shows 12.
    const struct {
        int bar;
        int set;
        const char* shown;
    } cases[] = {{2, 1999, "1999"}, {2, 1970, "1980"}, {2, 2200, "2100"}, {3, 5, "5"}, {3, 0, "1"}, {3, 13, "12"}};
    for (const auto& c : cases) {
        w->VScrollDay(c.bar)->setValue(c.set);
        EXPECT_EQ(w->txtDay(c.bar)->text(), c.shown) << c.bar << " " << c.set;
    }
    // The last case left the bar at 12, so one more step up must change nothing; the same is then
    // tried at 1.
    w->VScrollDay(3)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->txtDay(3)->text(), "12");
    w->VScrollDay(3)->triggerAction(QAbstractSlider::SliderToMinimum);
    w->VScrollDay(3)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w->txtDay(3)->text(), "1");
    // A typed year is where the arrows count on from.
    w->txtDay(2)->clear();
    typeText(w->txtDay(2), "2010");
    w->VScrollDay(2)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->txtDay(2)->text(), "2011");
    // The enabling date is still the one formed on opening, although both boxes have changed
    // since.
    EXPECT_EQ(w->enablingDate(), date);
}

TEST_F(WizardWindowTest, TheUpperArrowCountsTheYearAndPeriodUpAndTheLowerDown) {
    frmWizard* w = open();
    // A plain vertical QScrollBar lowers its value at the upper arrow, so this direction is the
    // wizard's own and is easily lost when the bars are changed.
    for (int bar : {2, 3})
        expectSpinnerSteps(w->VScrollDay(bar), w->txtDay(bar));
}

// A value typed beyond the range: the first step of an arrow, a key or the wheel shows the end
// nearest to it, whichever way it points, and the next steps go on from there.
TEST_F(WizardWindowTest, AfterATypedValueOutOfRangeTheArrowsGoOnFromTheNearestEnd) {
    frmWizard* w = open();
    enum class Input { UpperArrow, LowerArrow, UpInTheBox, DownInTheBox };
    // For a period typed as 13, the first lower arrow only brings it to 12 and the second gives
    // 11. For a year typed as 19, the first upper arrow gives 1980 and the second 1981.
    const struct {
        int bar;
        const char* typed;
        QList<Input> inputs;
        const char* shown;
    } cases[] = {
        {3, "13", {Input::UpperArrow}, "12"},
        {3, "13", {Input::LowerArrow}, "12"},
        {3, "13", {Input::LowerArrow, Input::LowerArrow}, "11"},
        {3, "13", {Input::UpInTheBox}, "12"},
        {3, "0", {Input::UpperArrow}, "1"},
        {3, "0", {Input::DownInTheBox, Input::UpperArrow}, "2"},
        {3, "99", {Input::DownInTheBox}, "12"},
        {2, "2200", {Input::UpperArrow}, "2100"},
        {2, "2200", {Input::LowerArrow, Input::LowerArrow}, "2099"},
        {2, "1900", {Input::UpperArrow}, "1980"},
        {2, "19", {Input::UpperArrow, Input::UpperArrow}, "1981"},
        // Within the range the arrows count on from the typed value.
        {3, "7", {Input::UpperArrow}, "8"},
        {2, "2010", {Input::DownInTheBox}, "2009"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "box " << c.bar << ", typed " << c.typed << ", " << c.inputs.size()
                                          << " step(s)");
        // Another value first, so that what the bar stood at before does not count.
        w->VScrollDay(c.bar)->setValue(c.bar == 2 ? 2050 : 6);
        w->txtDay(c.bar)->clear();
        typeText(w->txtDay(c.bar), QString::fromLatin1(c.typed));
        // The box must keep an out-of-range value as typed. If it were cut or refused here, the
        // steps below would start from a valid number and prove nothing.
        ASSERT_EQ(w->txtDay(c.bar)->text(), c.typed);
        for (const Input input : c.inputs) {
            switch (input) {
            case Input::UpperArrow: clickArrow(w->VScrollDay(c.bar), Arrow::Upper); break;
            case Input::LowerArrow: clickArrow(w->VScrollDay(c.bar), Arrow::Lower); break;
            case Input::UpInTheBox: QTest::keyClick(w->txtDay(c.bar), Qt::Key_Up); break;
            case Input::DownInTheBox: QTest::keyClick(w->txtDay(c.bar), Qt::Key_Down); break;
            }
        }
        EXPECT_EQ(w->txtDay(c.bar)->text(), c.shown);
        // Bar and box must agree afterwards, or the next step would count from a different number
        // than the one shown.
        EXPECT_EQ(w->VScrollDay(c.bar)->value(), QString::fromLatin1(c.shown).toInt());
    }
}

TEST_F(WizardWindowTest, AnEmptyUnitNameKeepsStepOneAndStoresNothing) {
    frmWizard* w = open();
    const QStringList before = status();
    // A name made only of blanks counts as empty.
    for (const char* name : {"", "   "}) {
        recorder.messages.clear();
        w->txtDWName()->setText(name);
        w->cmdNext_Click();
        // An ASSERT, because the next line takes the first message and must not run on an empty
        // list.
        ASSERT_EQ(recorder.texts(), QStringList{"单位名称不能为空,请输入正确的单位名称!"});
        EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
        EXPECT_EQ(w->step(), 0);
        EXPECT_FALSE(w->cmdBack()->isEnabled());
        EXPECT_EQ(status(), before);
        EXPECT_EQ(modMain::gYear, "");
    }
}

TEST_F(WizardWindowTest, AYearOrPeriodOutsideItsRangeIsRefused) {
    frmWizard* w = open();
    const QStringList before = status();
    // The first four rows lie just outside each end of the two ranges. The others are not plain
    // whole numbers: letters, nothing, an inner blank, a fraction and a sign. A leading blank or
    // zero is accepted, as the next test shows with " 05".
    const struct {
        const char* year;
        const char* period;
    } cases[] = {{"1979", "5"}, {"2101", "5"}, {"2024", "0"}, {"2024", "13"}, {"abc", "5"},
                 {"2024", ""},  {"20 24", "5"}, {"2024", "5.5"}, {"-2024", "5"}};
    for (const auto& c : cases) {
        recorder.messages.clear();
        // A valid name is set so that the refusal can only come from the year or the period.
        w->txtDWName()->setText("学校");
        w->txtDay(2)->setText(c.year);
        w->txtDay(3)->setText(c.period);
        w->cmdNext_Click();
        ASSERT_EQ(recorder.texts(), QStringList{"请输入正确的年度和期间！"}) << c.year << " " << c.period;
        EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
        EXPECT_EQ(w->step(), 0);
        EXPECT_EQ(status(), before);
        EXPECT_EQ(modMain::gStartMonth, "");
    }
}

TEST_F(WizardWindowTest, StepOneStoresTheStatusAndTheStateButKeepsTheSetDisabled) {
    frmWizard* w = open();
    w->txtDWName()->setText("  corvath  night school ");
    w->txtDay(2)->setText("1999");
    w->txtDay(3)->setText(" 05");
    w->cmdNext_Click();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(w->step(), 1);
    EXPECT_EQ(visibleFrame(), 1);
    EXPECT_TRUE(w->cmdBack()->isEnabled());
    // The name loses its outer blanks and each word gets a capital, but the double blank inside
    // stays. The period " 05" is stored as the number 5, both as current and as first period.
    EXPECT_EQ(status(), (QStringList{"1999", "5", "5", "Corvath  Night School", "False"}));
    EXPECT_EQ(modMain::gYear, "1999");
    EXPECT_EQ(modMain::gMonth, "5");
    EXPECT_EQ(modMain::gStartMonth, "5");
    EXPECT_EQ(modMain::gCompany, "Corvath  Night School");
    EXPECT_FALSE(modMain::gIniInfo);
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    EXPECT_FALSE(accountMenusShown());
}

TEST_F(WizardWindowTest, StoredFiguresKeepTheYearAndFirstPeriodButNotTheName) {
    frmWizard* w = open();
    goTo(1, "1999", "5");
    // Puts an opening debit of 300 on account 101 behind the wizard's back. From here on the books
    // hold figures that belong to 1999 and period 5.
    withBooks([](engine::Database db) {
        return db.execute("update kmmx set M05_Jfye = ? where km_id = '101'", {Money::fromUnits(300)});
    });
    w->cmdBack_Click();
    // Each pair differs from the stored 1999 and 5 in one value only, so the year and the period
    // are each shown to be locked.
    for (auto [year, period] : {std::pair("2000", "5"), std::pair("1999", "6")}) {
        recorder.messages.clear();
        w->txtDay(2)->setText(year);
        w->txtDay(3)->setText(period);
        w->cmdNext_Click();
        ASSERT_EQ(recorder.texts(), QStringList{"已录入初始数据，不能修改启用年度和期间！"});
        EXPECT_EQ(recorder.messages.first().icon, forms::Icon::Information);
        EXPECT_EQ(w->step(), 0);
        EXPECT_EQ(status(), (QStringList{"1999", "5", "5", "学校", "False"}));
        EXPECT_EQ(modMain::gYear, "1999");
        EXPECT_EQ(modMain::gStartMonth, "5");
    }
    recorder.messages.clear();
    // With year and period back at the stored values, a new name alone goes through.
    w->txtDWName()->setText("新学校");
    w->txtDay(2)->setText("1999");
    w->txtDay(3)->setText("5");
    w->cmdNext_Click();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(w->step(), 1);
    EXPECT_EQ(status(), (QStringList{"1999", "5", "5", "新学校", "False"}));
}

TEST_F(WizardWindowTest, StepsMoveOneAtATimeAndFinishExistsOnStepFourOnly) {
    frmWizard* w = open();
    // Fills the boxes without moving, so that the first forward step below is not refused.
    goTo(0);
    // Each row gives the direction, then the step and the button states expected after it. Next on
    // the last step and Back on the first are included: the handlers are called directly, past the
    // disabled buttons, and must leave the step where it is.
    const struct {
        bool next;  // false: back
        int step;
        bool back, forward, finish;
    } walk[] = {
        {false, 0, false, true, false}, {true, 1, true, true, false},  {true, 2, true, true, false},
        {true, 3, true, false, true},   {true, 3, true, false, true},  {false, 2, true, true, false},
        {true, 3, true, false, true},   {false, 2, true, true, false}, {false, 1, true, true, false},
        {false, 0, false, true, false}, {false, 0, false, true, false},
    };
    int i = 0;
    for (const auto& s : walk) {
        SCOPED_TRACE(i++);
        s.next ? w->cmdNext_Click() : w->cmdBack_Click();
        EXPECT_EQ(w->step(), s.step);
        EXPECT_EQ(visibleFrame(), s.step);
        EXPECT_EQ(w->cmdBack()->isEnabled(), s.back);
        EXPECT_EQ(w->cmdNext()->isEnabled(), s.forward);
        EXPECT_EQ(w->cmdFinish()->isEnabled(), s.finish);
    }
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(WizardWindowTest, TheChartOpensModallyWithNoConnectionHeldByTheWizard) {
    frmWizard* w = open();
    goTo(1);
    EXPECT_EQ(w->cmdCreateSubject()->text(), "会计科目");
    w->cmdCreateSubject_Click();
    EXPECT_EQ(ChartStandIn::opened, 1);
    EXPECT_TRUE(ChartStandIn::wasModal);
    EXPECT_FALSE(ChartStandIn::connectionHeld);
    EXPECT_EQ(w->step(), 1);
}

TEST_F(WizardWindowTest, OpeningBalancesOpenAsAChildBesideTheWizard) {
    frmWizard* w = open();
    goTo(2);
    EXPECT_EQ(w->cmdIninData()->text(), "初始数据");
    w->cmdIninData_Click();
    QWidget* figures = WindowRegistry::Existing("frmInitData");
    ASSERT_NE(figures, nullptr);
    EXPECT_TRUE(children().contains(figures));
    EXPECT_TRUE(children().contains(w));
    // Unlike the chart, this window must not be modal, since the wizard beside it has to stay
    // usable.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WizardWindowTest, FinishEnablesTheSetShowsTheMenusAndClosesTheFiguresAndItself) {
    frmWizard* w = open();
    goTo(2);
    w->cmdIninData_Click();
    QPointer<QWidget> figures = WindowRegistry::Existing("frmInitData");
    // Emptied first, so that the text checked at the end can only have been written by finishing.
    main->SetPanelText("month", "");
    w->cmdNext_Click();
    w->cmdFinish_Click();
    settle();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(status(), (QStringList{"1999", "5", "5", "学校", "True"}));
    EXPECT_TRUE(modMain::gIniInfo);
    EXPECT_TRUE(accountMenusShown());
    EXPECT_TRUE(figures.isNull());
    EXPECT_TRUE(wizard.isNull());
    EXPECT_TRUE(children().isEmpty());
    EXPECT_EQ(main->PanelText("month"), "1999年5期");
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST_F(WizardWindowTest, FinishWaitsForAFiguresWindowThatStaysOpen) {
    frmWizard* w = open();
    goTo(2);
    w->cmdIninData_Click();
    w->cmdNext_Click();
    // Set after the window is open. The set must still be disabled afterwards, so finishing has to
    // get this window closed before it enables anything.
    FiguresStandIn::refuseClose = true;
    w->cmdFinish_Click();
    settle();
    EXPECT_FALSE(wizard.isNull());
    EXPECT_FALSE(modMain::gIniInfo);
    EXPECT_EQ(status().last(), "False");
    EXPECT_FALSE(accountMenusShown());
}

TEST_F(WizardWindowTest, FinishRefusesFiguresNotStoredOrAnOpeningThatDoesNotBalance) {
    // Each row breaks one condition only: the first balances at 1000 against 1000 but is not
    // stored, the second is stored but is 1 short, 999 against 1000.
    const struct {
        bool unstored;
        const char* cash;  // the stored opening debit of 101 against 1000 on the credit side
        const char* message;
    } cases[] = {
        {true, "1000", "初始数据尚未保存，请先保存数据！"},
        {false, "999", "期初余额试算不平衡，不能启用帐套！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        recorder.messages.clear();
        frmWizard* w = open();
        // Both rounds use the default 1999 and 5. The books carry over from the first round, and
        // with figures stored any other year or period would be refused in step one.
        goTo(2);
        withBooks([&](engine::Database db) {
            db.execute("update kmmx set M05_Jfye = ? where km_id = '101'", {Money::fromUnits(QString(c.cash).toInt())});
            return db.execute("update kmmx set M05_Dfye = ? where km_id = '201'", {Money::fromUnits(1000)});
        });
        w->cmdIninData_Click();
        QPointer<QWidget> figures = WindowRegistry::Existing("frmInitData");
        FiguresStandIn::unstored = c.unstored;
        w->cmdNext_Click();
        w->cmdFinish_Click();
        settle();
        EXPECT_EQ(recorder.texts(), QStringList{c.message});
        EXPECT_EQ(recorder.messages.value(0).icon, forms::Icon::Information);
        EXPECT_FALSE(wizard.isNull());
        EXPECT_FALSE(figures.isNull());  // left open to put the figures right
        EXPECT_FALSE(modMain::gIniInfo);
        EXPECT_EQ(status().last(), "False");
        EXPECT_FALSE(accountMenusShown());
        EXPECT_EQ(modMain::gDatabase(), nullptr);
        // Both windows are removed so that the next round gets new ones. The wizard is deleted and
        // not closed, because closing it before the set is enabled would end the program.
        delete figures.data();
        delete wizard.data();
    }
}

TEST_F(WizardWindowTest, ASetUpResumedLaterOffersTheStoredYearAndFirstPeriod) {
    // Leaves the books as an interrupted set-up would: a stored year and first period, balanced
    // figures of 300 on each side, and the set not enabled.
    withBooks([](engine::Database db) {
        db.execute("update Status set Year = '1999', Month = '5', StartMonth = '5', Company = '学校', IniInfo = 0");
        db.execute("update kmmx set M05_Jfye = ? where km_id = '101'", {Money::fromUnits(300)});
        return db.execute("update kmmx set M05_Dfye = ? where km_id = '201'", {Money::fromUnits(300)});
    });
    frmWizard* w = open();
    EXPECT_EQ(w->txtDay(2)->text(), "1999");
    EXPECT_EQ(w->VScrollDay(2)->value(), 1999);
    EXPECT_EQ(w->txtDay(3)->text(), "5");
    EXPECT_EQ(w->VScrollDay(3)->value(), 5);
    // Nothing is typed before this. Had the boxes offered today's date instead of 1999 and 5, the
    // stored figures would have made this step refuse it.
    w->cmdNext_Click();
    EXPECT_TRUE(recorder.messages.isEmpty());
    ASSERT_EQ(w->step(), 1);
    EXPECT_EQ(modMain::gStartMonth, "5");
    while (w->step() < frmWizard::kLastStep)
        w->cmdNext_Click();
    w->cmdFinish_Click();
    settle();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_TRUE(modMain::gIniInfo);
}

TEST_F(WizardWindowTest, AFailedStoreIsReportedAndChangesNothing) {
    frmWizard* w = open();
    w->txtDWName()->setText("学校");
    w->txtDay(2)->setText("1999");
    w->txtDay(3)->setText("5");
    const QStringList before = status();
    {
        // The plan lives only in this block, so the checks and the retry below run without it.
        engine::FailurePlan plan;
        plan.failWrite(1);
        w->cmdNext_Click();
    }
    ASSERT_EQ(recorder.texts(), QStringList{"Error in application:Injected failure: disk I/O error"});
    EXPECT_EQ(w->step(), 0);
    EXPECT_EQ(status(), before);
    // The globals must not run ahead of the books: a store that failed leaves them as they were.
    EXPECT_EQ(modMain::gYear, "");
    EXPECT_EQ(modMain::gDatabase(), nullptr);

    recorder.messages.clear();
    // The same wizard goes on after the failure, and step one now succeeds on the second try.
    goTo(3);
    {
        engine::FailurePlan plan;
        // Here the failure comes at the commit, after the write itself, so the False read back
        // below shows that the write was undone.
        plan.failCommit();
        w->cmdFinish_Click();
    }
    settle();
    ASSERT_EQ(recorder.texts(), QStringList{"Error in application:Injected failure: disk I/O error"});
    EXPECT_FALSE(wizard.isNull());
    EXPECT_FALSE(modMain::gIniInfo);
    EXPECT_EQ(status().last(), "False");
    EXPECT_FALSE(accountMenusShown());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST_F(WizardWindowTest, ClosingBeforeFinishEndsTheProgramAndAfterwardsDoesNot) {
    ClosableWizard early;
    // Only the difference is compared, as the count may already stand above zero from earlier
    // tests in the same process.
    const int ends = modMain::EndCount();
    QCloseEvent close;
    // The handler is called directly, so the exception that stands for the program's end reaches
    // this line without passing through Qt's event delivery, which does not support exceptions.
    EXPECT_THROW(early.closeEvent(&close), ProgramEnded);
    EXPECT_EQ(modMain::EndCount(), ends + 1);

    modMain::gIniInfo = true;
    ClosableWizard late;
    QCloseEvent again;
    late.closeEvent(&again);
    // Close events start out accepted, so this shows that the handler did not turn it down.
    EXPECT_TRUE(again.isAccepted());
    EXPECT_EQ(modMain::EndCount(), ends + 1);
}

TEST_F(WizardWindowTest, CenterFormPlacesByTheMainWindowsOuterRectangle) {
    // All rows fit (left + width - 6375) / 2 and (top + height - 7050) / 2, with the half dropped.
    // For the first, 1000 + 6500 - 6375 = 1125 gives 562, and 1000 + 6500 - 7050 = 450 gives 225.
    // The last row gives -925: a negative result is kept, not raised to 0.
    const struct {
        QRect main;
        QPoint wizard;
    } cases[] = {
        {{1000, 1000, 6500, 6500}, {562, 225}},
        {{0, 0, 12000, 9000}, {2812, 975}},
        {{300, 200, 7000, 5000}, {462, -925}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frmWizard::CenterFormPosition(c.main), c.wizard) << c.main.x() << "," << c.main.y();

    main->setGeometry(forms::twipsRect(1000, 1000, 14000, 12000));
    // A wait cursor set by the caller must still be there after opening, so the wizard may neither
    // replace nor remove it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmWizard* w = open();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    const QPoint expected =
        forms::twipsToPixels(frmWizard::CenterFormPosition(forms::pixelsToTwips(main->frameGeometry())));
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(w->parentWidget())->pos(), expected);
    // Guards the check above: if the expected place were the corner, a window that was never moved
    // there could pass as well.
    EXPECT_NE(expected, QPoint(0, 0));
}

TEST_F(WizardWindowTest, AfterAnInitialisationItComesUpWithoutCenterForm) {
    main->setGeometry(forms::twipsRect(1000, 1000, 14000, 12000));
    wizard = qobject_cast<frmWizard*>(WindowRegistry::Get("frmWizard"));
    // ShowAsChild() is used in place of Display(), so the child is shown but not moved to the
    // computed position.
    wizard->ShowAsChild();
    auto* sub = qobject_cast<QMdiSubWindow*>(wizard->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isHidden());
    EXPECT_NE(sub->pos(),
              forms::twipsToPixels(frmWizard::CenterFormPosition(forms::pixelsToTwips(main->frameGeometry()))));
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(WizardWindowTest, ThereIsNothingToPrintWhileItIsTheActiveChild) {
    open();
    main->PrintCommand();
    EXPECT_EQ(recorder.texts(), QStringList{"当前没有可打印对象！"});
}

TEST_F(WizardWindowTest, BooksThatCannotBeReadAreReportedAndTheWizardCloses) {
    // The books go only now, after SetUp, so the main window comes up normally and the wizard is
    // the first to find them unreadable.
    QFile::remove(folder.dbPath());
    modMain::gIniInfo = true;  // so that closing here does not end the test program
    main->show();  // the report waits for the frame to come up, as it does at start-up
    open();
    settle();
    ASSERT_EQ(recorder.messages.size(), 1);
    // Only the prefix is compared, because the rest of the text comes from the engine.
    EXPECT_TRUE(recorder.last().startsWith("Error in application:"));
    EXPECT_TRUE(wizard.isNull());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

#include "WizardWindowTest.moc"
