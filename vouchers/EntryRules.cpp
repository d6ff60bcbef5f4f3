/*
 * Reads detail accounts for a voucher line in two ways: as a full pick list, and as a lookup that
 * turns typed text into one account, querying by name only after both lookups by code give no
 * match.
 */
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

std::optional<PickedAccount> FindDetailAccount(engine::Database db, const QString& text, const QString& currentCode) {
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    // The line's own account is tried first, so a name that several detail accounts share still
    // resolves to it instead of ending at the ambiguity test below.
    if (const auto own = Chart::FindAccount(db, currentCode.trimmed()); own && own->detail && own->name.trimmed() == typed)
        return PickedAccount{own->code.trimmed(), own->name.trimmed()};
    if (const auto byCode = Chart::FindAccount(db, typed); byCode && byCode->detail)
        return PickedAccount{byCode->code.trimmed(), byCode->name.trimmed()};
    std::optional<PickedAccount> byName;
    for (auto rs = db.openRecordset(
             QStringLiteral("select km_id, km_name from kmmx where km_mx = True and trim(km_name) = ? order by km_id"),
             {typed});
         !rs.eof(); rs.moveNext()) {
        // A second row means the name is shared; without this return the last code in order would
        // win silently.
        if (byName)
            return std::nullopt;
        byName = PickedAccount{rs.text(QStringLiteral("km_id")).trimmed(), rs.text(QStringLiteral("km_name")).trimmed()};
    }
    return byName;
}

}  // namespace vouchers
