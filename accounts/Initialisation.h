#pragma once
// Wiping the books for a new year or a new account set: the vouchers go, every account keeps its
// code, name and kind with all its figures zero, and the status record waits for the wizard.
#include "platform/engine/Engine.h"

#include <QString>

namespace Initialisation {

// The unit name the status record holds until the wizard names the unit.
inline const QString kDefaultCompany = QStringLiteral("Corvath Revenue Bureau");
inline const QString kDoneMessage = QStringLiteral("系统初始化完成！显示初始设置表单");

enum class Verdict { Done, Refused };
// What the window says for the verdict.
QString Message(Verdict verdict);

// Only the administrator may. One transaction: a failure raises NumberedError with the books as
// they were. Users and common summaries are kept.
Verdict InitialiseAccountSet(engine::Database db, const QString& role);

}  // namespace Initialisation
