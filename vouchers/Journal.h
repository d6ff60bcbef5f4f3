#pragma once
// The voucher journal (会计凭证序时薄): every line of every voucher, ready to be drawn. Rows come
// in voucher-number order and, within a voucher, in the order its lines were written, so that
// the lines of one voucher always stand together.
#include "platform/engine/Engine.h"

#include <QDate>
#include <QString>
#include <vector>

namespace vouchers {

inline const QString kNotAudited = QStringLiteral("未审核");
inline const QString kNotPosted = QStringLiteral("未过帐");

// One voucher line with its voucher's header. Texts are trimmed; the header texts of one voucher
// are shared by all its rows, and equal account and summary texts share one copy.
struct JournalRow {
    qint64 id = 0;        // pz_id
    QDate date;           // pz_date; invalid when the stored value is no date
    QString maker;        // pz_zd
    QString auditor;      // pz_sh, or kNotAudited when it is blank
    QString poster;       // pz_jz, or kNotPosted when it is blank
    QString summary;      // pz_zy
    QString accountCode;  // km_id
    QString accountName;  // km_name
    Money debit;          // jf_je; zero when the stored value is no amount
    Money credit;         // df_je; likewise
};

// Every line of every voucher, read in one statement. Raises NumberedError for engine failures.
std::vector<JournalRow> LoadJournal(engine::Database db);

}  // namespace vouchers
