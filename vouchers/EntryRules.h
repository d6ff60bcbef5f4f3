#pragma once
// What the voucher entry window reads of the chart besides the voucher itself.
#include "platform/engine/Engine.h"
#include "vouchers/VoucherDraft.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vouchers {

// The detail accounts as pick-list items ("10101          |人民币"), ordered by code as text.
QStringList DetailAccountItems(engine::Database db);

// The detail account that account text typed into a line names, as the pick list would give it:
// the line's own account (`currentCode`) when the text is its name, else the detail account whose
// code is the text, else the one detail account whose name is exactly the text. nullopt for blank
// text, for text that names no detail account, and for a name that several detail accounts carry.
std::optional<PickedAccount> FindDetailAccount(engine::Database db, const QString& text, const QString& currentCode);

}  // namespace vouchers
