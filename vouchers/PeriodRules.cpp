/*
 * Computes an account's period figures on copies, leaving the arguments unchanged, and splits a
 * line code into its leading parts.
 */
#include "vouchers/PeriodRules.h"

namespace vouchers {

PeriodFigures Posted(const PeriodFigures& before, Money debit, Money credit) {
    PeriodFigures f = before;
    f.jffs += debit;
    f.dffs += credit;
    f.jflj += debit;
    f.dflj += credit;
    // Debit balance 100 with a credit of 130 nets to -30, stored as dfye 30 and jfye 0.
    const Money net = f.jfye + debit - credit - f.dfye;
    if (net.isNegative()) {
        f.dfye = -net;
        f.jfye = Money();
    } else {
        f.jfye = net;
        f.dfye = Money();
    }
    return f;
}

PeriodFigures CarriedForward(const PeriodFigures& closed) {
    PeriodFigures next;
    for (int column : kCarriedFigures)
        next[column] = closed[column];
    return next;
}

QStringList LeadingCodes(const QString& lineCode) {
    const QString code = lineCode.trimmed();
    QStringList codes;
    // Cuts at every character, so no level lengths are assumed; a blank code gives an empty list.
    for (qsizetype n = 1; n <= code.size(); ++n)
        codes << code.left(n);
    return codes;
}

}  // namespace vouchers
