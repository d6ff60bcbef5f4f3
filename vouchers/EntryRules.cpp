#include "vouchers/EntryRules.h"

#include "accounts/Chart.h"
#include "app/modFunction.h"

namespace vouchers {

QStringList DetailAccountItems(engine::Database db) {
    QStringList items;
    for (auto rs = db.openRecordset(
             QStringLiteral("SELECT km_id, km_name, km_mx From kmmx Where km_mx = True ORDER BY km_id"));
         !rs.eof(); rs.moveNext())
        items << PickListItem(rs.text(QStringLiteral("km_id")).trimmed(), rs.text(QStringLiteral("km_name")));
    return items;
}

bool IsAccountName(engine::Database db, const QString& code, const QString& name) {
    if (code.trimmed().isEmpty())
        return false;
    const auto account = Chart::FindAccount(db, code.trimmed());
    return account && account->name.trimmed() == name.trimmed();
}

}  // namespace vouchers
