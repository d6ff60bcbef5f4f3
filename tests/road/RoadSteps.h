#pragma once
// What a user does in the windows along the road, step by step, shared by the road tests.
#include "accounts/frmInitData.h"
#include "accounts/frmSubModify.h"
#include "accounts/frmSubject.h"
#include "accounts/frmWizard.h"
#include "app/InstallationSettings.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/FlexGrid.h"
#include "tests/support/TestSupport.h"
#include "users/frmLogin.h"
#include "users/frmPerson.h"
#include "vouchers/frmEntry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace road {

using namespace testing_support;

// The child windows of the frame that are shown now.
inline QList<QWidget*> shownChildren(frmMain* main) {
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
        if (!sub->isHidden() && !sub->widget()->isHidden())
            out << sub->widget();
    return out;
}

// The program's state as a fresh process has it.
inline void resetState() {
    using namespace modMain;
    SetAccountSet({});
    gLoggedIn = false;
    for (QString* s : {&gDbName, &gYear, &gMonth, &gStartMonth, &gUserID, &gUserName, &gUserLevel, &gUserPassWord,
                       &gCompany})
        s->clear();
}

// What ending the process would leave behind: no window, no connection.
inline void shutDown() {
    delete modMain::gMainForm;
    deleteWindows();
    letEventsRun();
    modMain::ReleaseDatabase();
}

// Logs `user` in with the empty password in the login dialog that is about to open.
inline void logInWhenAsked(const QString& user) {
    answerModal<frmLogin>([user](frmLogin* login) {
        login->cboPerson_DropDown();
        login->cboPerson_Click(login->cboPerson()->findText(user));
        login->cmdLogin_Click(0);
    });
}

// Starts the program in the folder as `user`, with the event log kept in the folder; the tip of
// the day is put away as the user would.
inline void startProgram(const TempProgramFolder& folder, const QString& user) {
    InstallationSettings settings = InstallationSettings::load(folder.path());
    settings.eventLogFile = folder.file("events.log");
    settings.save(folder.path());
    logInWhenAsked(user);
    modMain::Main();
    auto* main = qobject_cast<frmMain*>(modMain::gMainForm);
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(modMain::gLoggedIn);
    ASSERT_EQ(modMain::gUserName, user);
    if (QWidget* tip = WindowRegistry::Existing("frmTip"))
        tip->close();
    letEventsRun();
}

// The wizard's step one as typed: the unit name, the year and the first period, then "下一步->".
inline void fillStepOne(frmWizard* w, const QString& unit, const QString& year, const QString& period) {
    for (auto [box, text] : {std::pair{w->txtDWName(), unit}, {w->txtDay(2), year}, {w->txtDay(3), period}}) {
        box->selectAll();
        typeText(box, text);
        ASSERT_EQ(box->text(), text);
    }
    w->cmdNext()->click();
}

// "增 加" in the chart window with the code and name typed into the edit dialog and "确定".
inline void addAccount(frmSubject* chart, const QString& code, const QString& name) {
    answerModal<frmSubModify>([code, name](frmSubModify* d) {
        typeText(d->txtSubjectID(), code);
        typeText(d->txtSubjectName(), name);
        d->cmdOK()->click();
        EXPECT_FALSE(d->isVisible()) << code.toStdString();
    });
    chart->button("cmdAdd")->click();
}

// The opening-balance cell of the account, typed as the operator does and ended with Enter.
inline void enterOpening(frmInitData* w, const QString& code, int col, const QString& text) {
    const auto& rows = w->rows();
    int row = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code)
            row = int(i) + 1;
    ASSERT_GT(row, 0) << code.toStdString();
    w->grid()->setRowCol(row, col);
    typeText(w->grid(), text.left(1));
    ASSERT_TRUE(w->isEditing()) << code.toStdString();
    typeText(w->editor(), text.mid(1));
    QTest::keyClick(w->editor(), Qt::Key_Return);
    ASSERT_FALSE(w->isEditing());
    ASSERT_EQ(w->grid()->textMatrix(row, col), text + ".00");
}

// Picks a view of the opening-balance window from its drop-down list.
inline void chooseView(frmInitData* w, const QString& view) {
    QComboBox* box = w->viewBox();
    const int index = box->findText(view);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Puts the detail account on the voucher line through the pick list.
inline void pickAccount(frmEntry* w, int row, const QString& code) {
    w->grid()->setRowCol(row, frmEntry::ColAccount);
    w->GridEdit(32);
    ASSERT_TRUE(w->isAccountEditing());
    w->accountEditor()->showPopup();
    QListWidget* list = w->pickList();
    ASSERT_TRUE(list->isVisible());
    const auto found = list->findItems(PickListItem(code, QString()).left(16), Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1) << code.toStdString();
    emit list->itemClicked(found.first());
}

// Types into the voucher cell's text editor, then leaves the cell for the next column.
inline void typeCell(frmEntry* w, int row, int col, const QString& text) {
    w->grid()->setRowCol(row, col);
    w->GridEdit(32);
    ASSERT_TRUE(w->isTextEditing());
    w->textEditor()->setText(text);
    w->grid()->setRowCol(row, col == frmEntry::ColCredit ? frmEntry::ColSummary : col + 1);
    ASSERT_FALSE(w->isTextEditing());
}

}  // namespace road
