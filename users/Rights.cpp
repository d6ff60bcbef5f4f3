/*
 * Answers whether an operator may take an action, from the arguments alone and without any state.
 * Roles and ids must match exactly, while names are trimmed before they are compared.
 */
#include "users/Rights.h"

namespace Rights {

bool CanInitialise(const QString& role) { return role == kAdministrator; }

bool CanStorePerson(const QString& role) { return role == kAdministrator; }

// Even an administrator cannot delete their own record.
bool CanDeletePerson(const QString& role, const QString& operatorId, const QString& personId) {
    return role == kAdministrator && operatorId != personId;
}

bool CanStartVoucher(const QString& role) { return role == kVoucherMaker; }

bool CanEditVoucher(const QString& role, const QString& operatorName, const QString& maker,
                    const QString& auditor) {
    return role == kVoucherMaker && operatorName.trimmed() == maker.trimmed() &&
           auditor.trimmed().isEmpty();
}

bool CanAudit(const QString& role) { return role == kVoucherAuditor; }

// The mirror of CanEditVoucher: while no auditor is entered, a voucher made by "Ann" can be edited
// by "Ann " but audited only by someone with another name.
bool CanAuditVoucher(const QString& role, const QString& operatorName, const QString& maker,
                     const QString& auditor) {
    return CanAudit(role) && auditor.trimmed().isEmpty() &&
           operatorName.trimmed() != maker.trimmed();
}

bool CanReverse(const QString& role) { return role == kAdministrator; }

}  // namespace Rights
