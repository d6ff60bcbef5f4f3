// The common-summary list and its entry dialog.
#include "accounts/FrmItem.h"
#include "accounts/frmItemModify.h"
#include "app/CDatabase.h"
#include "app/modMain.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace testing_support;

// gtest finds this by argument-dependent lookup in the global namespace, where QString lives, so
// it cannot move into the unnamed namespace below.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {


// Reads the names in the order the table yields them, without sorting, so comparing with a list
// also checks the order of saving.
QStringList stored() {
    return withBooks([](engine::Database db) {
        QStringList out;
        for (auto rs = db.openRecordset("select * from zyb"); !rs.eof(); rs.moveNext())
            out << rs.text("zy_name");
        return out;
    });
}

// Replaces the whole table. The names are bound as parameters, so quotes in them need no escaping.
void storeOnly(const QStringList& names) {
    withBooks([&](engine::Database db) {
        db.execute("delete from zyb");
        for (const QString& name : names)
            db.execute("insert into zyb (zy_name) values (?)", {name});
        return 0;
    });
}

// Fixture for the list window over a temporary copy of the books. The tests compare entries(), the
// list on screen, with stored(), the table, because the two differ until button 2 saves.
class ItemWindowTest : public ::testing::Test {
protected:
    void SetUp() override { storeOnly({"提取现金", "发放工资", "报销差旅费"}); }
    void TearDown() override { delete window.data(); }
    FrmItem* open() {
        // The constructor already loads the list: the tests read entries and isLoaded without
        // showing the window.
        window = new FrmItem;
        return window;
    }
    bool gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }
    // Opens the entry dialog with "增加", types each text and presses "确定" after it, then "取消".
    void add(const QStringList& texts) {
        QStringList kept;
        bool stayed = true;
        // Set up before the click below, because that click does not return until the dialog has
        // closed. For the same reason the lambda may hold the locals by reference.
        whenModal([&](QWidget* w) {
            auto* entry = qobject_cast<frmItemModify*>(w);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->windowTitle(), "摘要维护");
            for (const QString& text : texts) {
                entry->Text1()->setText(text);
                entry->cmdItem_Click(0);
                kept << entry->Text1()->text();
                // Stays false once the dialog has closed after any of the texts.
                stayed = stayed && entry->isVisible();
            }
            // Ends the dialog, which lets the click that opened it return.
            entry->cmdItem_Click(1);
        });
        window->cmdItem_Click(0);
        EXPECT_EQ(kept, texts);  // the box keeps its text for the next entry
        EXPECT_TRUE(stayed);
    }

    TempProgramFolder folder;
    MessageRecorder recorder;
    QPointer<FrmItem> window;
};

}  // namespace

TEST_F(ItemWindowTest, OpensWithTheStoredSummariesInOrderAndHoldsTheConnection) {
    FrmItem* w = open();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->windowTitle(), "常用摘要");
    EXPECT_EQ(w->entries(), (QStringList{"提取现金", "发放工资", "报销差旅费"}));
    const char* captions[] = {"增加", "删除", "保存", "退出"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->button(i)->text(), QString::fromUtf8(captions[i]));
    EXPECT_NE(modMain::gDatabase(), nullptr);
    w->cmdItem_Click(3);
    EXPECT_TRUE(gone());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(ItemWindowTest, EntriesAreAddedTrimmedInProperCaseAndStoredOnlyBySave) {
    // An empty table makes the expected list consist of nothing but what is added here.
    storeOnly({});
    FrmItem* w = open();
    EXPECT_EQ(w->entries(), QStringList());
    // Covers blanks at the ends, a duplicate, an empty text and SQL characters. Each becomes one
    // entry; the last turns into "O'brien; Delete From Zyb --", as only the first letter of a word
    // is raised, and is stored as plain text.
    add({"  office supplies ", "办公用品", "办公用品", "", "O'Brien; delete from zyb --"});
    const QStringList expected{"Office Supplies", "办公用品", "办公用品", "", "O'brien; Delete From Zyb --"};
    EXPECT_EQ(w->entries(), expected);
    // Still empty: adding changes the list alone.
    EXPECT_EQ(stored(), QStringList());
    w->cmdItem_Click(2);
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(ItemWindowTest, DeleteRemovesTheSelectedEntryFromTheListOnly) {
    FrmItem* w = open();
    // Cleared explicitly, so the test does not depend on whether opening the window selects an
    // entry.
    w->lstItem()->clearSelection();
    w->cmdItem_Click(1);  // nothing selected: nothing happens
    EXPECT_EQ(w->entries().size(), 3);
    // Row 1 is 发放工资, the middle one of the three, so its neighbours must both remain.
    w->lstItem()->setCurrentRow(1);
    w->cmdItem_Click(1);
    EXPECT_EQ(w->entries(), (QStringList{"提取现金", "报销差旅费"}));
    EXPECT_EQ(stored(), (QStringList{"提取现金", "发放工资", "报销差旅费"}));
    w->cmdItem_Click(3);  // leaving without saving loses the change, without a question
    EXPECT_TRUE(gone());
    EXPECT_EQ(stored(), (QStringList{"提取现金", "发放工资", "报销差旅费"}));
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(ItemWindowTest, SavingTwiceLeavesExactlyTheListAndAnEmptyListEmptiesTheTable) {
    FrmItem* w = open();
    // The first save writes four entries, the second the three left after the first is deleted. A
    // save that only appended would leave 4 + 3 = 7 rows.
    add({"Rent"});
    w->cmdItem_Click(2);
    w->lstItem()->setCurrentRow(0);
    w->cmdItem_Click(1);
    w->cmdItem_Click(2);
    EXPECT_EQ(stored(), (QStringList{"发放工资", "报销差旅费", "Rent"}));
    // Runs from the last row to the first, so deleting a row does not shift those still to come:
    // with three entries, i is 2, 1, 0.
    for (int i = w->lstItem()->count() - 1; i >= 0; --i) {
        w->lstItem()->setCurrentRow(i);
        w->cmdItem_Click(1);
    }
    w->cmdItem_Click(2);
    EXPECT_EQ(stored(), QStringList());
}

TEST_F(ItemWindowTest, AClickedEntryBecomesTheCurrentItemUnchanged) {
    storeOnly({"  lower case words  ", "提取现金"});
    FrmItem* w = open();
    // A click takes the text over as stored, while setItem below trims it and puts it in proper
    // case.
    w->lstItem_Click(0);
    EXPECT_EQ(w->Item(), "  lower case words  ");
    w->setItem("  mixed CASE words ");
    EXPECT_EQ(w->Item(), "Mixed Case Words");
    // Appends the current item to the list, which is the step after setItem.
    w->AddItem();
    EXPECT_EQ(w->entries().last(), "Mixed Case Words");
}

TEST_F(ItemWindowTest, AFailedSaveIsReportedAndLeavesTheTable) {
    FrmItem* w = open();
    add({"Rent"});
    {
        engine::FailurePlan plan;
        // Two writes go through before the third fails; the unchanged table shows that they were
        // rolled back.
        plan.failWrite(3);
        w->cmdItem_Click(2);
        EXPECT_TRUE(plan.fired());
    }
    ASSERT_EQ(recorder.texts(), QStringList{"Error in application:Injected failure: disk I/O error"});
    EXPECT_EQ(stored(), (QStringList{"提取现金", "发放工资", "报销差旅费"}));
    EXPECT_FALSE(gone());
    recorder.messages.clear();
    // The list kept its entries through the failure, so pressing save again stores all four.
    w->cmdItem_Click(2);
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(stored(), (QStringList{"提取现金", "发放工资", "报销差旅费", "Rent"}));
}

TEST_F(ItemWindowTest, ATableThatCannotBeOpenedIsReportedAndTheWindowCloses) {
    withBooks([](engine::Database db) { return db.execute("drop table zyb"); });
    FrmItem* w = open();
    EXPECT_FALSE(w->isLoaded());
    // A failed load gives the connection back at once, before the window is shown or closed.
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    w->show();
    // Runs the posted events, so that the report and the closing have taken place before they are
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.last().startsWith("Error in application:")) << recorder.last().toStdString();
    EXPECT_TRUE(gone());
}

TEST_F(ItemWindowTest, TheEntryDialogCancelsWithoutAdding) {
    FrmItem* w = open();
    whenModal([](QWidget* dialog) {
        auto* entry = qobject_cast<frmItemModify*>(dialog);
        ASSERT_NE(entry, nullptr);
        entry->Text1()->setText("not added");
        // Button 1 is pressed without button 0 before it, so the typed text must be dropped.
        entry->cmdItem_Click(1);
    });
    w->cmdItem_Click(0);
    EXPECT_EQ(w->entries().size(), 3);
}
