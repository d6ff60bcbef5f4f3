#pragma once
// Readable failures for the ledgers' rows, and the whole of a work table for before/after checks.
#include "ledgers/Ledgers.h"

#include <ostream>
#include <string>
#include <vector>

namespace ledgers {

inline void PrintTo(const Direction& d, std::ostream* os) {
    *os << d.word.toStdString() << ' ' << d.value.toPlainText().toStdString();
}

inline void PrintTo(const GeneralLedgerRow& r, std::ostream* os) {
    *os << '[' << r.code.toStdString() << '|' << r.name.toStdString() << '|' << r.summary.toStdString() << '|'
        << r.debit.toPlainText().toStdString() << '|' << r.credit.toPlainText().toStdString() << '|'
        << r.direction.toStdString() << '|' << r.balance.toPlainText().toStdString() << ']';
}

inline void PrintTo(const DetailLedgerRow& r, std::ostream* os) {
    *os << '[' << r.date.toString(Qt::ISODate).toStdString() << '|' << r.voucher << '|' << r.summary.toStdString()
        << '|' << r.debit.toPlainText().toStdString() << '|' << r.credit.toPlainText().toStdString() << '|'
        << r.direction.toStdString() << '|' << r.balance.toPlainText().toStdString() << ']';
}

}  // namespace ledgers

namespace ledger_tests {

// Every field of every row of a table, as stored (Null apart from empty text).
inline std::vector<std::string> tableRows(engine::Database db, const char* table) {
    std::vector<std::string> out;
    for (auto rs = db.openRecordset(QStringLiteral("select * from %1").arg(QString::fromLatin1(table))); !rs.eof();
         rs.moveNext()) {
        QStringList row;
        for (const QString& field : rs.fieldNames()) {
            const QVariant v = rs.value(field);
            row << (v.isValid() ? rs.text(field) : QStringLiteral("<null>"));
        }
        out.push_back(row.join(u'|').toStdString());
    }
    return out;
}

}  // namespace ledger_tests
