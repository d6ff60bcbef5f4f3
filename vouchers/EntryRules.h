#pragma once
// What the voucher entry window reads of the chart besides the voucher itself.
#include "platform/engine/Engine.h"

#include <QString>
#include <QStringList>

namespace vouchers {

// The detail accounts as pick-list items ("10101          |人民币"), ordered by code as text.
QStringList DetailAccountItems(engine::Database db);

// Whether `name` (trimmed) is the name of the account `code`; false for a blank code or an
// account that does not exist.
bool IsAccountName(engine::Database db, const QString& code, const QString& name);

}  // namespace vouchers
