// The posting, closing and reversal windows on the supplied chart: their texts, the period boxes,
// each outcome's message and icon, the current period in the books, in gMonth, in the boxes and
// in the main window's panel, and an engine failure part-way.
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FailureInjection.h"
#include "platform/forms/Twips.h"
#include "tests/support/Books.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"
#include "vouchers/frmBalance.h"
#include "vouchers/frmKeep.h"
#include "vouchers/frmUnBalance.h"
#include "vouchers/frmUnKeep.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace testing_support;
using forms::Icon;

namespace {

// Stored in pz_sh by the tests as the mark of an audited voucher. kOperator is the logged-in user
// and also the name expected in pz_jz after a posting run, so the two differ to keep auditing and
// posting apart.
const QString kAuditor = QStringLiteral("邓立新");
const QString kOperator = QStringLiteral("何文涛");
// The prefix is the one the windows also show when the books cannot be opened; the rest is the
// text of the failure that FailurePlan injects.
const QString kInjected = QStringLiteral("Error in application:Injected failure: disk I/O error");


void sql(const QString& statement, const QVariantList& params = {}) {
    withBooks([&](engine::Database db) { return db.execute(statement, params); });
}

// Every row of the tables the four runs read or write.
std::vector<std::string> everything() {
    // Tests take this list before a run and compare it afterwards, so equality shows that a
    // refused or failed run changed nothing. A run that starts writing to a further table needs
    // that table named here, or the comparison will miss it.
    return withBooks([](engine::Database db) { return tablesOf(db, {"Status", "kmmx", "jzpz", "pzmx"}); });
}

QString field(const QString& statement, const QVariantList& params = {}) {
    return withBooks([&](engine::Database db) {
        auto rs = db.openRecordset(statement, params);
        return rs.eof() ? QStringLiteral("<none>") : rs.text(rs.fieldNames().first());
    });
}

QString storedMonth() { return field("select Month from Status"); }
// An unposted voucher holds a single space in pz_jz, which the trim turns into "". Tests therefore
// compare with "" for unposted and with kOperator for posted.
QString poster(int id) { return field("select pz_jz from jzpz where pz_id = ?", {id}).trimmed(); }

// A voucher of 100 from the bank to cash, dated in `month` of 2024.
void voucher(int id, int month, const QString& auditor, const QString& posterName = QStringLiteral(" ")) {
    sql("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) values (?, ?, '许慧敏', ?, ?, 1)",
        {id, QDate(2024, month, 5), auditor, posterName});
    // Debit 100 on 101 and credit 100 on 10201 keep the voucher balanced, so a test that wants an
    // unbalanced one has to add lines of its own.
    sql("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, '101', '现金', '提取现金', ?, 0)",
        {id, Money::fromUnits(100)});
    sql("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, '10201', '工商银行', '提取现金', 0, ?)",
        {id, Money::fromUnits(100)});
}

// One message as the user saw it. The defaulted equality lets whole lists be compared, so a wrong
// text, icon, number or order of messages fails in a single check.
struct Shown {
    QString text;
    Icon icon;
    bool operator==(const Shown&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown.
// It makes a failed comparison print the text and icon.
void PrintTo(const Shown& s, std::ostream* os) { *os << s.text.toStdString() << " (icon " << int(s.icon) << ")"; }
// Comparing with a one-element list also fails when a run shows a second message or none.
QList<Shown> one(const QString& text, Icon icon) { return {Shown{text, icon}}; }

class PeriodWindowsTest : public ::testing::Test {
protected:
    // The books and the in-memory state both start at period 3 of 2024. They have to agree,
    // because a run that finds another month in Status stops with the message that the period has
    // changed. The administrator level lets the reversal windows run unless a test lowers it.
    void SetUp() override {
        sql("update Status set Year = '2024', Month = '3', StartMonth = '1', Company = '学校', IniInfo = 1");
        modMain::SetAccountSet({2024, 3, 1, true, QStringLiteral("学校")});
        modMain::gUserName = kOperator;
        modMain::gUserLevel = Rights::kAdministrator;
        main = std::make_unique<frmMain>();
        // Set before any period window is made, since the tests pass gMainForm to the windows as
        // their parent.
        modMain::gMainForm = main.get();
        main->RefreshFromState();
    }
    void TearDown() override {
        // The window goes before its parent main. Through the QPointer this is harmless when the
        // window has already been deleted, as deleting null does nothing.
        delete window.data();
        main.reset();
        modMain::ReleaseDatabase();
        modMain::gMainForm = nullptr;
        modMain::SetAccountSet({});
        // These strings outlive the fixture, so they are emptied to keep one test's user, level
        // and period from reaching the next.
        for (QString* s : {&modMain::gYear, &modMain::gMonth, &modMain::gStartMonth, &modMain::gUserName,
                           &modMain::gUserLevel})
            s->clear();
    }

    template <typename W>
    W* open() {
        auto* w = new W(modMain::gMainForm);
        // Stored as a PeriodWindow, so W must derive from it; run(), box() and gone() then work on
        // whichever window was opened last.
        window = w;
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Presses the run button and gives what it showed.
    QList<Shown> run() {
        // Dropping earlier messages makes the result cover this press alone, so a test can call
        // run() repeatedly on one window.
        recorder.messages.clear();
        // The messages are read right after the click, so a run has to finish within it. Work
        // moved to a later event would leave the list empty here.
        window->button(0)->click();
        QList<Shown> out;
        for (const forms::Message& m : recorder.messages)
            out << Shown{m.text, m.icon};
        return out;
    }
    // The reversal windows have no period boxes. For them this gives a fixed text and does not
    // dereference null, which lets the failure test compare the box before and after for all four
    // windows.
    QString box(int index) const {
        auto* box = window->findChild<QLineEdit*>(QStringLiteral("txtTime_%1").arg(index));
        return box ? box->text() : QStringLiteral("<no box>");
    }
    QString panel() const { return main->PanelText(QStringLiteral("month")); }
    bool gone() {
        // A plain processEvents() does not reliably carry out deleteLater(), so the deferred
        // deletions are sent explicitly before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the recorder
    // and the main window.
    TempProgramFolder folder;
    MessageRecorder recorder;
    std::unique_ptr<frmMain> main;
    // A QPointer because the window can be deleted elsewhere, by its own closing or with its
    // parent; it then turns null, which gone() tests for.
    QPointer<PeriodWindow> window;
};

}  // namespace

// --- what each window shows ---------------------------------------------------------------------

TEST_F(PeriodWindowsTest, EachWindowShowsItsTextsInFullAndHoldsItsConnectionWhileOpen) {
    struct Case {
        std::function<PeriodWindow*()> make;
        QString caption;
        QSize clientTwips;
        QStringList labels;
        // The expected lines of the Text1 box. An empty list means the window must have no such
        // box, as with the reversals, whose explanation stands in labels.
        QStringList explanation;
        QString run, leave;
    };
    const QStringList boxes = {"当前年度", "当前期间"};
    const Case cases[] = {
        {[] { return new frmKeep(modMain::gMainForm); }, "会计过帐", {5100, 3405}, boxes,
         {"  记帐将把所有本期已经审核且末记帐", "的凭证数据转入各相关总分及明细类帐", "户。凭证一旦已经过帐，就不能再修改",
          "，如果发现错误，只能采用补充凭证或", "红字冲销的方法来更正。因此在过帐之", "前，你一定要仔细检输入的凭证是否都",
          "完全正确无误。你现在如果想改变主意", "，可以按取消按钮。"},
         "过帐", "退出"},
        {[] { return new frmBalance(modMain::gMainForm); }, "结帐", {5220, 3240}, boxes,
         {"  记帐将把所有本期已经审核且末记帐的凭", "证数据转入各相关总分及明细类帐户。", "  凭证一旦已经过帐，就不能再修改，如果",
          "发现错误，只能采用补充凭证或红字冲销的", "方法来更正。因此在过帐之前，你一定要仔", "细检查输入的凭证是否都完全正确无误。你",
          "现在如果想改变主意，可以按取消按钮。"},
         "结帐", "退出"},
        {[] { return new frmUnKeep(modMain::gMainForm); }, "反过帐", {4005, 3285},
         {"你可以利用“反过帐”功能将本期输入的所有凭证都恢复成过帐以前的状态。只有系统管理人员才能使用本功能，为慎重起见请事先作好备份工作。",
          "按确定按钮开始进行“反过帐”。"},
         {}, "确定", "取消"},
        {[] { return new frmUnBalance(modMain::gMainForm); }, "反结帐", {4185, 3135},
         {"你可以利用“反结帐”功能将当前会计期间返回到已结帐的会计期间。只有系统管理人员才能使用本功能，为慎重起见请事先作好备份工作。",
          "按确定按钮开始进行“反结帐”。"},
         {}, "确定", "取消"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        window = c.make();
        window->show();
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(window->size(), forms::twipsToPixels(c.clientTwips));
        EXPECT_TRUE(window->isModal());
        // Checked while the window is open; the matching check after the leave button expects the
        // connection to be null again.
        EXPECT_NE(modMain::gDatabase(), nullptr);

        QStringList labels;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            labels << label->text();
            // A wrapping label's height depends on the width it is given, so it is asked for the
            // height at its actual width. A single-line label is measured by its size hint, and
            // its width is then checked as well.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_LE(needed, label->height()) << label->text().toStdString();
            if (!label->wordWrap()) {
                EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            }
            EXPECT_TRUE(window->rect().contains(label->geometry()));
        }
        // Compared as an ordered list, so the order in which findChildren gives the labels counts
        // too, as does any extra label.
        EXPECT_EQ(labels, c.labels);

        auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        if (c.explanation.isEmpty()) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            // The split is at real line breaks, so the text must carry its own breaks at these
            // places; lines made by word wrap would not count.
            EXPECT_EQ(text->toPlainText().split(u'\n'), c.explanation);
            EXPECT_TRUE(text->isReadOnly());
            EXPECT_EQ(text->palette().color(QPalette::Text), QColor(0, 0, 0xC0));
            // Every line whole in view, with no scrolling.
            const QFontMetrics metrics(text->font());
            // The 8 extra pixels leave room beside the text, so a line that only just fits the
            // viewport fails.
            for (const QString& line : c.explanation)
                EXPECT_LE(metrics.horizontalAdvance(line) + 8, text->viewport()->width()) << line.toStdString();
            // The document margin is counted twice, for top and bottom, before the height of all
            // lines is held against the viewport.
            const qreal margins = 2 * text->document()->documentMargin();
            EXPECT_LE(metrics.lineSpacing() * c.explanation.size() + margins, text->viewport()->height());
        }

        EXPECT_EQ(window->button(0)->text(), c.run);
        EXPECT_EQ(window->button(1)->text(), c.leave);
        for (int i = 0; i < 2; ++i) {
            // Two pixels of tolerance: a button may be slightly lower than its style's hint.
            EXPECT_LE(window->button(i)->sizeHint().height(), window->button(i)->height() + 2);
            EXPECT_TRUE(window->rect().contains(window->button(i)->geometry()));
        }
        // Enter alone starts no run.
        EXPECT_TRUE(window->button(1)->isDefault());
        EXPECT_FALSE(window->button(0)->isDefault());

        // Leaving closes the window, deletes it and releases the connection without any message.
        // The next case then starts with no connection, so its own check for one means something.
        window->button(1)->click();
        EXPECT_TRUE(gone());
        EXPECT_EQ(modMain::gDatabase(), nullptr);
        EXPECT_TRUE(recorder.messages.isEmpty());
    }
}

TEST_F(PeriodWindowsTest, PostingAndClosingShowTheYearAndPeriodOfTheStateInLockedBoxes) {
    // Status still says 2024 and period 3 from SetUp. Seeing 2025 and 7 in the boxes shows that
    // they are filled from the state and not from the stored row.
    modMain::SetAccountSet({2025, 7, 1, true, QStringLiteral("学校")});
    for (int which = 0; which < 2; ++which) {
        if (which == 0)
            open<frmKeep>();
        else
            open<frmBalance>();
        EXPECT_EQ(box(0), "2025");
        EXPECT_EQ(box(1), "7");
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(window->findChild<QLineEdit*>(QStringLiteral("txtTime_%1").arg(i))->isReadOnly());
        delete window.data();
    }
}

TEST_F(PeriodWindowsTest, BooksThatCannotBeOpenedAreReportedAndEachWindowCloses) {
    // With the database file gone, opening the connection fails while the window loads, which is
    // the path under test.
    QFile::remove(folder.dbPath());
    const std::function<PeriodWindow*()> makers[] = {
        [] { return new frmKeep(modMain::gMainForm); }, [] { return new frmBalance(modMain::gMainForm); },
        [] { return new frmUnKeep(modMain::gMainForm); }, [] { return new frmUnBalance(modMain::gMainForm); }};
    for (const auto& make : makers) {
        recorder.messages.clear();
        window = make();
        window->show();
        // By the end of this call the window must have reported the failure and asked for its own
        // deletion; gone() then completes that deletion.
        QCoreApplication::processEvents();
        ASSERT_EQ(recorder.messages.size(), 1);
        // The prefix alone is compared, because the rest of the text comes from the engine.
        EXPECT_TRUE(recorder.last().startsWith("Error in application:"));
        EXPECT_TRUE(gone());
        EXPECT_EQ(modMain::gDatabase(), nullptr);
    }
}

TEST_F(PeriodWindowsTest, ARunAfterAnotherWindowReleasedTheSharedConnectionOpensItAgain) {
    voucher(1, 3, kAuditor);
    open<frmKeep>();
    modMain::ReleaseDatabase();  // as a restore does, closing the window's connection
    // Take the freed connection's memory at once, so that a run through a stale pointer cannot
    // pass by luck.
    const std::vector<char> reuse(sizeof(CDatabase), 0);
    // The run has to fetch the connection afresh and not use one kept from loading. The stored
    // poster then shows that the work reached the books and did not stop at the message.
    EXPECT_EQ(run(), one("过帐完成！", Icon::Information));
    EXPECT_EQ(poster(1), kOperator);
}

TEST_F(PeriodWindowsTest, FromTheMenusEachOpensModallyWithAFreshLoadAndLetsGoOfTheConnection) {
    // As vouchers/ registers them.
    WindowRegistry::Register(QStringLiteral("frmKeep"), []() -> QWidget* { return new frmKeep; });
    WindowRegistry::Register(QStringLiteral("frmBalance"), []() -> QWidget* { return new frmBalance; });
    WindowRegistry::Register(QStringLiteral("frmUnKeep"), []() -> QWidget* { return new frmUnKeep; });
    WindowRegistry::Register(QStringLiteral("frmUnBalance"), []() -> QWidget* { return new frmUnBalance; });
    // Called after the four registrations so that the menus can take them into account; the loop
    // below requires each item to be enabled.
    main->RefreshCommands();
    voucher(1, 3, kAuditor);

    // Post and close period 3 from 帐务, then reverse both from 工具, in one sitting each.
    const struct {
        const char* item;
        QString done;
        QString panelAfter;
    } steps[] = {{"mnuAccKeep", "过帐完成！", "2024年3期"},
                 {"mnuAccBalance", "结帐完成！", "2024年4期"},
                 {"mnuToolUnBalance", "反结帐完成！", "2024年3期"},
                 {"mnuToolUnKeep", "反过帐完成！", "2024年3期"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        recorder.messages.clear();
        auto* item = main->findChild<QAction*>(QString::fromLatin1(step.item));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        QPointer<PeriodWindow> shown;
        bool modal = false;
        // Set up before the trigger, because a modal window keeps trigger() from returning until
        // it is closed. The presses therefore have to be made from inside this callback.
        whenModal([&](QWidget* w) {
            shown = qobject_cast<PeriodWindow*>(w);
            // Some other modal window, such as an error box, is closed here so that the trigger
            // returns and the test fails and does not hang.
            if (!shown) {
                w->close();
                return;
            }
            // Recorded while the window is up, since both facts are gone once the leave button has
            // been pressed.
            modal = shown->isModal() && modMain::gDatabase() != nullptr;
            shown->button(0)->click();
            shown->button(1)->click();
        });
        item->trigger();
        EXPECT_TRUE(modal);
        EXPECT_EQ(recorder.texts(), QStringList{step.done});
        EXPECT_EQ(panel(), step.panelAfter);
        EXPECT_EQ(modMain::gDatabase(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
    }
    // After the round trip the voucher is unposted and the stored period is 3, as at the start.
    EXPECT_EQ(poster(1), "");
    EXPECT_EQ(storedMonth(), "3");
}

// --- posting --------------------------------------------------------------------------------------

TEST_F(PeriodWindowsTest, PostingRefusesAGapPostsTheAuditedVouchersAndThenHasNothingLeft) {
    voucher(1, 3, kAuditor);
    voucher(2, 3, QStringLiteral(" "));  // not audited: the selection is 1 and 3
    voucher(3, 3, kAuditor);
    open<frmKeep>();

    const auto before = everything();
    // The selected numbers 1 and 3 leave a gap at 2, so the run is refused as a whole and voucher
    // 1 is not posted either.
    EXPECT_EQ(run(), one("本期凭证号码不连续，请核对！", Icon::None));
    EXPECT_EQ(everything(), before);

    // Auditing voucher 2 makes the selection 1, 2, 3 without a gap, so the same window can now
    // post.
    sql("update jzpz set pz_sh = ? where pz_id = 2", {kAuditor});
    EXPECT_EQ(run(), one("过帐完成！", Icon::Information));
    for (int id : {1, 2, 3})
        EXPECT_EQ(poster(id), kOperator);
    // The run went through the core: the posted turnover stands on the account.
    EXPECT_EQ(withBooks([](engine::Database db) {
                  // The vouchers are dated in March, so their debits land in the M03 column: three
                  // times 100 gives the 300 expected on account 101.
                  return db.openRecordset("select M03_Jffs from kmmx where km_id = '101'").money("M03_Jffs");
              }),
              Money::fromUnits(300));

    // All three vouchers now have a poster, so nothing is selected. Posting leaves the period
    // where it was, which the month, box and panel checks confirm.
    EXPECT_EQ(run(), one("当期无已审核未过帐数据，不能过帐！", Icon::None));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(modMain::gMonth, "3");
    EXPECT_EQ(box(1), "3");
    EXPECT_EQ(panel(), "2024年3期");
}

// Lines another program wrote that posting cannot place stop the run with the voucher named.
TEST_F(PeriodWindowsTest, PostingNamesTheVoucherWhoseLinesItCannotPostAndWritesNothing) {
    voucher(1, 3, kAuditor);
    voucher(2, 3, kAuditor);
    voucher(3, 3, kAuditor);
    open<frmKeep>();
    // Voucher 3 gets a debit of 7 on an account missing from kmmx, and the next statement adds a
    // credit of 7. Both sides total 107, so the unknown account is the sole reason for refusal.
    sql("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (3, '999', '已删科目', ' ', ?, 0)",
        {Money::fromUnits(7)});
    sql("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (3, '101', '现金', ' ', 0, ?)",
        {Money::fromUnits(7)});
    const auto before = everything();
    EXPECT_EQ(run(), one("凭证 3 的分录科目 999 不在科目表中，不能过帐！", Icon::None));
    EXPECT_EQ(everything(), before);

    // Removes the added credit of 7 and keeps the original credit of 100. With the stray debit
    // then moved to account 101, voucher 3 has 107 against 100 and every account exists, so the
    // balance check is what stops it.
    sql("delete from pzmx where pz_id = 3 and jf_je = 0 and df_je = ?", {Money::fromUnits(7)});
    sql("update pzmx set km_id = '101' where km_id = '999'");
    // A fresh snapshot, because the two statements above changed the books themselves.
    const auto unbalanced = everything();
    EXPECT_EQ(run(), one("凭证 3 借贷不平衡，不能过帐！", Icon::None));
    EXPECT_EQ(everything(), unbalanced);
    // Vouchers 1 and 2 are in order, yet they stay unposted: one bad voucher holds back the whole
    // run.
    for (int id : {1, 2, 3})
        EXPECT_EQ(poster(id), "") << id;
    EXPECT_TRUE(window->isVisible());
}

// --- closing --------------------------------------------------------------------------------------

TEST_F(PeriodWindowsTest, ClosingMovesThePeriodInTheBooksTheStateTheBoxAndTheMainWindow) {
    // Already posted, so period 3 can be closed. Voucher 2 is unposted but dated in period 5, and
    // does not matter until that period is the current one.
    voucher(1, 3, kAuditor, kOperator);
    voucher(2, 5, kAuditor);  // unposted, in period 5
    open<frmBalance>();

    EXPECT_EQ(run(), one("结帐完成！", Icon::Information));
    EXPECT_EQ(storedMonth(), "4");
    EXPECT_EQ(modMain::gMonth, "4");
    EXPECT_EQ(box(0), "2024");
    EXPECT_EQ(box(1), "4");
    EXPECT_EQ(panel(), "2024年4期");

    // The next press closes the period the box shows: 4, which has no voucher.
    EXPECT_EQ(run(), one("结帐完成！", Icon::Information));
    EXPECT_EQ(box(1), "5");
    EXPECT_EQ(panel(), "2024年5期");

    // Period 5 holds an unposted voucher.
    const auto before = everything();
    // A refusal, yet shown with the information icon, unlike the refusals in the posting tests,
    // which have none. The icon is part of what is checked.
    EXPECT_EQ(run(), one("当期有未过帐凭证，不能结帐！", Icon::Information));
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(modMain::gMonth, "5");
    EXPECT_EQ(box(1), "5");
    EXPECT_EQ(panel(), "2024年5期");
    EXPECT_TRUE(window->isVisible());
}

// Another program closed March meanwhile: each run writes nothing, says so, and the windows show
// the period the books stand in.
TEST_F(PeriodWindowsTest, ARunOnBooksThatAnotherProgramMovedOnShowsTheStoredPeriod) {
    voucher(1, 3, kAuditor);
    const auto runs = {0, 1, 2, 3};
    for (int which : runs) {
        SCOPED_TRACE(which);
        // Set again in every pass because the previous run moved the state on to 4. The books
        // stand at 4 while the state and the panel are put back to 3, so a 4 seen afterwards must
        // come from the run.
        sql("update Status set Month = '4'");
        modMain::SetAccountSet({2024, 3, 1, true, QStringLiteral("学校")});
        main->RefreshFromState();
        switch (which) {
        case 0: open<frmKeep>(); break;
        case 1: open<frmBalance>(); break;
        case 2: open<frmUnKeep>(); break;
        default: open<frmUnBalance>(); break;
        }
        const auto before = everything();
        recorder.messages.clear();
        run();
        // The texts alone are compared here; the icon of this message is not checked.
        ASSERT_EQ(recorder.texts(), QStringList{"帐套的会计期间已经改变，请重新登录！"});
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(modMain::gMonth, "4");
        // The period is held both as the string gMonth and in gAccountSet, and a run must bring
        // both up to date.
        EXPECT_EQ(modMain::gAccountSet.period, 4);
        if (which < 2)  // the reversals have no period boxes
            EXPECT_EQ(box(1), "4");
        EXPECT_EQ(panel(), "2024年4期");
        delete window.data();
    }
}

TEST_F(PeriodWindowsTest, ClosingPeriodTwelveIsRefusedWithoutAnIcon) {
    // Books and state are both set to 12, so the refusal comes from the rule for the last period
    // and not from a mismatch between them.
    sql("update Status set Month = '12'");
    modMain::SetAccountSet({2024, 12, 1, true, QStringLiteral("学校")});
    main->RefreshFromState();
    open<frmBalance>();
    const auto before = everything();
    EXPECT_EQ(run(), one("当所有本年度凭证均已输入后，通过过帐操作即可自动产生年终帐务数据，不需要进行结帐操作！",
                         Icon::None));
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(modMain::gMonth, "12");
    EXPECT_EQ(box(1), "12");
    EXPECT_EQ(panel(), "2024年12期");
}

// --- the reversals ------------------------------------------------------------------------------

TEST_F(PeriodWindowsTest, TheReversalsRefuseEveryoneButTheAdministrator) {
    // A posted voucher in the current period would make reverse closing refuse with a different
    // message. Getting the rights message shows that the user's level is checked before that.
    voucher(1, 3, kAuditor, kOperator);
    const auto before = everything();
    // The last two values are the administrator's title with a trailing space and an empty level.
    // Both must be refused, so the level has to match exactly, without trimming.
    for (const QString& role : {Rights::kVoucherMaker, Rights::kVoucherAuditor, Rights::kAddressBookEntry,
                                QStringLiteral("系统管理人员 "), QString()}) {
        modMain::gUserLevel = role;
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(role.toStdString() + (which == 0 ? " 反过帐" : " 反结帐"));
            if (which == 0)
                open<frmUnKeep>();
            else
                open<frmUnBalance>();
            EXPECT_EQ(run(), one("只有系统管理人员才能使用本功能！", Icon::Information));
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(everything(), before);
            EXPECT_EQ(modMain::gMonth, "3");
            EXPECT_EQ(panel(), "2024年3期");
            delete window.data();
        }
    }
}

TEST_F(PeriodWindowsTest, ReversePostingReturnsThePeriodsVouchersAndThenHasNothingLeft) {
    // One posted voucher in the current period and one in the period before: the run clears the
    // poster of the first and must leave the second alone.
    voucher(1, 3, kAuditor, kOperator);
    voucher(2, 2, kAuditor, kOperator);
    open<frmUnKeep>();
    EXPECT_EQ(run(), one("反过帐完成！", Icon::Information));
    EXPECT_EQ(poster(1), "");
    EXPECT_EQ(poster(2), kOperator);
    EXPECT_EQ(run(), one("当期无已过帐数据，不能反过帐！", Icon::None));
    EXPECT_EQ(modMain::gMonth, "3");
    EXPECT_EQ(panel(), "2024年3期");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PeriodWindowsTest, ReverseClosingMovesThePeriodBackInTheBooksTheStateAndTheMainWindow) {
    // Posted in period 2, so it does not hinder going back from 3 to 2 but blocks the next step,
    // from 2 to 1.
    voucher(1, 2, kAuditor, kOperator);
    voucher(2, 3, kAuditor);  // unposted vouchers of the period do not block
    open<frmUnBalance>();

    EXPECT_EQ(run(), one("反结帐完成！", Icon::Information));
    EXPECT_EQ(storedMonth(), "2");
    EXPECT_EQ(modMain::gMonth, "2");
    EXPECT_EQ(panel(), "2024年2期");

    // Period 2 holds a posted voucher.
    auto before = everything();
    EXPECT_EQ(run(), one("当期有已过帐凭证，不能反结帐！", Icon::Information));
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(modMain::gMonth, "2");

    // Clears the poster directly, in place of a reverse posting run, so that period 2 no longer
    // holds a posted voucher and the move to 1 can go through.
    sql("update jzpz set pz_jz = ' ' where pz_id = 1");
    EXPECT_EQ(run(), one("反结帐完成！", Icon::Information));
    EXPECT_EQ(panel(), "2024年1期");

    before = everything();
    // StartMonth is 1 in the books, so period 1 is the earliest and a further step back is
    // refused.
    EXPECT_EQ(run(), one("不能反结帐到启用会计期间之前！", Icon::None));
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(modMain::gMonth, "1");
    EXPECT_EQ(panel(), "2024年1期");
    EXPECT_TRUE(window->isVisible());
}

// --- an engine failure --------------------------------------------------------------------------

namespace {

// One window with what it needs in order to succeed. The failing run and the retry use the same
// case, so done and periodAfter describe the retry.
struct FailureCase {
    const char* name;
    std::function<PeriodWindow*()> make;
    bool voucherPosted;  // the period's voucher as the run needs it to succeed
    QString done;
    QString periodAfter;
    bool atCommit;
};
// Gives GoogleTest a readable description of the parameter; it has to stay in the namespace of
// FailureCase to be found.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name << (c.atCommit ? " failing at the commit" : " failing at the first write");
}

class PeriodFailureTest : public PeriodWindowsTest, public ::testing::WithParamInterface<FailureCase> {};

// Doubles the four runs into eight cases, one failing at the first write and one at the commit.
// The flag in the table is a placeholder that is overwritten on each copy.
std::vector<FailureCase> failureCases() {
    const FailureCase runs[] = {
        {"posting", [] { return new frmKeep(modMain::gMainForm); }, false, "过帐完成！", "3", false},
        {"closing", [] { return new frmBalance(modMain::gMainForm); }, true, "结帐完成！", "4", false},
        {"reverse_posting", [] { return new frmUnKeep(modMain::gMainForm); }, true, "反过帐完成！", "3", false},
        {"reverse_closing", [] { return new frmUnBalance(modMain::gMainForm); }, false, "反结帐完成！", "2", false},
    };
    std::vector<FailureCase> out;
    for (const FailureCase& c : runs)
        for (bool atCommit : {false, true}) {
            out.push_back(c);
            out.back().atCommit = atCommit;
        }
    return out;
}

}  // namespace

TEST_P(PeriodFailureTest, IsReportedAndLeavesTheBooksThePeriodAndTheWindow) {
    const FailureCase& c = GetParam();
    // Closing and reverse posting need the voucher posted, posting and reverse closing need it
    // unposted. With the wrong mark the run would be refused before it reached the injected
    // failure.
    voucher(1, 3, kAuditor, c.voucherPosted ? kOperator : QStringLiteral(" "));
    window = c.make();
    window->show();
    const auto before = everything();
    // For the reversals this is "<no box>", which simply has to be the same again later.
    const QString box1 = box(1);
    {
        // The plan lives in this inner block, so it ends before the retry below, which would
        // otherwise run under it.
        engine::FailurePlan plan;
        // A failure at the commit comes after the run's writes, so it shows that finished work is
        // undone; a failure at the first write stops the run at its start.
        if (c.atCommit)
            plan.failCommit();
        else
            plan.failWrite(1);
        EXPECT_EQ(run(), one(kInjected, Icon::None));
        // Makes sure the error shown came from the plan and that the run really reached the chosen
        // point.
        EXPECT_TRUE(plan.fired());
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(modMain::gMonth, "3");
    EXPECT_EQ(box(1), box1);
    EXPECT_EQ(panel(), "2024年3期");

    // Once the disk is well the same press goes through.
    EXPECT_EQ(run(), one(c.done, Icon::Information));
    EXPECT_EQ(modMain::gMonth, c.periodAfter);
    EXPECT_EQ(storedMonth(), c.periodAfter);
    EXPECT_EQ(panel(), "2024年" + c.periodAfter + "期");
}

INSTANTIATE_TEST_SUITE_P(EachRun, PeriodFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, hence the underscores in the case names. An example is
                             // "reverse_closing_AtCommit".
                             return std::string(info.param.name) + (info.param.atCommit ? "_AtCommit" : "_AtFirstWrite");
                         });
