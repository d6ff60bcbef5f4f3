// The set-up road as the administrator walks it through the windows: the first start of the
// supplied books brings up the wizard; unit, year and first period; two accounts added from the
// wizard's chart window; opening balances entered and balanced; Finish enables the set. The next
// start shows the period, and system initialisation from there starts the wizard over.
#include "accounts/AccountWindows.h"
#include "accounts/PeriodFigures.h"
#include "accounts/frmInit.h"
#include "accounts/frmInitData.h"
#include "accounts/frmSubModify.h"
#include "accounts/frmSubject.h"
#include "accounts/frmWizard.h"
#include "app/AppWindows.h"
#include "app/CDatabase.h"
#include "app/InstallationSettings.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/forms/EventLog.h"
#include "platform/forms/FlexGrid.h"
#include "tests/road/RoadSteps.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"
#include "users/UserWindows.h"
#include "users/frmLogin.h"
#include "users/frmPerson.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

using namespace testing_support;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QStringList kReducedMenus{"文件(&F)", "编辑(&E)", "视图(&V)", "帮助(&H)"};
const QStringList kAllMenus{"文件(&F)", "帐务(&P)", "工具(&T)", "维护(&W)", "编辑(&E)", "视图(&V)", "帮助(&H)"};

// Year, Month, StartMonth, Company, IniInfo.
QStringList status() {
    return withBooks([](engine::Database db) {
        auto rs = db.openRecordset("select * from Status");
        return QStringList{rs.text("Year"), rs.text("Month"), rs.text("StartMonth"), rs.text("Company"),
                           rs.text("IniInfo")};
    });
}

// "code name +" (detail) or "code name -" (summary) for the accounts of the codes.
QStringList accounts(const QStringList& codes) {
    return withBooks([&](engine::Database db) {
        QStringList out;
        for (auto rs = db.openRecordset("select km_id, km_name, km_mx from kmmx"); !rs.eof(); rs.moveNext())
            if (codes.contains(rs.text("km_id")))
                out << rs.text("km_id") + u' ' + rs.text("km_name") + (rs.flag("km_mx") ? " +" : " -");
        return out;
    });
}

PeriodFigures stored(const QString& code, int period) {
    return withBooks([&](engine::Database db) { return ReadPeriodFigures(db, code, period); });
}

PeriodFigures figures(int jflj, int dflj, int jfye, int dfye) {
    PeriodFigures f;
    f.jflj = Money::fromUnits(jflj);
    f.dflj = Money::fromUnits(dflj);
    f.jfye = Money::fromUnits(jfye);
    f.dfye = Money::fromUnits(dfye);
    return f;
}

class SetupRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        road::resetState();
        RegisterAppWindows();
        RegisterUserWindows();
        RegisterAccountWindows();
    }
    void TearDown() override {
        road::shutDown();
        forms::setEventLogFile(QString());
        road::resetState();
    }


    void start(const TempProgramFolder& folder) {
        ASSERT_NO_FATAL_FAILURE(road::startProgram(folder, "何文涛"));
        EXPECT_EQ(modMain::gUserLevel, Rights::kAdministrator);
    }

    frmMain* main() const { return qobject_cast<frmMain*>(modMain::gMainForm); }
    frmWizard* wizard() const { return qobject_cast<frmWizard*>(WindowRegistry::Existing("frmWizard")); }
    frmInitData* figuresWindow() const {
        return qobject_cast<frmInitData*>(WindowRegistry::Existing("frmInitData"));
    }
    QStringList visibleMenus() const {
        QStringList out;
        for (QAction* a : main()->menuBar()->actions())
            if (a->isVisible())
                out << a->text();
        return out;
    }
    QList<QWidget*> children() const { return road::shownChildren(main()); }

    MessageRecorder messages;
};

}  // namespace

TEST_F(SetupRoadTest, FromTheFirstStartThroughTheWizardToAnEnabledSetAndBackThroughInitialisation) {
    std::optional<TempProgramFolder> folder(std::in_place);

    // --- The first start of the supplied books: reduced menus and the wizard on step one.
    ASSERT_NO_FATAL_FAILURE(start(*folder));
    EXPECT_FALSE(modMain::gIniInfo);
    EXPECT_EQ(visibleMenus(), kReducedMenus);
    EXPECT_EQ(main()->PanelText("month"), "");
    ASSERT_TRUE(wizard());
    EXPECT_EQ(children(), QList<QWidget*>{wizard()});
    EXPECT_EQ(wizard()->step(), 0);
    EXPECT_EQ(wizard()->txtDWName()->text(), "Corvath Revenue Bureau");
    EXPECT_EQ(modMain::gDatabase(), nullptr);

    // --- Step one: the unit, year 2024 and the first period 3.
    ASSERT_NO_FATAL_FAILURE(road::fillStepOne(wizard(), "城关中学", "2024", "3"));
    EXPECT_EQ(wizard()->step(), 1);
    EXPECT_EQ(status(), (QStringList{"2024", "3", "3", "城关中学", "False"}));
    EXPECT_EQ(modMain::gStartMonth, "3");
    EXPECT_FALSE(modMain::gIniInfo);

    // --- Step two: a first-level account and a sub-account under it, from the chart window.
    bool chartShown = false;
    answerModal<frmSubject>([&](frmSubject* chart) {
        chartShown = true;
        road::addAccount(chart, "113", "预付帐款");
        road::addAccount(chart, "11301", "城关建筑公司");
        // The new accounts stand in the tree of their class: a summary node with its detail.
        EXPECT_TRUE(chart->isVisible());
        QTreeWidgetItem* parent = chart->nodeByKey("A113");
        EXPECT_TRUE(parent);
        if (parent) {
            EXPECT_EQ(frmSubject::imageKey(parent), "closed");
            ASSERT_EQ(parent->childCount(), 1);
            EXPECT_EQ(frmSubject::nodeKey(parent->child(0)), "A11301");
            EXPECT_EQ(frmSubject::imageKey(parent->child(0)), "leaf");
        }
        chart->button("cmdClose")->click();
    });
    wizard()->cmdCreateSubject()->click();
    letEventsRun();
    EXPECT_TRUE(chartShown);
    EXPECT_EQ(WindowRegistry::Existing("frmSubject"), nullptr);
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    EXPECT_EQ(accounts({"113", "11301"}), (QStringList{"113 预付帐款 -", "11301 城关建筑公司 +"}));
    EXPECT_EQ(messages.texts(), QStringList());

    // --- Step three: opening balances for period 3 beside the wizard.
    wizard()->cmdNext()->click();
    ASSERT_EQ(wizard()->step(), 2);
    wizard()->cmdIninData()->click();
    ASSERT_TRUE(figuresWindow());
    ASSERT_TRUE(figuresWindow()->isLoaded());
    EXPECT_TRUE(children().contains(figuresWindow()));
    EXPECT_TRUE(children().contains(wizard()));
    using Col = frmInitData::Column;
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "101", Col::ColYtdDebit, "300"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "101", Col::ColYtdCredit, "100"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "101", Col::ColOpeningDebit, "1000"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "10201", Col::ColOpeningDebit, "2000"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "11301", Col::ColOpeningDebit, "500"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "301", Col::ColYtdCredit, "200"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "301", Col::ColOpeningCredit, "3500"));

    // An account forgotten: back to the chart with the figures window open, and on from there.
    wizard()->cmdBack()->click();
    ASSERT_EQ(wizard()->step(), 1);
    answerModal<frmSubject>([&](frmSubject* chart) {
        road::addAccount(chart, "11302", "城关印刷厂");
        chart->button("cmdClose")->click();
    });
    wizard()->cmdCreateSubject()->click();
    letEventsRun();
    wizard()->cmdNext()->click();
    ASSERT_EQ(wizard()->step(), 2);
    wizard()->cmdIninData()->click();
    ASSERT_TRUE(figuresWindow());
    EXPECT_EQ(main()->ActiveChild(), figuresWindow());
    // Choosing the entry view again reads the chart anew and keeps what was typed.
    ASSERT_NO_FATAL_FAILURE(road::chooseView(figuresWindow(), frmInitData::kEntryView));
    EXPECT_EQ(messages.texts(), QStringList());
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "11302", Col::ColOpeningDebit, "200"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "301", Col::ColOpeningCredit, "3700"));

    // Finish while the typed figures are not stored yet enables nothing and drops nothing.
    wizard()->cmdNext()->click();
    ASSERT_EQ(wizard()->step(), 3);
    wizard()->cmdFinish()->click();
    letEventsRun();
    EXPECT_EQ(messages.texts(), QStringList{"初始数据尚未保存，请先保存数据！"});
    messages.messages.clear();
    EXPECT_FALSE(modMain::gIniInfo);
    ASSERT_TRUE(figuresWindow());
    EXPECT_EQ(figuresWindow()->grid()->textMatrix(1, Col::ColOpeningDebit), "1000.00");
    wizard()->cmdBack()->click();

    // The trial balance stores them and its totals agree on both sides of every pair.
    ASSERT_NO_FATAL_FAILURE(road::chooseView(figuresWindow(), frmInitData::kTrialView));
    EXPECT_EQ(messages.texts(), QStringList());
    forms::FlexGrid* grid = figuresWindow()->grid();
    const QStringList total = grid->rowTexts(grid->rows() - 1);
    ASSERT_EQ(total.size(), int(frmInitData::kColumns));
    EXPECT_EQ(total[Col::ColName], frmInitData::kTotal);
    EXPECT_EQ(total.mid(Col::ColYearDebit), (QStringList{"3500", "3500", "300", "300", "3700", "3700"}));
    for (int debit : {Col::ColYearDebit, Col::ColYtdDebit, Col::ColOpeningDebit})
        EXPECT_EQ(total[debit], total[debit + 1]) << debit;
    // The year opening is what the figures give; the period before the first holds the opening.
    EXPECT_EQ(stored("101", 0), figures(0, 0, 800, 0));
    EXPECT_EQ(stored("101", 3), figures(300, 100, 1000, 0));
    EXPECT_EQ(stored("101", 2), figures(300, 100, 1000, 0));
    EXPECT_EQ(stored("113", 3), figures(0, 0, 700, 0));
    EXPECT_EQ(stored("11302", 3), figures(0, 0, 200, 0));
    EXPECT_EQ(stored("301", 0), figures(0, 0, 0, 3500));
    ASSERT_NO_FATAL_FAILURE(road::chooseView(figuresWindow(), frmInitData::kSaveView));
    EXPECT_EQ(figuresWindow()->information()->text(), frmInitData::kSaved);
    EXPECT_EQ(messages.texts(), QStringList());

    // --- Step four: Finish enables the set, closes the figures and itself, shows the menus.
    wizard()->cmdNext()->click();
    ASSERT_EQ(wizard()->step(), 3);
    QPointer<frmWizard> finished = wizard();
    finished->cmdFinish()->click();
    letEventsRun();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_TRUE(finished.isNull());
    EXPECT_EQ(figuresWindow(), nullptr);
    EXPECT_TRUE(children().isEmpty());
    EXPECT_EQ(status(), (QStringList{"2024", "3", "3", "城关中学", "True"}));
    EXPECT_TRUE(modMain::gIniInfo);
    EXPECT_EQ(modMain::gYear, "2024");
    EXPECT_EQ(modMain::gMonth, "3");
    EXPECT_EQ(visibleMenus(), kAllMenus);
    EXPECT_EQ(main()->PanelText("month"), "2024年3期");
    EXPECT_EQ(modMain::gDatabase(), nullptr);

    // --- The next start of these books: the period in the status bar, every menu, no wizard.
    road::shutDown();
    QTemporaryDir carried;
    ASSERT_TRUE(QFile::copy(folder->dbPath(), carried.filePath("samples.mdb")));
    folder.reset();
    road::resetState();
    folder.emplace();
    ASSERT_TRUE(QFile::remove(folder->dbPath()));
    ASSERT_TRUE(QFile::copy(carried.filePath("samples.mdb"), folder->dbPath()));
    ASSERT_NO_FATAL_FAILURE(start(*folder));
    EXPECT_TRUE(modMain::gIniInfo);
    EXPECT_EQ(main()->PanelText("month"), "2024年3期");
    EXPECT_EQ(visibleMenus(), kAllMenus);
    EXPECT_EQ(wizard(), nullptr);
    EXPECT_TRUE(children().isEmpty());

    // --- 维护 → 系统初始化 by the administrator: the books are wiped, the account menus go and
    // the wizard starts again where it stands.
    QAction* init = main()->findChild<QAction*>("mnuRepairInit");
    ASSERT_TRUE(init);
    EXPECT_EQ(init->text(), "系统初始化");
    EXPECT_TRUE(init->isEnabled());
    bool initShown = false;
    answerModal<frmInit>([&](frmInit* dialog) {
        initShown = true;
        dialog->button(0)->click();
    });
    init->trigger();
    letEventsRun();
    EXPECT_TRUE(initShown);
    EXPECT_EQ(WindowRegistry::Existing("frmInit"), nullptr);
    EXPECT_EQ(messages.texts(), QStringList{"系统初始化完成！显示初始设置表单"});
    EXPECT_FALSE(modMain::gIniInfo);
    EXPECT_EQ(visibleMenus(), kReducedMenus);
    ASSERT_TRUE(wizard());
    EXPECT_EQ(children(), QList<QWidget*>{wizard()});
    EXPECT_EQ(wizard()->step(), 0);
    EXPECT_EQ(wizard()->txtDWName()->text(), "Corvath Revenue Bureau");
    EXPECT_EQ(status(), (QStringList{"", "", "", "Corvath Revenue Bureau", "False"}));
    // The chart stays, its figures are gone.
    EXPECT_EQ(accounts({"113", "11301", "11302"}),
              (QStringList{"113 预付帐款 -", "11301 城关建筑公司 +", "11302 城关印刷厂 +"}));
    for (int period : {0, 2, 3})
        EXPECT_EQ(stored("101", period), PeriodFigures()) << period;
    EXPECT_EQ(modMain::gDatabase(), nullptr);

    // The new wizard leads to an enabled set again: the next year from January, no figures.
    messages.messages.clear();
    ASSERT_NO_FATAL_FAILURE(road::fillStepOne(wizard(), "城关中学", "2025", "1"));
    while (wizard()->step() < frmWizard::kLastStep)
        wizard()->cmdNext()->click();
    wizard()->cmdFinish()->click();
    letEventsRun();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(wizard(), nullptr);
    EXPECT_TRUE(modMain::gIniInfo);
    EXPECT_EQ(status(), (QStringList{"2025", "1", "1", "城关中学", "True"}));
    EXPECT_EQ(visibleMenus(), kAllMenus);
}

TEST_F(SetupRoadTest, AFirstPeriodChangedWhileTheFiguresWindowIsOpenTakesTheFiguresOfTheNewPeriod) {
    TempProgramFolder folder;
    ASSERT_NO_FATAL_FAILURE(start(folder));
    ASSERT_NO_FATAL_FAILURE(road::fillStepOne(wizard(), "城关中学", "2024", "1"));
    wizard()->cmdNext()->click();
    wizard()->cmdIninData()->click();
    using Col = frmInitData::Column;
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "101", Col::ColOpeningDebit, "1000"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "201", Col::ColOpeningCredit, "1000"));

    // Back to step one before anything is stored: another unit name keeps the typed figures,
    // period 5 instead of 1 does not.
    wizard()->cmdBack()->click();
    wizard()->cmdBack()->click();
    ASSERT_NO_FATAL_FAILURE(road::fillStepOne(wizard(), "城关第一中学", "2024", "1"));
    letEventsRun();
    ASSERT_TRUE(figuresWindow());
    EXPECT_EQ(figuresWindow()->grid()->textMatrix(1, Col::ColOpeningDebit), "1000.00");
    wizard()->cmdBack()->click();
    ASSERT_NO_FATAL_FAILURE(road::fillStepOne(wizard(), "城关中学", "2024", "5"));
    letEventsRun();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(modMain::gStartMonth, "5");
    EXPECT_EQ(figuresWindow(), nullptr);
    EXPECT_EQ(children(), QList<QWidget*>{wizard()});

    // Opened again, it asks for period 5's figures, year-to-date included, and stores them there.
    wizard()->cmdNext()->click();
    wizard()->cmdIninData()->click();
    ASSERT_TRUE(figuresWindow());
    EXPECT_GT(figuresWindow()->grid()->colWidth(Col::ColYtdDebit), 0);
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "101", Col::ColYtdDebit, "400"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "101", Col::ColOpeningDebit, "1200"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "201", Col::ColYtdDebit, "100"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(figuresWindow(), "201", Col::ColOpeningCredit, "1200"));
    ASSERT_NO_FATAL_FAILURE(road::chooseView(figuresWindow(), frmInitData::kSaveView));
    EXPECT_EQ(figuresWindow()->information()->text(), frmInitData::kSaved);
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(stored("101", 5), figures(400, 0, 1200, 0));
    EXPECT_EQ(stored("101", 4), figures(400, 0, 1200, 0));
    EXPECT_EQ(stored("101", 0), figures(0, 0, 800, 0));
    EXPECT_EQ(stored("101", 1), PeriodFigures());
    EXPECT_EQ(stored("201", 0), figures(0, 0, 0, 1300));
    EXPECT_EQ(status(), (QStringList{"2024", "5", "5", "城关中学", "False"}));
}
