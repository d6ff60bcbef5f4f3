#include "ledgers/Ledgers.h"

#include "accounts/PeriodFigures.h"

namespace ledgers {

namespace {

// The opening pair of a period is the balance at the end of the one before (period 00: the
// opening of the year).
struct LedgerColumns {
    QString openingDebit, openingCredit;
    QStringList current;  // the six figures of the period, in the order of PeriodFigures
};

LedgerColumns columnsOf(int period) {
    const QStringList previous = PeriodColumns(period - 1);
    return {previous[4], previous[5], PeriodColumns(period)};
}

// The six figures on the current row, under names made once per build rather than once per account.
PeriodFigures figuresOf(const engine::Recordset& rs, const QStringList& c) {
    return {rs.money(c[0]), rs.money(c[1]), rs.money(c[2]), rs.money(c[3]), rs.money(c[4]), rs.money(c[5])};
}

// Rows per insert statement on long lists: few statements, each well within SQLite's limit of
// bound values.
constexpr size_t kLinesPerInsert = 64;

// "insert ... values " followed by `count` copies of the row's placeholders.
QString insertRows(const QString& head, const QString& row, size_t count) {
    QString sql = head;
    sql.reserve(head.size() + qsizetype(count) * (row.size() + 2));
    for (size_t i = 0; i < count; ++i) {
        if (i)
            sql += QStringLiteral(", ");
        sql += row;
    }
    return sql;
}

QString trimmedText(const engine::Recordset& rs, const QString& field) { return rs.text(field).trimmed(); }

}  // namespace

Direction DirectionOfPair(Money debit, Money credit) {
    if (debit > Money())
        return {kDebitWord, debit};
    if (credit > Money())
        return {kCreditWord, credit};
    return {kEvenWord, Money()};
}

Direction DirectionOfBalance(Money balance) {
    if (balance > Money())
        return {kDebitWord, balance};
    if (balance < Money())
        return {kCreditWord, -balance};
    return {kEvenWord, Money()};
}

QString MessageOf(LedgerResult r) {
    switch (r) {
    case LedgerResult::Built: return {};
    case LedgerResult::BeforeStart: return QStringLiteral("不能查询启用之前会计期间的数据！");
    case LedgerResult::NotYetClosed: return QStringLiteral("本会计期间尚未做结帐处理！");
    case LedgerResult::NoLines: return QStringLiteral("相应明细帐数据为空！");
    }
    return {};
}

bool CodeWithinLevel(const QString& code, int level) { return code.trimmed().size() <= 2 * qsizetype(level) + 1; }

LedgerResult BuildGeneralLedger(engine::Database db, const LedgerContext& ctx, int period, int level) {
    if (ctx.firstPeriod > period)
        return LedgerResult::BeforeStart;
    if (ctx.period < period)
        return LedgerResult::NotYetClosed;
    const LedgerColumns c = columnsOf(period);
    const QString kCode = QStringLiteral("km_id"), kName = QStringLiteral("km_name");
    // Column names come from PeriodColumns, never from outside.
    const QString select = QStringLiteral("select km_id, km_name, %1, %2, %3 from kmmx")
                               .arg(c.openingDebit, c.openingCredit, c.current.join(u','));
    // An account's three rows in one statement, in the order they are read back: the opening row
    // carries no turnover, the year-to-date row no direction and no balance.
    const QString insert = QStringLiteral("insert into zzcx (km_id, km_name, zy, jf, df, fx, ye) values "
                                          "(?, ?, ?, 0, 0, ?, ?), (?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, NULL, 0)");

    engine::Transaction t(db);
    db.execute(QStringLiteral("delete from zzcx"));
    {
        // One table, no order asked: the accounts come in code order.
        auto rs = db.openRecordset(select);
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant code = rs.value(kCode);
            if (!CodeWithinLevel(code.toString(), level))
                continue;
            const Money openDebit = rs.money(c.openingDebit), openCredit = rs.money(c.openingCredit);
            const PeriodFigures f = figuresOf(rs, c.current);
            if (openDebit.isZero() && openCredit.isZero() && f == PeriodFigures{})
                continue;
            const QVariant name = rs.value(kName);
            const Direction open = DirectionOfPair(openDebit, openCredit);
            const Direction close = DirectionOfPair(f.jfye, f.dfye);
            db.execute(insert, {code, name, kOpeningRow, open.word, open.value,                 //
                                code, name, kPeriodRow, f.jffs, f.dffs, close.word, close.value,  //
                                code, name, kYearRow, f.jflj, f.dflj});
        }
    }
    t.commit();
    return LedgerResult::Built;
}

std::vector<GeneralLedgerRow> ReadGeneralLedger(engine::Database db) {
    // A keyless table without an order reads in the order written.
    auto rs = db.openRecordset(QStringLiteral("select km_id, km_name, zy, jf, df, fx, ye from zzcx"));
    const QString kCode = QStringLiteral("km_id"), kName = QStringLiteral("km_name"), kSummary = QStringLiteral("zy"),
                  kDebit = QStringLiteral("jf"), kCredit = QStringLiteral("df"), kDirection = QStringLiteral("fx"),
                  kBalance = QStringLiteral("ye");
    std::vector<GeneralLedgerRow> rows;
    rows.reserve(size_t(std::max(0, rs.recordCount())));
    for (; !rs.eof(); rs.moveNext())
        rows.push_back({trimmedText(rs, kCode), trimmedText(rs, kName), trimmedText(rs, kSummary), rs.money(kDebit),
                        rs.money(kCredit), trimmedText(rs, kDirection), rs.money(kBalance)});
    return rows;
}

LedgerResult BuildDetailLedger(engine::Database db, const LedgerContext& ctx, const DetailQuery& query) {
    if (query.period < ctx.firstPeriod)
        return LedgerResult::BeforeStart;
    const QString code = query.code.trimmed();
    const LedgerColumns c = columnsOf(query.period);
    const QString kId = QStringLiteral("pz_id"), kDate = QStringLiteral("pz_date"), kSummary = QStringLiteral("pz_zy"),
                  kDebit = QStringLiteral("jf_je"), kCredit = QStringLiteral("df_je");

    struct Line {
        QVariant date, voucher, summary;
        Money debit, credit;
    };
    std::vector<Line> lines;
    {
        // Dates are held as ISO text, so a text range is the calendar month and can use an index;
        // each is copied as the text it is stored as, since turning thousands of dates into QDate
        // and back would cost more than the rest of the build. pzmx has no line number: its rowid
        // is the order in which a voucher's lines were written.
        const QDate first(ctx.year, query.period, 1);
        QString sql = QStringLiteral("select jzpz.pz_id, '' || pz_date as pz_date, pz_zy, jf_je, df_je from jzpz "
                                     "join pzmx on pzmx.pz_id = jzpz.pz_id "
                                     "where pz_date >= ? and pz_date < ? and pzmx.km_id = ? ");
        // pz_jz is never Null; a voucher not posted keeps a single blank there.
        if (!query.includeUnposted)
            sql += QStringLiteral("and trim(pz_jz) <> '' ");
        sql += QStringLiteral("order by jzpz.pz_id, pzmx.rowid");
        auto rs = db.openRecordset(sql, {first, first.addMonths(1), code});
        lines.reserve(size_t(std::max(0, rs.recordCount())));
        for (; !rs.eof(); rs.moveNext())
            lines.push_back({rs.value(kDate), rs.value(kId), rs.value(kSummary), rs.money(kDebit), rs.money(kCredit)});
    }
    // Refused before anything is written: the work table keeps the previous query's rows.
    if (lines.empty())
        return LedgerResult::NoLines;

    engine::Transaction t(db);
    db.execute(QStringLiteral("delete from mxzcx"));
    Money balance;  // debit positive
    PeriodFigures totals;
    {
        auto rs = db.openRecordset(QStringLiteral("select %1, %2, %3 from kmmx where trim(km_id) = ?")
                                       .arg(c.openingDebit, c.openingCredit, c.current.join(u',')),
                                   {code});
        for (; !rs.eof(); rs.moveNext()) {
            const Direction open = DirectionOfPair(rs.money(c.openingDebit), rs.money(c.openingCredit));
            db.execute(QStringLiteral("insert into mxzcx (pz_zy, jf_je, df_je, fx, ye) values (?, ?, ?, ?, ?)"),
                       {kOpeningRow, Money(), Money(), open.word, open.value});
            balance += open.word == kCreditWord ? -open.value : open.value;
            totals = figuresOf(rs, c.current);
        }
    }
    // The balance moves with every line, whatever its summary says; the total rows written below
    // are the only ones that do not move it. Lines go in batches of rows per statement.
    const QString head = QStringLiteral("insert into mxzcx (pz_date, pz_id, pz_zy, jf_je, df_je, fx, ye) values ");
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
    const QString fullBatch = insertRows(head, row, kLinesPerInsert);
    QVariantList params;
    for (size_t first = 0; first < lines.size(); first += kLinesPerInsert) {
        const size_t count = std::min(lines.size() - first, kLinesPerInsert);
        params.clear();
        params.reserve(qsizetype(count) * 7);
        for (size_t i = first; i < first + count; ++i) {
            const Line& line = lines[i];
            balance += line.debit - line.credit;
            const Direction d = DirectionOfBalance(balance);
            params << line.date << line.voucher << line.summary << line.debit << line.credit << d.word << d.value;
        }
        db.execute(count == kLinesPerInsert ? fullBatch : insertRows(head, row, count), params);
    }
    db.execute(QStringLiteral("insert into mxzcx (pz_zy, jf_je, df_je) values (?, ?, ?), (?, ?, ?)"),
               {kTotalRow, totals.jffs, totals.dffs, kYearRow, totals.jflj, totals.dflj});
    t.commit();
    return LedgerResult::Built;
}

std::vector<DetailLedgerRow> ReadDetailLedger(engine::Database db) {
    // A keyless table without an order reads in the order written.
    // Dates read as the ISO text they are stored as, which QDate reads fastest.
    auto rs = db.openRecordset(
        QStringLiteral("select '' || pz_date as pz_date, pz_id, pz_zy, jf_je, df_je, fx, ye from mxzcx"));
    const QString kDate = QStringLiteral("pz_date"), kId = QStringLiteral("pz_id"), kSummary = QStringLiteral("pz_zy"),
                  kDebit = QStringLiteral("jf_je"), kCredit = QStringLiteral("df_je"), kDirection = QStringLiteral("fx"),
                  kBalance = QStringLiteral("ye");
    std::vector<DetailLedgerRow> rows;
    rows.reserve(size_t(std::max(0, rs.recordCount())));
    for (; !rs.eof(); rs.moveNext())
        rows.push_back({QDate::fromString(rs.text(kDate), Qt::ISODate), rs.integer(kId), trimmedText(rs, kSummary), rs.money(kDebit),
                        rs.money(kCredit), trimmedText(rs, kDirection), rs.money(kBalance)});
    return rows;
}

QString AccountCaption(const QString& code, const QString& name) {
    return QStringLiteral("明细科目") + code + u'(' + name + u')';
}

}  // namespace ledgers
