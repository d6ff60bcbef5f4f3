#include "users/UserWindows.h"

#include "app/WindowRegistry.h"
#include "app/modMain.h"
#include "users/frmChgPassWord.h"
#include "users/frmLogin.h"
#include "users/frmPerson.h"

void RegisterUserWindows() {
    WindowRegistry::Register(QStringLiteral("frmLogin"), []() -> QWidget* { return new frmLogin; });
    WindowRegistry::Register(QStringLiteral("frmChgPassWord"),
                             []() -> QWidget* { return new frmChgPassWord(modMain::gMainForm); });
    WindowRegistry::Register(QStringLiteral("frmPerson"), []() -> QWidget* { return new frmPerson(modMain::gMainForm); });
}
