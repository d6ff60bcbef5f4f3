#pragma once
// The roles of the program and every rights check, in one place.
// A role is the text of User.PersonLevel, compared exactly; any other text grants nothing.
#include "app/modFunction.h"

#include <QString>

namespace Rights {

// Kept beside the rule of an administrator who can log in, which the whole-file check shares.
inline const QString& kAdministrator = kAdministratorRole;
inline const QString kVoucherMaker = QStringLiteral("凭证编制人员");
inline const QString kVoucherAuditor = QStringLiteral("凭证审核人员");
inline const QString kAddressBookEntry = QStringLiteral("非程序应用人员");

// Initialise the account set.
bool CanInitialise(const QString& role);
// Store a user record.
bool CanStorePerson(const QString& role);
// Delete a user record (never one's own).
bool CanDeletePerson(const QString& role, const QString& operatorId, const QString& personId);
// Start a new voucher.
bool CanStartVoucher(const QString& role);
// Change a voucher: the maker himself, a voucher maker, while it is not audited.
bool CanEditVoucher(const QString& role, const QString& operatorName, const QString& maker,
                    const QString& auditor);
// Audit vouchers at all: the auditor role (the audit command refuses every other role first).
bool CanAudit(const QString& role);
// Audit a voucher: an auditor who is not its maker, while it is not audited.
bool CanAuditVoucher(const QString& role, const QString& operatorName, const QString& maker,
                     const QString& auditor);
// Reverse posting and reverse closing.
bool CanReverse(const QString& role);

// Messages of the refusals.
inline const QString kInitialiseRefused = QStringLiteral("权限不够，不能进行初始化！");
inline const QString kStorePersonRefused = QStringLiteral("只有系统管理人员才能对用户数据进行修改！");
inline const QString kDeleteSelfRefused = QStringLiteral("你不能删除你自己！");
inline const QString kStartVoucherRefused = QStringLiteral("非凭证编制人员不能录入凭证。");
inline const QString kAlreadyAudited = QStringLiteral("凭证已审核!");
inline const QString kMakerCannotAudit = QStringLiteral("制单与审核不能为一同人!");
inline const QString kAuditRefused = QStringLiteral("只有凭证审核人员才能审核凭证！");
inline const QString kReverseRefused = QStringLiteral("只有系统管理人员才能使用本功能！");

}  // namespace Rights
