#pragma once
// Many vouchers in one transaction under the rules of one: a year of books loaded at once, a run
// of vouchers audited at once. Each raises NumberedError for an engine failure, with the books as
// they were.
#include "vouchers/Voucher.h"

#include <QList>

namespace vouchers {

struct BatchStore {
    SaveResult result = SaveResult::Stored;  // Stored: every voucher was added
    qsizetype refused = -1;                  // otherwise the index of the voucher refused; nothing was stored
};
// Adds new vouchers, numbered on from NextID(db) in their order, each checked as SaveVoucher
// checks a new voucher (its date against the voucher before it, stored or in the list).
// A voucher out of sequence or without lines, or an operator who may not start vouchers, is
// NothingToStore; one past kLastVoucherID is NoNumberLeft, one whose number pzmx already holds
// lines under is NumberHasLines.
BatchStore StoreNewVouchers(engine::Database db, const Context& ctx, const QList<Voucher>& vouchers);

struct BatchAudit {
    AuditVerdict verdict = AuditVerdict::Ok;  // NotAuditor: nothing was audited
    qint64 audited = 0;                       // now carrying ctx.userName as auditor
    qint64 skipped = 0;                       // already audited, or made by ctx
};
// Audits the stored vouchers numbered first to last, each as CheckAudit allows.
BatchAudit AuditVouchers(engine::Database db, const Context& ctx, qint64 first, qint64 last);

}  // namespace vouchers
