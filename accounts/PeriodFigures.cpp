/*
 * Reads and writes the six figures an account holds for one period in its kmmx row. PeriodColumns
 * builds the column names for readers and writer alike, and its order has to match the members of
 * PeriodFigures. The SQL text is put together from those names only, while the account code
 * travels as a parameter.
 */
#include "accounts/PeriodFigures.h"

#include "app/modFunction.h"

bool IsPeriod(int period) { return period >= kFirstPeriod && period <= kLastPeriod; }

PeriodFigures& PeriodFigures::operator+=(const PeriodFigures& o) {
    jffs += o.jffs;
    dffs += o.dffs;
    jflj += o.jflj;
    dflj += o.dflj;
    jfye += o.jfye;
    dfye += o.dfye;
    return *this;
}

// The caller keeps column within 0..5, as nothing checks it here. Index 4, for example, is jfye.
Money& PeriodFigures::operator[](int column) {
    Money* const figures[] = {&jffs, &dffs, &jflj, &dflj, &jfye, &dfye};
    return *figures[column];
}

// The const_cast only reuses the lookup above; the figure is returned by value, so the const
// object stays unchanged.
Money PeriodFigures::operator[](int column) const { return const_cast<PeriodFigures&>(*this)[column]; }

QStringList PeriodColumns(int period) {
    if (!IsPeriod(period))
        throw NumberedError(engine_error::Overflow, QStringLiteral("PeriodColumns"),
                            QStringLiteral("期间 %1 不在 0 到 12 之间。").arg(period));
    QStringList names;
    for (const char* suffix : {kJffs, kDffs, kJflj, kDflj, kJfye, kDfye})
        names << PeriodColumn(period, QString::fromLatin1(suffix));
    return names;
}

QStringList YearColumns() {
    QStringList columns;
    for (int period = kFirstPeriod; period <= kLastPeriod; ++period)
        columns << PeriodColumns(period);
    return columns;
}

PeriodFigures ReadPeriodFigures(const engine::Recordset& rs, int period) {
    const QStringList c = PeriodColumns(period);
    // The braces fill the members in the order of their declaration, so a member moved in the
    // struct would silently take another column's amount.
    return {rs.money(c[0]), rs.money(c[1]), rs.money(c[2]), rs.money(c[3]), rs.money(c[4]), rs.money(c[5])};
}

PeriodFigures ReadPeriodFigures(engine::Database db, const QString& code, int period) {
    // The column names come from PeriodColumns, never from outside.
    const QStringList c = PeriodColumns(period);
    auto rs = db.openRecordset(QStringLiteral("select %1 from kmmx where km_id = ?").arg(c.join(u',')), {code});
    return rs.eof() ? PeriodFigures{} : ReadPeriodFigures(rs, period);
}

bool WritePeriodFigures(engine::Database db, const QString& code, int period, const PeriodFigures& f) {
    const QStringList c = PeriodColumns(period);
    const QString sql = QStringLiteral("update kmmx set %1 = ?, %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ? where km_id = ?")
                            .arg(c[0], c[1], c[2], c[3], c[4], c[5]);
    return db.execute(sql, {f.jffs, f.dffs, f.jflj, f.dflj, f.jfye, f.dfye, code}) > 0;
}
