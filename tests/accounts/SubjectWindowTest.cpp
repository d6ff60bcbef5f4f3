// The chart-of-accounts window and its edit dialog on the supplied chart: the tree, the tabs,
// every message, and the refill after the dialog closes.
#include "accounts/Chart.h"
#include "accounts/frmSubModify.h"
#include "accounts/frmSubject.h"
#include "app/CDatabase.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FailureInjection.h"
#include "platform/forms/Twips.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Fixture for the chart window on a temporary copy of the books. A test acts through the window or
// its dialog, then compares two views: accounts(), read from kmmx, and tree(), the nodes on
// screen. The dialog is modal, so edit() drives it from inside the button's call.
class SubjectWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        delete window.data();
        // Runs what the deleted window left in the event queue, so that it does not spill into the
        // next test.
        QApplication::processEvents();
    }

    frmSubject* open() {
        window = new frmSubject;
        return window;
    }

    // Changes the books behind the window's back; the tree does not show it until the next fill.
    void sql(const QString& statement, const QVariantList& params = {}) {
        withBooks([&](engine::Database db) { return db.execute(statement, params); });
    }
    // "code name +" for every account (+ detail, - summary).
    QStringList accounts() {
        return withBooks([](engine::Database db) {
            QStringList out;
            for (auto rs = db.openRecordset("select km_id, km_name, km_mx from kmmx"); !rs.eof(); rs.moveNext())
                out << rs.text("km_id") + u' ' + rs.text("km_name") + (rs.flag("km_mx") ? " +" : " -");
            return out;
        });
    }
    QString account(const QString& code) {
        // The anchor and the blank make the code match as a whole: "102" finds "102 银行存款 -" but
        // not 10201.
        const QStringList all = accounts().filter(QRegularExpression(QLatin1Char('^') + code + QLatin1Char(' ')));
        return all.isEmpty() ? QStringLiteral("<none>") : all.first();
    }

    // The tree as "key|text|image", children indented by two blanks per level.
    QStringList tree() const {
        QStringList out;
        // The iterator visits a parent before its children and includes those under collapsed
        // nodes, so the list is complete without expanding anything.
        for (QTreeWidgetItemIterator it(window->SubTree()); *it; ++it) {
            int depth = 0;
            // Counts the ancestors: 0 for 102, and 1 for 10201 below it, which gives two blanks.
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            out << QString(2 * depth, u' ') + frmSubject::nodeKey(*it) + u'|' + (*it)->text(0) + u'|' +
                       frmSubject::imageKey(*it);
        }
        return out;
    }
    QStringList topCodes() const {
        QStringList out;
        for (int i = 0; i < window->SubTree()->topLevelItemCount(); ++i)
            out << frmSubject::nodeCode(window->SubTree()->topLevelItem(i));
        return out;
    }
    // Keys are the code with an A in front. The result is null when the account is not on the
    // selected tab, even if it is stored.
    QTreeWidgetItem* node(const QString& code) const { return window->nodeByKey(QLatin1Char('A') + code); }
    void select(const QString& code) {
        QTreeWidgetItem* n = node(code);
        ASSERT_TRUE(n) << code.toStdString();
        // Making the item current in code sends no click, so the handler is called directly
        // afterwards, as a mouse click would do.
        window->SubTree()->setCurrentItem(n);
        window->SubTree_NodeClick(n);
    }

    // Opens the edit dialog with the button and runs `fill` on it; returns whether the dialog was
    // still open after `fill` (then it is closed with "关闭").
    bool edit(void (frmSubject::*button)(), const std::function<void(frmSubModify*)>& fill) {
        // The lambda sets both flags during the button's call, which returns only once the dialog
        // has closed.
        bool stayed = false;
        bool reached = false;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<frmSubModify*>(w);
            ASSERT_TRUE(dialog);
            reached = true;
            // The window hides itself while its dialog is up.
            EXPECT_FALSE(window->isVisible());
            fill(dialog);
            // The dialog object still exists here even if OK has closed it, so its visibility can
            // be read.
            stayed = dialog->isVisible();
            // A dialog left open would keep the button's call from ever returning.
            if (stayed)
                dialog->cmdClose_Click();
        });
        (window->*button)();
        // Without this, a dialog that never appeared would pass unnoticed, along with every check
        // inside fill.
        EXPECT_TRUE(reached);
        return stayed;
    }
    // Enters both fields and presses OK; what follows, a message or closing, is left to the caller
    // to check.
    static void type(frmSubModify* d, const QString& code, const QString& name) {
        d->txtSubjectID()->setText(code);
        d->txtSubjectName()->setText(name);
        d->cmdOK_Click();
    }
    // A voucher line on the account: it is in use from now on.
    void useAccount(const QString& code) {
        // The line alone puts the account in use; no matching jzpz row is added.
        sql("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (1, ?, '', ' ', ?, 0)",
            {code, Money::fromUnits(5)});
    }

    TempProgramFolder folder;
    MessageRecorder recorder;
    // Turns null when the window deletes itself, so TearDown can delete it in either case.
    QPointer<frmSubject> window;
};

}  // namespace

TEST_F(SubjectWindowTest, OpensOnTheFirstClassWithKeysTextsAndImages) {
    frmSubject* w = open();
    EXPECT_EQ(w->windowTitle(), "会计科目维护");
    EXPECT_EQ(w->size(), forms::twipsToPixels(QSize(7620, 5040)));
    ASSERT_EQ(w->SubTab()->count(), 5);
    const QStringList tabs{"资产类", "负债类", "净资产", "收入类", "支出类"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->SubTab()->tabText(i), tabs[i]);
    EXPECT_EQ(w->SubTab()->currentIndex(), 0);
    for (const auto& [name, caption] : {std::pair{"cmdClose", "关 闭"}, {"cmdAdd", "增 加"}, {"cmdModify", "修 改"},
                                        {"cmdDelete", "删 除"}})
        EXPECT_EQ(w->button(name)->text(), caption);
    EXPECT_FALSE(w->IsAdd());
    EXPECT_TRUE(w->SubjectID().isEmpty());
    // Only 102 has sub-accounts in this class, so it alone carries the closed folder. Each line
    // joins the key, the shown text and the image, as in "A101|101       现金|leaf".
    EXPECT_EQ(tree(), (QStringList{
                          "A101|101       现金|leaf",
                          "A102|102       银行存款|closed",
                          "  A10201|10201       工商银行|leaf",
                          "  A10202|10202       建设银行|leaf",
                          "A104|104       有价证券|leaf",
                          "A105|105       暂付款|leaf",
                          "A107|107       库存材料|leaf",
                          "A108|108       应收帐款|leaf",
                          "A110|110       其他应收款|leaf",
                          "A111|111       固定资产|leaf",
                          "A112|112       对外投资|leaf",
                      }));
    // The tree opens collapsed, also at 102, although it has children.
    for (QTreeWidgetItemIterator it(w->SubTree()); *it; ++it)
        EXPECT_FALSE((*it)->isExpanded());
    // The tree's connection is the shared one, held until the window closes.
    EXPECT_NE(modMain::gDatabase(), nullptr);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(SubjectWindowTest, TabsShowTheirClassOnlyAndMissingParentsOnTop) {
    sql("delete from kmmx where km_id like '4%'");
    // 601 belongs to no class, 20601 lacks its parent 206, 2060101 does have its parent 20601, and
    // 2100 has a length that fits no level.
    for (const char* odd : {"601", "20601", "2060101", "2100"})
        sql("insert into kmmx (km_id, km_name, km_mx) values (?, '孤立', 1)", {odd});
    frmSubject* w = open();
    w->SubTab_Click(3);
    EXPECT_EQ(w->SubTab()->currentIndex(), 3);
    EXPECT_EQ(w->SubTree()->topLevelItemCount(), 0);  // no income accounts
    w->SubTab_Click(1);
    // The accounts without a parent come first at the top level, ahead of the regular ones;
    // 2060101 is missing here because it sits under 20601.
    EXPECT_EQ(topCodes(), (QStringList{"20601", "2100", "201", "202", "203", "205", "207", "208", "209"}));
    EXPECT_EQ(frmSubject::nodeCode(node("20601")->child(0)), "2060101");
    // The row was stored with km_mx = 1, yet the image is a closed folder: the fill goes by the
    // children it finds, not by the flag.
    EXPECT_EQ(frmSubject::imageKey(node("20601")), "closed");
    QStringList all;
    for (int tab = 0; tab < 5; ++tab) {
        w->SubTab_Click(tab);
        for (QTreeWidgetItemIterator it(w->SubTree()); *it; ++it)
            all << frmSubject::nodeCode(*it);
    }
    EXPECT_FALSE(all.contains("601"));  // no class: on no tab
    // One less than the table, in line with 601 being the only account without a tab.
    EXPECT_EQ(all.size(), accounts().size() - 1);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(SubjectWindowTest, ClickExpandAndCollapse) {
    frmSubject* w = open();
    select("102");
    EXPECT_EQ(w->SubjectID(), "102");
    EXPECT_TRUE(w->IsParent());
    select("10201");
    EXPECT_EQ(w->SubjectID(), "10201");
    EXPECT_FALSE(w->IsParent());
    // 102 must be expanded for Key_Up to work as meant: the row above 10201 is then its parent.
    w->SubTree()->expandItem(node("102"));
    QTest::keyClick(w->SubTree(), Qt::Key_Up);  // the keys select too
    EXPECT_EQ(w->SubjectID(), "102");
    EXPECT_TRUE(w->IsParent());
    // Expanding a node that is already open sends no signal, so it is collapsed first to make the
    // next line a real change.
    w->SubTree()->collapseItem(node("102"));
    w->SubTree()->expandItem(node("102"));
    EXPECT_EQ(frmSubject::imageKey(node("102")), "open");
    w->SubTree()->collapseItem(node("102"));
    EXPECT_EQ(frmSubject::imageKey(node("102")), "closed");
    // Another tab: nothing is selected any more.
    w->SubTab_Click(2);
    EXPECT_TRUE(w->SubjectID().isEmpty());
    // Blanks at the ends are dropped and each word gets a capital.
    w->setSubjectID("  abc def ");
    EXPECT_EQ(w->SubjectID(), "Abc Def");
}

TEST_F(SubjectWindowTest, TheTreeFollowsTheTabMovedByKeys) {
    frmSubject* w = open();
    w->show();
    select("10201");
    // The steps lead from tab 0 to 1, 2 and back to 1, so the tree is also checked when a tab is
    // visited again and when moving left.
    const struct {
        Qt::Key key;
        int tab;
        const char* firstCode;
    } moves[] = {{Qt::Key_Right, 1, "201"}, {Qt::Key_Right, 2, "301"}, {Qt::Key_Left, 1, "201"}};
    for (const auto& m : moves) {
        // The key moves the tab bar itself and SubTab_Click is not called by the test, so the tree
        // has to follow the bar's own change of tab.
        QTest::keyClick(w->SubTab(), m.key);
        ASSERT_EQ(w->SubTab()->currentIndex(), m.tab);
        // topCodes().first() below needs at least one node.
        ASSERT_GT(w->SubTree()->topLevelItemCount(), 0);
        EXPECT_EQ(topCodes().first(), m.firstCode) << m.tab;
        // What was selected on the tab before is no longer what 修改 and 删除 act on.
        EXPECT_TRUE(w->SubjectID().isEmpty());
    }
}

// The recorder is not cleared in this test. The three refusals bring it to 3 messages, and it must
// still stand at 3 at the end, so the successful deletions show none.
TEST_F(SubjectWindowTest, DeleteRefusalsAndTheParentsFlag) {
    useAccount("105");
    frmSubject* w = open();
    w->cmdDelete_Click();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.last(), "必须有选择科目才能删除。");
    EXPECT_EQ(recorder.messages.last().icon, forms::Icon::Information);

    const QStringList before = accounts();
    // 102 has 10201 and 10202 below it, which would be left without a parent.
    select("102");
    w->cmdDelete_Click();
    EXPECT_EQ(recorder.last(), "该科目有下级科目，请先删除下级科目。");
    EXPECT_EQ(recorder.messages.last().icon, forms::Icon::None);
    // 105 has no sub-accounts, so it gets past that check and is refused for its voucher line.
    select("105");
    w->cmdDelete_Click();
    EXPECT_EQ(recorder.last(), "该科目已有凭证或余额，不能删除。");
    EXPECT_EQ(recorder.messages.last().icon, forms::Icon::Information);
    EXPECT_EQ(accounts(), before);
    EXPECT_TRUE(node("105"));
    EXPECT_EQ(recorder.messages.size(), 3);

    select("10202");  // has a sibling
    w->cmdDelete_Click();
    EXPECT_FALSE(node("10202"));
    EXPECT_EQ(account("10202"), "<none>");
    // 10201 is still there, so 102 remains a summary account.
    EXPECT_EQ(account("102"), "102 银行存款 -");
    EXPECT_TRUE(w->SubjectID().isEmpty());
    // The delete's connection is released at its end.
    EXPECT_EQ(modMain::gDatabase(), nullptr);

    select("10201");  // the only sub-account
    w->cmdDelete_Click();
    EXPECT_EQ(account("10201"), "<none>");
    // With its last sub-account gone, 102 is a detail account again and its flag goes from - to +.
    EXPECT_EQ(account("102"), "102 银行存款 +");
    // The deletion takes the node out of the tree without a refill, which is why the parent's
    // image lags behind the flag.
    EXPECT_EQ(node("102")->childCount(), 0);
    EXPECT_EQ(frmSubject::imageKey(node("102")), "closed");  // until the next fill
    // Reads the class anew, and 102 without children now gets the leaf image.
    w->FillTree("1");
    EXPECT_EQ(frmSubject::imageKey(node("102")), "leaf");

    select("101");  // top level
    // Counted after the two deletions above, so only 101 is measured. It has no parent whose flag
    // would need changing.
    const int count = int(accounts().size());
    w->cmdDelete_Click();
    EXPECT_EQ(accounts().size(), count - 1);
    EXPECT_EQ(recorder.messages.size(), 3);
}

TEST_F(SubjectWindowTest, ModifyNeedsASelection) {
    frmSubject* w = open();
    w->cmdModify_Click();
    EXPECT_EQ(recorder.texts(), QStringList{"请选择要修改的科目。"});
    EXPECT_EQ(recorder.messages.last().icon, forms::Icon::Information);
    // The refusal comes before the edit dialog is created, so no modal window is left waiting.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SubjectWindowTest, AddThroughTheDialog) {
    frmSubject* w = open();
    w->show();
    // edit returns false when the dialog closed by itself after OK, which here means the account
    // was accepted.
    EXPECT_FALSE(edit(&frmSubject::cmdAdd_Click, [&](frmSubModify* d) {
        EXPECT_TRUE(w->IsAdd());
        EXPECT_EQ(d->windowTitle(), "会计科目维护");
        EXPECT_EQ(d->size(), forms::twipsToPixels(QSize(5010, 1125)));
        EXPECT_TRUE(d->txtSubjectID()->text().isEmpty());
        EXPECT_TRUE(d->txtSubjectName()->text().isEmpty());
        EXPECT_TRUE(d->txtSubjectID()->isEnabled());
        EXPECT_EQ(d->cmdOK()->text(), "确定");
        EXPECT_EQ(d->cmdClose()->text(), "关闭");
        // 10101 is 101 plus two digits, so it goes under 101, which turns from a detail into a
        // summary account.
        type(d, "10101", "人民币");
    }));
    EXPECT_EQ(account("10101"), "10101 人民币 +");
    EXPECT_EQ(account("101"), "101 现金 -");
    // Refilled for the selected tab, shown again, SubjectID cleared.
    EXPECT_TRUE(w->isVisible());
    // imageKey and the checks after it need the node, so the test stops here if the refill did not
    // bring it.
    ASSERT_TRUE(node("10101"));
    EXPECT_EQ(frmSubject::imageKey(node("101")), "closed");
    EXPECT_TRUE(w->SubjectID().isEmpty());

    // A code of another class: the tree stays on the selected tab.
    EXPECT_FALSE(edit(&frmSubject::cmdAdd_Click, [&](frmSubModify* d) { type(d, "213", "应付工资"); }));
    EXPECT_EQ(account("213"), "213 应付工资 +");
    EXPECT_EQ(w->SubTab()->currentIndex(), 0);
    // Stored, but of class 2, while the tree shows class 1.
    EXPECT_FALSE(node("213"));
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(SubjectWindowTest, AddRefusals) {
    useAccount("105");
    open();
    const QStringList before = accounts();
    // The first seven cases are refused with the dialog left open for correction; the last three
    // close it. 1010 has four digits where 3 or 5 would fit, the blank in "113 " is not trimmed
    // away, and 613 has the right length but no class. 10201 already exists, and 11301 has no
    // parent 113.
    const struct {
        const char* code;
        const char* name;
        const char* message;
        forms::Icon icon;
        bool staysOpen;
    } cases[] = {
        {"1010", "现金", "科目代码格式错误,正确的科目代码格式为 3-2-2-2-2-2!", forms::Icon::None, true},
        {"113 ", "现金", "科目代码格式错误,正确的科目代码格式为 3-2-2-2-2-2!", forms::Icon::None, true},
        {"11 3", "现金", "科目代码格式错误,正确的科目代码格式为 3-2-2-2-2-2!", forms::Icon::None, true},
        {"613", "其他", "科目代码格式错误,正确的科目代码格式为 3-2-2-2-2-2!", forms::Icon::None, true},
        {"113", "0号", "科目名称不能以数字开头.", forms::Icon::None, true},
        {"113", " 5号", "科目名称不能以数字开头.", forms::Icon::None, true},
        {"10501", "个人借款", "该科目已有凭证或余额，不能增加下级科目。", forms::Icon::Information, true},
        {"101", "现金", "科目代码不唯一", forms::Icon::None, false},
        {"10201", "工商银行", "科目代码不唯一或无相应上级科目", forms::Icon::None, false},
        {"11301", "现金", "科目代码不唯一或无相应上级科目", forms::Icon::None, false},
    };
    for (const auto& c : cases) {
        // Each case expects exactly one message, so those of the case before have to go.
        recorder.messages.clear();
        QString typedCode, typedName;
        // The fields are copied inside the lambda, because the dialog may no longer exist once
        // edit returns.
        const bool stayed = edit(&frmSubject::cmdAdd_Click, [&](frmSubModify* d) {
            type(d, QString::fromUtf8(c.code), QString::fromUtf8(c.name));
            typedCode = d->txtSubjectID()->text();
            typedName = d->txtSubjectName()->text();
        });
        EXPECT_EQ(stayed, c.staysOpen) << c.code;
        ASSERT_EQ(recorder.messages.size(), 1) << c.code;
        EXPECT_EQ(recorder.last(), QString::fromUtf8(c.message)) << c.code;
        EXPECT_EQ(recorder.messages.last().icon, c.icon) << c.code;
        // A refusal leaves both fields as they were typed, with their blanks, so the user can
        // correct them.
        EXPECT_EQ(typedCode, QString::fromUtf8(c.code));
        EXPECT_EQ(typedName, QString::fromUtf8(c.name));
        EXPECT_EQ(accounts(), before) << c.code;
    }
    // The same code 113 is accepted once code and name are in order, which shows that the refusals
    // above left nothing behind.
    EXPECT_FALSE(edit(&frmSubject::cmdAdd_Click, [&](frmSubModify* d) { type(d, "113", "E类"); }));
    EXPECT_EQ(account("113"), "113 E类 +");
}

TEST_F(SubjectWindowTest, ChangeThroughTheDialog) {
    // Leaves 10201 as the only sub-account of 102, so that moving it away later has to turn 102
    // back into a detail account.
    sql("delete from kmmx where km_id = '10202'");
    frmSubject* w = open();
    // The name only.
    select("10201");
    // The dialog opens with the stored code and name. Keeping the code does not count as a
    // duplicate of the account itself.
    EXPECT_FALSE(edit(&frmSubject::cmdModify_Click, [&](frmSubModify* d) {
        EXPECT_FALSE(w->IsAdd());
        EXPECT_EQ(d->txtSubjectID()->text(), "10201");
        EXPECT_EQ(d->txtSubjectName()->text(), "工商银行");
        EXPECT_TRUE(d->txtSubjectID()->isEnabled());
        type(d, "10201", "中国工商银行");
    }));
    EXPECT_EQ(account("10201"), "10201 中国工商银行 +");
    EXPECT_TRUE(w->SubjectID().isEmpty());

    // The only sub-account of 102 moves under the detail account 101.
    select("10201");
    // The move touches both parents: 101 gains a sub-account and goes from + to -, 102 loses its
    // only one and goes from - to +.
    EXPECT_FALSE(edit(&frmSubject::cmdModify_Click, [&](frmSubModify* d) { type(d, "10101", "工行"); }));
    EXPECT_EQ(account("10201"), "<none>");
    EXPECT_EQ(account("10101"), "10101 工行 +");
    EXPECT_EQ(account("101"), "101 现金 -");
    EXPECT_EQ(account("102"), "102 银行存款 +");
    EXPECT_EQ(node("10101")->parent(), node("101"));

    // A summary account: only its name.
    select("101");
    EXPECT_FALSE(edit(&frmSubject::cmdModify_Click, [&](frmSubModify* d) {
        // The code is locked because 10101 is now below 101; its code begins with 101 and would
        // lose its parent if that changed.
        EXPECT_FALSE(d->txtSubjectID()->isEnabled());
        EXPECT_EQ(d->txtSubjectID()->text(), "101");
        type(d, "101", "库存现金");
    }));
    EXPECT_EQ(account("101"), "101 库存现金 -");
    EXPECT_TRUE(recorder.messages.isEmpty());

    // Under itself.
    select("10101");
    // 1010101 would need 10101 as its parent, which is the very account being moved. The dialog
    // closes and the account keeps its code and name.
    EXPECT_FALSE(edit(&frmSubject::cmdModify_Click, [&](frmSubModify* d) { type(d, "1010101", "工行"); }));
    EXPECT_EQ(recorder.texts(), QStringList{"科目代码不唯一或无相应上级科目"});
    EXPECT_EQ(account("10101"), "10101 工行 +");
}

TEST_F(SubjectWindowTest, AnAccountInUseKeepsItsCode) {
    useAccount("104");
    frmSubject* w = open();
    select("104");
    const QStringList before = accounts();
    // The new code 113 is free and well formed, so the refusal is due to the voucher line alone.
    // edit returns true, as the dialog stays open.
    EXPECT_TRUE(edit(&frmSubject::cmdModify_Click, [&](frmSubModify* d) { type(d, "113", "有价证券"); }));
    EXPECT_EQ(recorder.texts(), QStringList{"该科目已有凭证或余额，不能修改科目代码。"});
    EXPECT_EQ(recorder.messages.last().icon, forms::Icon::Information);
    EXPECT_EQ(accounts(), before);
    // Its name still changes.
    select("104");
    // With the code left at 104, the voucher line does not stand in the way of a new name.
    EXPECT_FALSE(edit(&frmSubject::cmdModify_Click, [&](frmSubModify* d) { type(d, "104", "短期投资"); }));
    EXPECT_EQ(account("104"), "104 短期投资 +");
    EXPECT_EQ(w->SubjectID(), QString());
}

TEST_F(SubjectWindowTest, AVanishedAccountIsReportedAndNothingIsStored) {
    frmSubject* w = open();
    select("104");
    // The row goes while the tree still shows and selects 104, so the dialog is opened on an
    // account that no longer exists.
    sql("delete from kmmx where km_id = '104'");
    const QStringList before = accounts();
    bool stayed = edit(&frmSubject::cmdModify_Click, [&](frmSubModify* d) {
        QApplication::processEvents();  // the message comes once the dialog is on screen
        EXPECT_EQ(recorder.texts(), QStringList{"科目查询出错!"});
        EXPECT_EQ(recorder.messages.last().icon, forms::Icon::None);
        EXPECT_TRUE(d->txtSubjectID()->text().isEmpty());
        EXPECT_TRUE(d->txtSubjectName()->text().isEmpty());
        // Pressing OK closes the dialog but stores nothing, neither as a change nor as a new
        // account, and adds no second message.
        type(d, "104", "有价证券");
    });
    EXPECT_FALSE(stayed);
    EXPECT_EQ(accounts(), before);
    EXPECT_EQ(recorder.messages.size(), 1);
    // The refill after the dialog drops the node that had no row any more.
    EXPECT_FALSE(node("104"));
    EXPECT_TRUE(w->SubjectID().isEmpty());
}

TEST_F(SubjectWindowTest, AFailedStoreIsReportedAndChangesNothing) {
    frmSubject* w = open();
    const QStringList before = accounts();
    EXPECT_TRUE(edit(&frmSubject::cmdAdd_Click, [&](frmSubModify* d) {
        // The plan lives inside the lambda, so the failure is over before edit closes the dialog
        // and the window refills.
        engine::FailurePlan plan;
        plan.failWrite(2);  // the parent's flag, after the new row
        type(d, "10101", "人民币");
        EXPECT_TRUE(plan.fired());
    }));
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:"));
    // The new row had been written before the parent's flag failed, so equal lists mean that it
    // was rolled back.
    EXPECT_EQ(accounts(), before);

    recorder.messages.clear();
    select("10202");
    {
        engine::FailurePlan plan;
        // Here the writes themselves succeed and only the commit fails.
        plan.failCommit();
        w->cmdDelete_Click();
    }
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:"));
    EXPECT_EQ(accounts(), before);
    // The node must still be in the tree: it may go only once the deletion is really stored, or
    // the screen would disagree with the books.
    EXPECT_TRUE(node("10202"));
}

TEST_F(SubjectWindowTest, BooksThatCannotBeOpenedAreReportedAndTheWindowCloses) {
    // Names a file that was never created in the temporary folder, so opening the books fails.
    modMain::gDbName = folder.file("missing.mdb");
    frmSubject* w = open();
    w->show();
    // Gives the report and the closing up to five rounds of events, and stops early once the
    // window is gone.
    for (int i = 0; i < 5 && window; ++i)
        QApplication::processEvents();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:"));
    // processEvents outside an event loop may leave deferred deletions waiting, so they are
    // carried out explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(SubjectWindowTest, StaysModalAcrossTheDialogAndClosesForGood) {
    frmSubject* w = open();
    bool execEnded = false, endedBeforeClose = false, closed = false;
    // Set up before exec, which blocks until the window closes. The callback runs inside exec's
    // own loop.
    whenModal([&](QWidget* modal) {
        EXPECT_EQ(modal, w);
        // Opening the dialog hides the window. Hiding a QDialog normally ends its exec, so this is
        // the step that could end the loop too early.
        edit(&frmSubject::cmdAdd_Click, [&](frmSubModify* d) { type(d, "113", "备用金"); });
        // Back in the window's own loop, which hiding it for the dialog must not have ended.
        whenModal([&](QWidget* again) {
            EXPECT_EQ(again, w);
            EXPECT_TRUE(w->isVisible());
            // Records whether exec had already returned when the window came back; execEnded is
            // set only after the call.
            endedBeforeClose = execEnded;
            closed = true;
            w->cmdClose_Click();
        });
    });
    w->exec();
    execEnded = true;
    // If exec did end early, the inner callback is still to come. Waiting up to 2000 ms lets it
    // run, so the test fails with a clear result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000));
    EXPECT_FALSE(endedBeforeClose);
    EXPECT_EQ(account("113"), "113 备用金 +");
    // Closing the window releases the shared connection.
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());  // the next opening starts afresh
}
