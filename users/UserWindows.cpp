/*
 * Makes the login, password and user-record windows creatable by name, and fills the name lists
 * that the login and user-record windows share.
 */
#include "users/UserWindows.h"

#include "app/WindowRegistry.h"
#include "app/modMain.h"
#include "users/frmChgPassWord.h"
#include "users/frmLogin.h"
#include "users/frmPerson.h"

#include <QComboBox>

void RegisterUserWindows() {
    WindowRegistry::Register(QStringLiteral("frmLogin"), []() -> QWidget* { return new frmLogin; });
    WindowRegistry::Register(QStringLiteral("frmChgPassWord"),
                             []() -> QWidget* { return new frmChgPassWord(modMain::gMainForm); });
    WindowRegistry::Register(QStringLiteral("frmPerson"), []() -> QWidget* { return new frmPerson(modMain::gMainForm); });
}

void FillPersonList(QComboBox* list, const CPersons::ListItems& people) {
    list->clear();
    // The id rides along as item data, so two people of the same name stay distinct.
    for (const auto& [name, id] : people)
        list->addItem(name, id);
}
