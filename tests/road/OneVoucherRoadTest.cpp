// The road of one voucher, end to end, as the users walk it through the windows on a fresh copy of
// the supplied books: the administrator sets up 2024 from period 3 in the wizard; the maker enters
// a two-line voucher; the auditor audits it; posting; the general and the detail ledger show its
// figures, their previews page and zoom, and printing writes PDF sheets; closing moves on to
// period 4; reverse closing and reverse posting bring the books back. The voucher is dated inside
// the period, so the road never depends on today's date.
#include "accounts/AccountWindows.h"
#include "accounts/PeriodFigures.h"
#include "app/AppWindows.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "ledgers/LedgerWindows.h"
#include "ledgers/frmAll.h"
#include "ledgers/frmAllView.h"
#include "ledgers/frmPart.h"
#include "ledgers/frmPartView.h"
#include "platform/forms/FlexGrid.h"
#include "platform/preview/SystemPrinter.h"
#include "platform/preview/ctlPreViewPrint.h"
#include "printing/GridPreviewWindow.h"
#include "printing/PrintingWindows.h"
#include "tests/road/RoadSteps.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"
#include "users/UserWindows.h"
#include "vouchers/VoucherWindows.h"
#include "vouchers/frmEntry.h"
#include "vouchers/PeriodWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testing_support;
using forms::FlexGrid;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kAdministrator = QStringLiteral("何文涛");
const QString kMaker = QStringLiteral("许慧敏");
const QString kAuditor = QStringLiteral("邓立新");
const QDate kVoucherDate(2024, 3, 15);

// "id|date|maker|auditor|poster", then one "code|summary|debit|credit" per line.
QStringList storedVouchers() {
    return withBooks([](engine::Database db) {
        QStringList out;
        for (auto rs = db.openRecordset("select * from jzpz order by pz_id"); !rs.eof(); rs.moveNext())
            out << QStringList{rs.text("pz_id"), rs.text("pz_date"), rs.text("pz_zd").trimmed(),
                               rs.text("pz_sh").trimmed(), rs.text("pz_jz").trimmed()}
                       .join(u'|');
        for (auto rs = db.openRecordset("select * from pzmx order by pz_id, rowid"); !rs.eof(); rs.moveNext())
            out << QStringList{rs.text("km_id"), rs.text("pz_zy"), rs.text("jf_je"), rs.text("df_je")}.join(u'|');
        return out;
    });
}

PeriodFigures stored(const QString& code, int period) {
    return withBooks([&](engine::Database db) { return ReadPeriodFigures(db, code, period); });
}

QString storedMonth() {
    return withBooks([](engine::Database db) { return db.openRecordset("select Month from Status").text("Month"); });
}

PeriodFigures figures(int jffs, int dffs, int jflj, int dflj, int jfye, int dfye) {
    return {Money::fromUnits(jffs), Money::fromUnits(dffs), Money::fromUnits(jflj),
            Money::fromUnits(dflj), Money::fromUnits(jfye), Money::fromUnits(dfye)};
}

template <typename T = QWidget>
T* child(QWidget* window, const char* name) {
    T* w = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_TRUE(w) << name;
    return w;
}

// Presses a toolbar key of a print window, whichever kind of control carries it.
void press(QWidget* window, const char* key) {
    if (auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(key))) {
        button->click();
        return;
    }
    auto* action = window->findChild<QAction*>(QString::fromLatin1(key));
    ASSERT_TRUE(action) << key;
    action->trigger();
}

class OneVoucherRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        road::resetState();
        RegisterAppWindows();
        RegisterUserWindows();
        RegisterAccountWindows();
        RegisterVoucherWindows();
        RegisterLedgerWindows();
        RegisterPrintingWindows();
        ASSERT_TRUE(printFolder.isValid());
        preview::SystemPrinter::SetPrintToFile(true);
        preview::SystemPrinter::SetPrintFolder(printFolder.path());
    }
    void TearDown() override {
        road::shutDown();
        preview::SystemPrinter::SetPrintFolder(QString());
        road::resetState();
    }

    frmMain* main() const { return qobject_cast<frmMain*>(modMain::gMainForm); }
    QAction* item(const char* name) const {
        QAction* a = main()->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(a) << name;
        EXPECT_TRUE(a && a->isEnabled()) << name;
        return a;
    }

    // 文件 → 更换操作员.
    void switchTo(const QString& user) {
        road::logInWhenAsked(user);
        item("mnuFileLogin")->trigger();
        letEventsRun();
        ASSERT_EQ(modMain::gUserName, user);
    }

    // Runs `action` in voucher entry opened modally from the frame's menu item; the action closes it.
    void inEntry(const char* name, std::function<void(frmEntry*)> action) {
        bool shown = false;
        answerModal<frmEntry>([&](frmEntry* entry) {
            shown = true;
            action(entry);
            letEventsRun();
            if (WindowRegistry::Existing("frmEntry"))  // a failed step left it open: end the loop
                entry->hide();
        });
        item(name)->trigger();
        letEventsRun();
        EXPECT_TRUE(shown) << name;
    }

    // Runs one period window from its menu item: its first button, then its second closes it.
    void runPeriodWindow(const char* name, const QString& done, const QString& panel) {
        SCOPED_TRACE(name);
        messages.messages.clear();
        answerModal<PeriodWindow>([](PeriodWindow* w) {
            w->button(0)->click();
            w->button(1)->click();
        });
        item(name)->trigger();
        letEventsRun();
        EXPECT_EQ(messages.texts(), QStringList{done});
        EXPECT_EQ(main()->PanelText("month"), panel);
    }

    // The print preview of the active ledger window: its page text, paging beyond the last page,
    // 200%, then every sheet printed to PDF. Returns the files written.
    QStringList previewAndPrint(const QString& pageText) {
        QStringList written;
        messages.messages.clear();
        bool shown = false;
        answerModal<GridPreviewWindow>([&](GridPreviewWindow* w) {
            shown = true;
            EXPECT_EQ(w->windowTitle(), "打印预览");
            EXPECT_EQ(w->page(), 1);
            EXPECT_EQ(w->information()->text(), pageText);
            press(w, "next");
            EXPECT_EQ(messages.texts(), QStringList{"已到最后一页！"});
            EXPECT_EQ(w->page(), 1);
            w->zoomBox()->showPopup();
            w->zoomBox()->hidePopup();
            w->ZoomChosen(w->zoomBox()->findText("200%"));
            EXPECT_EQ(w->zoom(), 2);
            EXPECT_EQ(w->page(), 1);
            EXPECT_FALSE(w->surface()->page().items.empty());
            press(w, "print");
            written = QDir(printFolder.path()).entryList({"*.pdf"}, QDir::Files, QDir::Time);
            press(w, "exit");
        });
        main()->PrintCommand();
        letEventsRun();
        EXPECT_TRUE(shown);
        return written;
    }

    QTemporaryDir printFolder;
    MessageRecorder messages;
};

}  // namespace

TEST_F(OneVoucherRoadTest, FromSetUpThroughVoucherLedgersAndPrintingToClosingAndBack) {
    TempProgramFolder folder;
    using Col = frmInitData::Column;

    // --- The administrator sets up 2024 from period 3: a bank account added under 102, opening
    // balances entered and balanced, Finish.
    ASSERT_NO_FATAL_FAILURE(road::startProgram(folder, kAdministrator));
    auto* wizard = qobject_cast<frmWizard*>(WindowRegistry::Existing("frmWizard"));
    ASSERT_TRUE(wizard);
    ASSERT_NO_FATAL_FAILURE(road::fillStepOne(wizard, "城关中学", "2024", "3"));
    answerModal<frmSubject>([&](frmSubject* chart) {
        road::addAccount(chart, "10203", "农业银行");
        chart->button("cmdClose")->click();
    });
    wizard->cmdCreateSubject()->click();
    letEventsRun();
    wizard->cmdNext()->click();
    wizard->cmdIninData()->click();
    auto* opening = qobject_cast<frmInitData*>(WindowRegistry::Existing("frmInitData"));
    ASSERT_TRUE(opening);
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(opening, "101", Col::ColOpeningDebit, "500"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(opening, "10203", Col::ColOpeningDebit, "2000"));
    ASSERT_NO_FATAL_FAILURE(road::enterOpening(opening, "301", Col::ColOpeningCredit, "2500"));
    ASSERT_NO_FATAL_FAILURE(road::chooseView(opening, frmInitData::kTrialView));
    ASSERT_NO_FATAL_FAILURE(road::chooseView(opening, frmInitData::kSaveView));
    EXPECT_EQ(opening->information()->text(), frmInitData::kSaved);
    wizard->cmdNext()->click();
    wizard->cmdFinish()->click();
    letEventsRun();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_TRUE(modMain::gIniInfo);
    EXPECT_EQ(main()->PanelText("month"), "2024年3期");
    EXPECT_EQ(stored("10203", 2), figures(0, 0, 0, 0, 2000, 0));
    EXPECT_EQ(stored("102", 3), figures(0, 0, 0, 0, 2000, 0));

    // --- The maker: a two-line voucher dated 15 March, cash drawn from the new bank account.
    ASSERT_NO_FATAL_FAILURE(switchTo(kMaker));
    inEntry("mnuAccEntry", [&](frmEntry* w) {
        EXPECT_EQ(w->ID(), 1);
        w->dateEdit()->setDate(kVoucherDate);
        ASSERT_NO_FATAL_FAILURE(road::pickAccount(w, 1, "101"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 1, frmEntry::ColSummary, "提取现金"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 1, frmEntry::ColDebit, "300"));
        ASSERT_NO_FATAL_FAILURE(road::pickAccount(w, 2, "10203"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 2, frmEntry::ColSummary, "提取现金"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 2, frmEntry::ColCredit, "300"));
        EXPECT_EQ(w->label("lblDx")->text(), AmountToCapital(Money::fromUnits(300)));
        w->menuItem("mnuFileSave")->trigger();
        EXPECT_TRUE(w->Successed());
        w->button(24)->trigger();  // 退出
    });
    EXPECT_EQ(messages.texts(), QStringList());
    const QStringList lines{"101|提取现金|300|0", "10203|提取现金|0|300"};
    EXPECT_EQ(storedVouchers(), QStringList{"1|2024-03-15|许慧敏||"} + lines);

    // --- The auditor audits it.
    ASSERT_NO_FATAL_FAILURE(switchTo(kAuditor));
    inEntry("mnuAccAudit", [&](frmEntry* w) {
        EXPECT_EQ(w->ID(), 1);
        w->button(17)->trigger();  // 审核
        w->close();
    });
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(storedVouchers(), QStringList{"1|2024-03-15|许慧敏|邓立新|"} + lines);

    // --- The administrator posts period 3: the voucher reaches its accounts and their parents.
    ASSERT_NO_FATAL_FAILURE(switchTo(kAdministrator));
    ASSERT_NO_FATAL_FAILURE(runPeriodWindow("mnuAccKeep", "过帐完成！", "2024年3期"));
    EXPECT_EQ(storedVouchers(), QStringList{"1|2024-03-15|许慧敏|邓立新|何文涛"} + lines);
    EXPECT_EQ(stored("101", 3), figures(300, 0, 300, 0, 800, 0));
    EXPECT_EQ(stored("10203", 3), figures(0, 300, 0, 300, 1700, 0));
    EXPECT_EQ(stored("102", 3), figures(0, 300, 0, 300, 1700, 0));

    // --- The general ledger of period 3 at level 2: three rows for each account that moved or
    // holds a balance, in code order.
    messages.messages.clear();
    answerModal<frmAllView>([](frmAllView* d) {
        EXPECT_EQ(d->periodBox()->text(), "3");
        d->levelBar()->setValue(2);
        EXPECT_EQ(d->levelBox()->text(), "2");
        child<QPushButton>(d, "cmdInit_0")->click();
    });
    item("mnuAccAll")->trigger();
    letEventsRun();
    EXPECT_EQ(messages.texts(), QStringList());
    auto* general = qobject_cast<frmAll*>(WindowRegistry::Existing("frmAll"));
    ASSERT_TRUE(general);
    EXPECT_EQ(main()->ActiveChild(), general);
    EXPECT_EQ(general->titleLabel()->text(), "总分类帐");
    EXPECT_EQ(general->periodLabel()->text(), "会计期间：2024年3月");
    FlexGrid* grid = general->grid();
    QStringList shown;
    for (int r = 1; r < grid->rows(); ++r)
        shown << grid->rowTexts(r).mid(1).join(u'|');
    EXPECT_EQ(shown, (QStringList{
                         "101 |现金 |---期初余额--- |||借 |500.00",
                         "101 |现金 |---本期发生--- |300.00||借 |800.00",
                         "101 |现金 |---本期累计--- |300.00|| |",
                         "102 |银行存款 |---期初余额--- |||借 |2000.00",
                         "102 |银行存款 |---本期发生--- ||300.00|借 |1700.00",
                         "102 |银行存款 |---本期累计--- ||300.00| |",
                         "10203 |农业银行 |---期初余额--- |||借 |2000.00",
                         "10203 |农业银行 |---本期发生--- ||300.00|借 |1700.00",
                         "10203 |农业银行 |---本期累计--- ||300.00| |",
                         "301 |固定基金 |---期初余额--- |||贷 |2500.00",
                         "301 |固定基金 |---本期发生--- |||贷 |2500.00",
                         "301 |固定基金 |---本期累计--- ||| |",
                     }));
    const QStringList generalSheets = previewAndPrint("第  1页(共  1页)");
    EXPECT_EQ(generalSheets.size(), 1);
    EXPECT_EQ(messages.texts(),
              (QStringList{"已到最后一页！", "共有1张打印第1张否?",
                           "已打印到文件：" + QDir(printFolder.path()).filePath(generalSheets.value(0))}));

    // --- The detail ledger of 101 for period 3: the opening, the voucher's line with the running
    // balance, which ends at the general ledger's closing balance, and the totals.
    messages.messages.clear();
    answerModal<frmPartView>([](frmPartView* d) {
        EXPECT_FALSE(d->unpostedBox()->isChecked());
        d->cboSubject_DropDown(0);
        const auto found = d->pickList()->findItems(PickListItem("101", QString()).left(16), Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1);
        d->List1_Click(d->pickList()->row(found.first()));
        EXPECT_EQ(d->accountCaption(), "明细科目101(现金)");
        child<QPushButton>(d, "cmdInit_0")->click();
    });
    item("mnuAccPart")->trigger();
    letEventsRun();
    EXPECT_EQ(messages.texts(), QStringList());
    auto* detail = qobject_cast<frmPart*>(WindowRegistry::Existing("frmPart"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(main()->ActiveChild(), detail);
    EXPECT_EQ(detail->accountLabel()->text(), "明细科目101(现金)");
    EXPECT_EQ(detail->periodLabel()->text(), "会计期间：2024年3月");
    grid = detail->grid();
    shown.clear();
    for (int r = 1; r < grid->rows(); ++r)
        shown << grid->rowTexts(r).mid(2).join(u'|');
    EXPECT_EQ(shown, (QStringList{
                         "|---期初余额--- |||借 |500.00",
                         "1 |提取现金 |300.00||借 |800.00",
                         "|---本期合计--- |300.00|| |",
                         "|---本期累计--- |300.00|| |",
                     }));
    const QStringList detailSheets = previewAndPrint("第  1页(共  1页)");
    EXPECT_EQ(detailSheets.size(), 2);  // the general ledger's sheet and this one
    EXPECT_EQ(messages.texts().value(1), "共有1张打印第1张否?");
    for (const QString& file : detailSheets) {
        QFile pdf(QDir(printFolder.path()).filePath(file));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5) == "%PDF-") << file.toStdString();
    }

    // --- Closing moves on to period 4; reverse closing and reverse posting bring period 3 back.
    messages.messages.clear();
    ASSERT_NO_FATAL_FAILURE(runPeriodWindow("mnuAccBalance", "结帐完成！", "2024年4期"));
    EXPECT_EQ(storedMonth(), "4");
    EXPECT_EQ(stored("101", 4), figures(0, 0, 300, 0, 800, 0));
    ASSERT_NO_FATAL_FAILURE(runPeriodWindow("mnuToolUnBalance", "反结帐完成！", "2024年3期"));
    ASSERT_NO_FATAL_FAILURE(runPeriodWindow("mnuToolUnKeep", "反过帐完成！", "2024年3期"));
    EXPECT_EQ(storedMonth(), "3");
    EXPECT_EQ(storedVouchers(), QStringList{"1|2024-03-15|许慧敏|邓立新|"} + lines);
    EXPECT_EQ(stored("101", 3), figures(0, 0, 0, 0, 500, 0));
    EXPECT_EQ(stored("102", 3), figures(0, 0, 0, 0, 2000, 0));
}
