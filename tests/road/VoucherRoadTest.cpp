// The road of one voucher through the windows of the frame: the maker types a balanced voucher in
// voucher entry and saves it, the auditor audits it, the journal lists it with the auditor's name,
// and a double-click on it opens it in voucher entry again. The stored rows are read at each step.
#include "accounts/Wizard.h"
#include "app/AppWindows.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/FlexGrid.h"
#include "tests/road/RoadSteps.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"
#include "vouchers/VoucherWindows.h"
#include "vouchers/frmEntry.h"
#include "vouchers/frmView.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace testing_support;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
using forms::FlexGrid;

namespace {

const QString kMaker = QStringLiteral("许慧敏");
const QString kAuditor = QStringLiteral("邓立新");

// "id|date|maker|auditor|poster|attachments", then one "code|name|summary|debit|credit" per line
// in the order written.
QStringList stored() {
    return withBooks([](engine::Database db) {
        QStringList out;
        for (auto rs = db.openRecordset("select * from jzpz order by pz_id"); !rs.eof(); rs.moveNext())
            out << QStringList{rs.text("pz_id"), rs.text("pz_date"), rs.text("pz_zd"), rs.text("pz_sh"),
                               rs.text("pz_jz"), rs.text("pz_fjzs")}
                       .join(u'|');
        for (auto rs = db.openRecordset("select * from pzmx order by pz_id, rowid"); !rs.eof(); rs.moveNext())
            out << QStringList{rs.text("pz_id"), rs.text("km_id"), rs.text("km_name"), rs.text("pz_zy"),
                               rs.text("jf_je"), rs.text("df_je")}
                       .join(u'|');
        return out;
    });
}

class VoucherRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetState();
        RegisterAppWindows();
        RegisterVoucherWindows();
        // The supplied books enabled for the current year and period, so today is a voucher date.
        withBooks([&](engine::Database db) {
            const Wizard::StartResult r = Wizard::StoreStart(db, QStringLiteral("城关中学"), today.year(), today.month());
            EXPECT_EQ(r.verdict, Wizard::StartVerdict::Stored);
            Wizard::EnableAccountSet(db);
            return 0;
        });
        modMain::SetAccountSet({today.year(), today.month(), today.month(), true, QStringLiteral("城关中学")});
        main = std::make_unique<frmMain>();
        modMain::gMainForm = main.get();
        main->show();
        letEventsRun();
    }
    void TearDown() override {
        deleteWindows();
        main.reset();
        modMain::gMainForm = nullptr;
        letEventsRun();
        modMain::ReleaseDatabase();
        resetState();
    }
    static void resetState() {
        using namespace modMain;
        SetAccountSet({});
        gLoggedIn = false;
        for (QString* s : {&gYear, &gMonth, &gStartMonth, &gUserName, &gUserLevel})
            s->clear();
    }
    // What the login leaves for the operator.
    static void login(const QString& name, const QString& role) {
        modMain::gUserName = name;
        modMain::gUserLevel = role;
        modMain::gLoggedIn = true;
    }

    // Runs `action` in voucher entry opened modally from the frame's menu item `item`; the action
    // closes the window, which must then be gone.
    void inEntry(const char* item, std::function<void(frmEntry*)> action) {
        QAction* menu = main->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_TRUE(menu) << item;
        ASSERT_TRUE(menu->isEnabled()) << item;
        bool shown = false;
        whenModal([&](QWidget* w) {
            shown = true;
            auto* entry = qobject_cast<frmEntry*>(w);
            ASSERT_TRUE(entry) << "modal window: " << (w ? w->metaObject()->className() : "none");
            ASSERT_TRUE(entry->isLoaded());
            action(entry);
            letEventsRun();
            if (WindowRegistry::Existing("frmEntry"))  // a failed step left it open: end the loop
                w->hide();
        });
        menu->trigger();
        letEventsRun();
        EXPECT_TRUE(shown) << item;
        EXPECT_EQ(WindowRegistry::Existing("frmEntry"), nullptr) << item;
    }

    QList<QWidget*> children() const { return road::shownChildren(main.get()); }
    void doubleClick(FlexGrid* grid, int row, int col) {
        grid->showCell(row, col);
        QApplication::processEvents();
        const QPoint at = grid->viewport()->mapFrom(grid, grid->cellRectAt(row, col).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        letEventsRun();
    }

    const QDate today = QDate::currentDate();
    TempProgramFolder folder;
    MessageRecorder messages;
    std::unique_ptr<frmMain> main;
};

}  // namespace

TEST_F(VoucherRoadTest, AMakerSavesABalancedVoucherAnAuditorAuditsItAndTheJournalShowsIt) {
    ASSERT_EQ(stored(), QStringList());
    const QString date = today.toString(Qt::ISODate);
    const QStringList lines{"1|101|现金|提取现金|100|0", "1|10201|工商银行|提取现金|0|100"};

    // --- The maker: 凭证录入 opens on a new voucher 1 dated today; two lines typed and saved.
    login(kMaker, Rights::kVoucherMaker);
    inEntry("mnuAccEntry", [&](frmEntry* w) {
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(w->ID(), 1);
        EXPECT_EQ(w->voucherNumber()->text(), "1");
        EXPECT_EQ(w->dateEdit()->date(), today);
        EXPECT_EQ(w->label("lblzd")->text(), kMaker);
        ASSERT_TRUE(w->AllowEdit());
        ASSERT_NO_FATAL_FAILURE(road::pickAccount(w, 1, "101"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 1, frmEntry::ColSummary, "提取现金"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 1, frmEntry::ColDebit, "100"));
        ASSERT_NO_FATAL_FAILURE(road::pickAccount(w, 2, "10201"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 2, frmEntry::ColSummary, "提取现金"));
        ASSERT_NO_FATAL_FAILURE(road::typeCell(w, 2, frmEntry::ColCredit, "100"));
        EXPECT_EQ(w->grid()->rowTexts(1), (QStringList{"", "现金", "提取现金", "100.00", "", "101"}));
        EXPECT_EQ(w->grid()->rowTexts(2), (QStringList{"", "工商银行", "提取现金", "", "100.00", "10201"}));
        EXPECT_EQ(w->label("lblJf")->text(), "100.00");
        EXPECT_EQ(w->label("lblDf")->text(), "100.00");
        EXPECT_EQ(w->label("lblDx")->text(), AmountToCapital(Money::fromUnits(100)));
        EXPECT_EQ(stored(), QStringList());  // nothing stored before the save

        w->menuItem("mnuFileSave")->trigger();
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_TRUE(w->Successed());
        EXPECT_EQ(stored(), QStringList{"1|" + date + "|许慧敏| | |0"} + lines);
        EXPECT_EQ(w->NextIDValue(), 2);
        EXPECT_TRUE(w->isVisible());

        w->button(24)->trigger();  // 退出
    });
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(stored(), QStringList{"1|" + date + "|许慧敏| | |0"} + lines);

    // --- The auditor: 凭证审核 shows voucher 1 read-only; the audit is stored on stepping on.
    login(kAuditor, Rights::kVoucherAuditor);
    inEntry("mnuAccAudit", [&](frmEntry* w) {
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(w->ID(), 1);
        EXPECT_FALSE(w->AllowEdit());
        EXPECT_EQ(w->label("lblzd")->text(), kMaker);
        EXPECT_EQ(w->label("lblsh")->text(), "");
        EXPECT_EQ(w->grid()->rows(), 3);
        EXPECT_EQ(w->grid()->textMatrix(1, frmEntry::ColAccount).trimmed(), "现金");
        EXPECT_EQ(w->grid()->textMatrix(2, frmEntry::ColCredit), "100.00");

        w->button(17)->trigger();  // 审核
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(w->label("lblsh")->text(), kAuditor);
        EXPECT_EQ(stored().first(), "1|" + date + "|许慧敏| | |0");  // shown, not yet stored

        w->button(14)->trigger();  // 下一张凭证: stores, then there is none
        EXPECT_EQ(messages.texts(), QStringList{"已到最后一条记录!"});
        EXPECT_EQ(stored(), QStringList{"1|" + date + "|许慧敏|邓立新| |0"} + lines);
        EXPECT_EQ(w->ID(), 1);

        // Auditing again is refused; closing stores nothing more.
        w->button(17)->trigger();
        EXPECT_EQ(messages.texts().mid(1), QStringList{Rights::kAlreadyAudited});
        w->close();
    });
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(stored(), QStringList{"1|" + date + "|许慧敏|邓立新| |0"} + lines);
    messages.messages.clear();

    // --- 凭证查询: the journal, a child window of the frame, lists the two lines.
    QAction* journalItem = main->findChild<QAction*>("mnuAccCx");
    ASSERT_TRUE(journalItem);
    journalItem->trigger();
    letEventsRun();
    auto* journal = qobject_cast<frmView*>(WindowRegistry::Existing("frmView"));
    ASSERT_TRUE(journal);
    EXPECT_EQ(children(), QList<QWidget*>{journal});
    EXPECT_EQ(main->ActiveChild(), journal);
    EXPECT_EQ(messages.texts(), QStringList());
    FlexGrid* grid = journal->grid();
    ASSERT_EQ(grid->rows(), 3);
    const QString shortDate = QLocale(QLocale::Chinese, QLocale::China).toString(today, QLocale::ShortFormat) + ' ';
    EXPECT_EQ(grid->rowTexts(1), (QStringList{"", shortDate, "许慧敏 ", "邓立新 ", "未过帐", "1 ", "提取现金 ",
                                              "101 ", "现金 ", "100.00", ""}));
    EXPECT_EQ(grid->rowTexts(2), (QStringList{"", shortDate, "许慧敏 ", "邓立新 ", "未过帐", "1 ", "提取现金 ",
                                              "10201 ", "工商银行 ", "", "100.00"}));

    // --- A double-click on the voucher's second line opens it in voucher entry beside the journal.
    doubleClick(grid, 2, frmView::ColSummary);
    auto* entry = qobject_cast<frmEntry*>(WindowRegistry::Existing("frmEntry"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(entry->isModal());
    EXPECT_EQ(entry->ID(), 1);
    EXPECT_EQ(entry->label("lblsh")->text(), kAuditor);
    EXPECT_EQ(entry->label("lblJf")->text(), "100.00");
    EXPECT_EQ(entry->grid()->textMatrix(1, frmEntry::ColCode).trimmed(), "101");
    EXPECT_EQ(entry->grid()->textMatrix(2, frmEntry::ColCode).trimmed(), "10201");
    EXPECT_FALSE(entry->AllowEdit());
    EXPECT_TRUE(children().contains(journal));

    // Closed again, the voucher stays as the auditor left it.
    QPointer<frmEntry> closed(entry);
    entry->close();
    letEventsRun();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(WindowRegistry::Existing("frmEntry"), nullptr);
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(stored(), QStringList{"1|" + date + "|许慧敏|邓立新| |0"} + lines);

    // --- The maker again, the journal still open: 凭证录入 starts voucher 2; left empty, it
    // closes without storing anything.
    login(kMaker, Rights::kVoucherMaker);
    inEntry("mnuAccEntry", [&](frmEntry* w) {
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(w->ID(), 2);
        EXPECT_TRUE(w->AllowEdit());
        EXPECT_TRUE(w->IsEmpty());
        w->close();
    });
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(stored(), QStringList{"1|" + date + "|许慧敏|邓立新| |0"} + lines);
    EXPECT_EQ(children(), QList<QWidget*>{journal});
}
