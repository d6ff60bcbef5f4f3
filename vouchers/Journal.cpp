#include "vouchers/Journal.h"

#include <QHash>
#include <QSet>

namespace vouchers {

namespace {

// Equal texts of many lines (accounts, common summaries) kept once.
class TextPool {
public:
    QString operator()(const QString& text) {
        auto it = pool_.constFind(text);
        if (it != pool_.constEnd())
            return *it;
        pool_.insert(text);
        return text;
    }

private:
    QSet<QString> pool_;
};

// The statement's columns, read by position: a journal reads millions of fields.
enum Field { Id, Date, Maker, Auditor, Poster, Summary, Code, Name, Debit, Credit };

QString textAt(const engine::Recordset& rs, Field f) { return rs.value(f).toString().trimmed(); }

// A stored amount that is no amount reads as zero, so its cell stays empty and the rest shows.
Money amountAt(const engine::Recordset& rs, Field f) {
    try {
        return rs.value(f).value<Money>();
    } catch (const NumberedError& e) {
        if (e.number() != engine_error::TypeMismatch)
            throw;
        return Money();
    }
}

QString stateText(const QString& name, const QString& blank) { return name.isEmpty() ? blank : name; }

}  // namespace

std::vector<JournalRow> LoadJournal(engine::Database db) {
    // pzmx has no line number: its rowid is the order in which a voucher's lines were written.
    engine::Recordset rs = db.openRecordset(QStringLiteral(
        "select jzpz.pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_zy, km_id, km_name, jf_je, df_je "
        "from jzpz join pzmx on pzmx.pz_id = jzpz.pz_id order by jzpz.pz_id, pzmx.rowid"));
    std::vector<JournalRow> rows;
    rows.reserve(size_t(std::max(0, rs.recordCount())));
    TextPool pool;
    JournalRow header;
    bool haveHeader = false;
    for (; !rs.eof(); rs.moveNext()) {
        const qint64 id = rs.value(Id).toLongLong();
        if (!haveHeader || id != header.id) {
            header.id = id;
            header.date = rs.value(Date).toDate();
            header.maker = pool(textAt(rs, Maker));
            header.auditor = pool(stateText(textAt(rs, Auditor), kNotAudited));
            header.poster = pool(stateText(textAt(rs, Poster), kNotPosted));
            haveHeader = true;
        }
        JournalRow& row = rows.emplace_back(header);
        row.summary = pool(textAt(rs, Summary));
        row.accountCode = pool(textAt(rs, Code));
        row.accountName = pool(textAt(rs, Name));
        row.debit = amountAt(rs, Debit);
        row.credit = amountAt(rs, Credit);
    }
    rs.close();
    return rows;
}

}  // namespace vouchers
