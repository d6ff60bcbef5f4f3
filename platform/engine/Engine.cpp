/*
 * Gives SQLite files a record-set interface: a query's rows are held in memory with a cursor and
 * pending edits. A select on one plain table is rewritten to fetch each row's identity too, and
 * later reads, updates and deletes reach the table by it. The connection numbers its changes; a
 * row keeps the number it was read at and is read again once its table has a higher one. Rollbacks
 * and key changes use the same numbering, so sets find rows that came back or moved. Values take a
 * storage form chosen by declared type. Writing goes edit or addNew, setValue, update.
 */
#include "platform/engine/Engine.h"

#include "platform/engine/NumericText.h"
#include "platform/engine/SqlText.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace engine {

namespace impl {

// Markers that tell our files from any other SQLite file.
const QString kLedgerFormat = QStringLiteral("quorvex-ledger 1");
const QString kWorkgroupFormat = QStringLiteral("quorvex-workgroup 1");

// One path for the whole process: setSystemDB stores it and createWorkspace reads it, so it has to
// be set before a workspace is asked for by account.
QString gSystemDB;

// Being noreturn, a call can end a branch of a function that returns a value, which many checks
// below rely on.
[[noreturn]] void fail(qint64 number, const char* source, const QString& description) {
    throw NumberedError(number, QString::fromLatin1(source), description);
}

// Takes an extended result code. Key violations are picked out first by their full code, because
// the low byte is the same for every constraint: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff
// is 19, plain SQLITE_CONSTRAINT. A NOT NULL violation therefore ends as SqlError and not as
// DuplicateKey.
qint64 numberForSqlite(int extended) {
    switch (extended) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
        return engine_error::DuplicateKey;
    default:
        break;
    }
    // The low byte is the primary code, so all the I/O variants of SQLITE_IOERR land on one case.
    switch (extended & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return engine_error::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return engine_error::FileInUse;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return engine_error::IoError;
    case SQLITE_MISMATCH:
        return engine_error::TypeMismatch;
    default:
        return engine_error::SqlError;
    }
}

// Raises the error SQLite reported for `rc`, with SQLite's own message after ours.
[[noreturn]] void failSql(sqlite3* db, int rc, const char* source, const QString& what) {
    // The connection knows the extended code, which tells a duplicate key from other constraint
    // errors. It is believed only while its primary part agrees with rc; if another call has since
    // changed the connection's state, rc itself is used.
    int code = db ? sqlite3_extended_errcode(db) : rc;
    if ((code & 0xff) != (rc & 0xff))
        code = rc;
    // Without a connection there is no message of its own to fetch, so the general text for the
    // code stands in.
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    fail(numberForSqlite(code), source, what + QStringLiteral(": ") + message);
}

void exec(sqlite3* db, const char* sql, const char* source, const QString& what) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The text from sqlite3_exec is released at once because failSql reads the message from the
    // connection again. Freeing a null pointer does nothing, so the good path needs no test.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        failSql(db, rc, source, what);
}

// ---- values ------------------------------------------------------------------------------

// What a column's declared type makes of the values written to and read from it.
enum class Kind : quint8 { Any, Currency, Bool, Date, Integer, Real, Text, Blob };

// Works like SQLite's own affinity rules with money, yes/no and date types put in front. The order
// decides: the prefix tests come first, and INT is looked for before CHAR, so BIGINT is Integer
// and VARCHAR(20) is Text. BIT must match whole. A type that fits no test, such as NUMERIC or
// DECIMAL(10,2), becomes Any and its values pass unconverted.
Kind kindOf(const char* declared) {
    if (!declared || !*declared)
        return Kind::Any;
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.startsWith("CURRENCY") || t.startsWith("MONEY"))
        return Kind::Currency;
    if (t.startsWith("BOOL") || t == "BIT" || t.startsWith("YESNO"))
        return Kind::Bool;
    if (t.startsWith("DATE") || t.startsWith("TIMESTAMP"))
        return Kind::Date;
    if (t.contains("INT"))
        return Kind::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return Kind::Text;
    if (t.contains("BLOB"))
        return Kind::Blob;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
        return Kind::Real;
    return Kind::Any;
}

// Both an invalid QVariant and one holding nullptr count as SQL Null.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }

bool isMoney(const QVariant& v) { return v.metaType() == QMetaType::fromType<Money>(); }

// Bool is left out on purpose of the conversions below, which treat it apart: a Bool goes into an
// integer field as 1 or 0 but does not fit a money field.
bool isIntegral(int t) {
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

bool isFloating(int t) { return t == QMetaType::Double || t == QMetaType::Float; }

[[noreturn]] void mismatch(const char* source, const QString& field) {
    fail(engine_error::TypeMismatch, source,
         QStringLiteral("Data type conversion error: the value does not fit field '%1'.").arg(field));
}

// Expects a type that isIntegral accepts. Only the unsigned 64-bit types can exceed what SQLite's
// signed integers hold; 2^63 and above raise Overflow instead of turning negative.
qint64 integralValue(const QVariant& v, const char* source) {
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            fail(engine_error::Overflow, source, QStringLiteral("Overflow: the value is too large."));
        return qint64(u);
    }
    return v.toLongLong();
}

// Half to even, as integer fields round, computed on the exact amount.
qint64 moneyToInteger(Money m) {
    // Division truncates toward zero, so q and r carry the sign of the amount, and r * away is the
    // size of the remainder. With 10,000 parts to a unit, 2.5 is raw 25000: q is 2, the remainder
    // is exactly half and q is even, so 2 stays. 3.5 gives q 3, odd, and becomes 4; -3.5 becomes
    // -4 in the same way.
    const int64_t raw = m.raw();
    int64_t q = raw / Money::kScale;
    const int64_t r = raw % Money::kScale;
    const int64_t half = Money::kScale / 2;
    const int64_t away = raw < 0 ? -1 : 1;
    if (r * away > half || (r * away == half && q % 2 != 0))
        q += away;
    return q;
}

qint64 roundToInteger(double d, const char* source) {
    // The literal 9223372036854775807.0 is not representable as a double and becomes 2^63, hence
    // >= on that side. The lower bound -2^63 is representable and allowed, so only < rejects
    // there. NaN and infinities are refused before the cast, which would be undefined for them.
    if (!std::isfinite(d) || d >= 9223372036854775807.0 || d < -9223372036854775808.0)
        fail(engine_error::Overflow, source, QStringLiteral("Overflow: the value is too large."));
    return qint64(std::nearbyint(d));  // half to even, as integer fields round
}

QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString isoDateTime(const QDateTime& dt) {
    // Midnight is written as a bare date, so a date and a date-time at 00:00 have the same stored
    // text and compare equal.
    if (dt.time() == QTime(0, 0))
        return isoDate(dt.date());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A date given as text: "YYYY-MM-DD", optionally with a time part after a blank or T.
std::optional<QString> normalisedDateText(const QString& text) {
    // Month, day and hour may have one digit, minutes and seconds need two. "2024-3-5 7:05" comes
    // out as "2024-03-05 07:05:00", and "2024-03-05T00:00" as "2024-03-05" because isoDateTime
    // drops midnight. The expression is static so that it is compiled once.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the shape; QDate refuses a day such as 2024-02-30.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return isoDate(d);
    // When the seconds are left out, the capture is empty and toInt gives 0.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!t.isValid())
        return std::nullopt;
    return isoDateTime(QDateTime(d, t));
}

// Accepts "12.", ".5" and exponents written with E or D, with blanks around them; "1,5", "12 EUR"
// and the empty text are refused. It is the gate in front of numericValue and moneyValue, so that
// text which is no number is reported as a mismatch.
bool looksNumeric(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*$)"));
    return re.match(text).hasMatch();
}

// A parameter value as SQLite keeps it: null, qlonglong, double, QString or QByteArray.
QVariant paramStorage(const QVariant& v, const char* source) {
    // No declared type is known for a parameter, so the conversion follows the type of the value
    // alone. Text stays text even when it looks like a number.
    if (isNullValue(v))
        return {};
    const int t = v.typeId();
    // Money goes in as its raw count, the form in which money fields are stored, so that 12.5
    // given as Money (125000) can be compared with a money column in SQL.
    if (isMoney(v))
        return qlonglong(v.value<Money>().raw());
    if (t == QMetaType::Bool)
        return qlonglong(v.toBool() ? 1 : 0);
    if (isIntegral(t))
        return qlonglong(integralValue(v, source));
    if (isFloating(t))
        return v.toDouble();
    if (t == QMetaType::QString)
        return v;
    if (t == QMetaType::QDate)
        return isoDate(v.toDate());
    if (t == QMetaType::QDateTime)
        return isoDateTime(v.toDateTime());
    if (t == QMetaType::QByteArray)
        return v;
    if (v.canConvert<QString>())
        return v.toString();
    fail(engine_error::TypeMismatch, source, QStringLiteral("Data type conversion error: unsupported value."));
}

// A value written to a field, converted to the storage of the field's declared type.
QVariant toStorage(const QVariant& v, Kind kind, const char* source, const QString& field) {
    // Null fits a field of any kind here; whether the column accepts it is left to SQLite when the
    // row is written.
    if (isNullValue(v))
        return {};
    const int t = v.typeId();
    switch (kind) {
    case Kind::Currency: {
        // From here the order goes from exact to inexact: Money as it is, whole numbers as units
        // (12 becomes 120000), then floating values, which are rounded to ten-thousandths.
        if (isMoney(v))
            return qlonglong(v.value<Money>().raw());
        if (isIntegral(t))
            return qlonglong(Money::fromUnits(integralValue(v, source)).raw());
        if (isFloating(t))
            return qlonglong(Money::fromDouble(v.toDouble()).raw());
        if (t == QMetaType::QString) {
            const QString s = v.toString();
            // Plain decimal text is converted without passing through a double. Text that this
            // refuses but that is still a number, for instance with an exponent, takes the second
            // way.
            if (const auto m = Money::fromDecimalText(s))
                return qlonglong(m->raw());
            if (looksNumeric(s))
                return qlonglong(moneyValue(s).raw());
        }
        // Reached by a Bool, a date, a blob or text that is no number. Since mismatch does not
        // return, the case needs no break.
        mismatch(source, field);
    }
    case Kind::Bool: {
        if (t == QMetaType::Bool)
            return qlonglong(v.toBool() ? 1 : 0);
        if (isMoney(v))
            return qlonglong(v.value<Money>().isZero() ? 0 : 1);
        if (isIntegral(t) || isFloating(t))
            return qlonglong(v.toDouble() != 0 ? 1 : 0);
        // The words are compared without regard to case or outer blanks, and numeric text counts
        // as true unless it is zero: "0.0" stores 0, "-1" stores 1.
        if (t == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            if (s == u"true" || s == u"yes" || s == u"on")
                return qlonglong(1);
            if (s == u"false" || s == u"no" || s == u"off")
                return qlonglong(0);
            if (looksNumeric(s))
                return qlonglong(numericValue(s) != 0 ? 1 : 0);
        }
        mismatch(source, field);
    }
    case Kind::Date: {
        // An invalid date or date-time falls through to the mismatch instead of being stored as
        // empty text.
        if (t == QMetaType::QDate && v.toDate().isValid())
            return isoDate(v.toDate());
        if (t == QMetaType::QDateTime && v.toDateTime().isValid())
            return isoDateTime(v.toDateTime());
        if (t == QMetaType::QString)
            if (const auto s = normalisedDateText(v.toString()))
                return *s;
        mismatch(source, field);
    }
    case Kind::Integer: {
        if (t == QMetaType::Bool)
            return qlonglong(v.toBool() ? 1 : 0);
        if (isIntegral(t))
            return qlonglong(integralValue(v, source));
        // Fractions are rounded, not refused: 6.5 is stored as 6 and 7.5 as 8. findFirst uses
        // heldExactly to notice that the stored number is not the one it was given.
        if (isFloating(t))
            return qlonglong(roundToInteger(v.toDouble(), source));
        if (isMoney(v))
            return qlonglong(moneyToInteger(v.value<Money>()));
        if (t == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            bool ok = false;
            // Whole numbers are parsed directly so that long ones keep their last digits; a double
            // holds whole numbers exactly only up to 2^53.
            const qlonglong n = s.toLongLong(&ok);
            if (ok)
                return n;
            if (looksNumeric(s))
                return qlonglong(roundToInteger(numericValue(s), source));
        }
        mismatch(source, field);
    }
    case Kind::Real: {
        if (t == QMetaType::Bool)
            return double(v.toBool() ? 1 : 0);
        if (isIntegral(t) || isFloating(t))
            return v.toDouble();
        if (isMoney(v))
            return v.value<Money>().toDouble();
        if (t == QMetaType::QString && looksNumeric(v.toString()))
            return numericValue(v.toString());
        mismatch(source, field);
    }
    case Kind::Text: {
        if (t == QMetaType::QString)
            return v;
        if (isMoney(v))
            return v.value<Money>().toPlainText();
        if (t == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 becomes "0.3". fromStorage and
        // textOf use the same format, so a number reads alike on each way.
        if (isFloating(t))
            return QString::number(v.toDouble(), 'g', 15);
        if (t == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        // What is left, such as whole numbers and dates, is first brought to storage form and then
        // written as text: 42 becomes "42" and a QDate its ISO form.
        const QVariant p = paramStorage(v, source);
        return p.toString();
    }
    case Kind::Blob:
    case Kind::Any:
        break;
    }
    // Blob and Any fields take the value as a parameter would be taken, by its own type.
    return paramStorage(v, source);
}

// A stored value as the field's declared type reads. A money field holds whole ten-thousandths;
// anything else in it (a fraction of them, text, a blob) was written by someone else and has no
// sure meaning as an amount, so reading it fails rather than give a wrong amount.
QVariant fromStorage(const QVariant& raw, Kind kind, const QString& field) {
    // SQL Null stays an invalid QVariant for each kind.
    if (!raw.isValid())
        return {};
    const int t = raw.typeId();
    switch (kind) {
    case Kind::Currency:
        if (t == QMetaType::LongLong)
            return QVariant::fromValue(Money::fromRaw(raw.toLongLong()));
        // A count that was stored as a float is accepted while it is whole and inside the 64-bit
        // range: 125000.0 reads as 12.5. The upper bound is exclusive because 2^63 itself no
        // longer fits a qint64.
        if (t == QMetaType::Double) {
            const double d = raw.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return QVariant::fromValue(Money::fromRaw(qint64(d)));
        }
        // Reports the first 40 characters of the text found, so a long text cannot flood the
        // message; a blob is only named as binary data.
        fail(engine_error::TypeMismatch, "Recordset::value",
             QStringLiteral("Data type conversion error: field '%1' holds '%2', which is not an amount.")
                 .arg(field, t == QMetaType::QByteArray ? QStringLiteral("binary data") : raw.toString().left(40)));
    case Kind::Bool:
        if (t == QMetaType::LongLong)
            return raw.toLongLong() != 0;
        if (t == QMetaType::Double)
            return raw.toDouble() != 0;
        // Only the two words are understood here. Other text in such a field is handed back as it
        // is, so the caller sees what the field really holds.
        if (t == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toLower();
            if (s == u"true")
                return true;
            if (s == u"false")
                return false;
        }
        return raw;
    case Kind::Date:
        // Date fields read as a QDate, so a stored time part is dropped: "2024-03-05 07:05:00"
        // gives 5 March 2024. The first ten characters suffice for the padded form.
        if (t == QMetaType::QString) {
            const QString s = raw.toString();
            const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                return d;
            // The slower pattern is tried only for unpadded text such as "2024-3-5". Text that is
            // no date at all is returned unchanged.
            if (const auto n = normalisedDateText(s))
                return QDate::fromString(n->left(10), QStringLiteral("yyyy-MM-dd"));
        }
        return raw;
    case Kind::Integer:
        if (t == QMetaType::Double) {
            const double d = raw.toDouble();
            // Only a whole number is turned into an integer. A fraction that some other program
            // left in the column, say 6.5, is returned as the double it is and not silently
            // rounded.
            if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return qlonglong(d);
        }
        return raw;
    case Kind::Real:
        if (t == QMetaType::LongLong)
            return double(raw.toLongLong());
        return raw;
    case Kind::Text:
        if (t == QMetaType::LongLong)
            return QString::number(raw.toLongLong());
        if (t == QMetaType::Double)
            return QString::number(raw.toDouble(), 'g', 15);
        return raw;
    case Kind::Blob:
    case Kind::Any:
        break;
    }
    return raw;
}

// Null gives a null QString, and so an empty text. Money and Bool are written as toStorage writes
// them into a text field, so showing a value and storing it as text agree.
QString textOf(const QVariant& v) {
    if (isNullValue(v))
        return QString();
    if (isMoney(v))
        return v.value<Money>().toPlainText();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return isoDate(v.toDate());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

// Equality of two stored values, as findFirst compares; Null equals nothing.
bool sameStorage(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return false;
    const int ta = a.typeId();
    const int tb = b.typeId();
    if (ta == QMetaType::LongLong && tb == QMetaType::LongLong)
        return a.toLongLong() == b.toLongLong();
    const bool na = ta == QMetaType::LongLong || ta == QMetaType::Double;
    const bool nb = tb == QMetaType::LongLong || tb == QMetaType::Double;
    // An integer and a float are compared by value, so 12 equals 12.0.
    if (na && nb)
        return a.toDouble() == b.toDouble();
    if (ta == QMetaType::QString && tb == QMetaType::QString)
        return a.toString() == b.toString();
    return a.toString() == b.toString();
}

// The key under which findFirst files a stored value of a field of `kind`, so that values that
// read the same find each other (12 and 12.0; a date with or without leading zeros; 1 and True).
// Empty for Null, which equals nothing.
QByteArray findKey(const QVariant& v, Kind kind) {
    // The first byte of a key is a tag for its type, so an integer, a fraction, a text and a blob
    // with the same bytes do not meet. It also keeps the key of an empty text from being empty,
    // which is reserved for Null.
    if (!v.isValid())
        return {};
    QByteArray key;
    // The eight bytes are copied in the machine's own order; keys are compared only with other
    // keys made in this process and are never stored.
    auto integer = [&](qint64 n) {
        key.resize(9);
        key[0] = 'i';
        std::memcpy(key.data() + 1, &n, 8);
        return key;
    };
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return integer(kind == Kind::Bool ? v.toLongLong() != 0 : v.toLongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        // For a yes/no field every number but 0 is filed under 1, so that -1 and 1 find each
        // other.
        if (kind == Kind::Bool)
            return integer(d != 0);
        // A whole double gets the integer key, which makes 12.0 and 12 one entry. Fractions and
        // values outside the 64-bit range keep their own bit pattern under another tag.
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return integer(qint64(d));
        key.resize(9);
        key[0] = 'r';
        std::memcpy(key.data() + 1, &d, 8);
        return key;
    }
    case QMetaType::QByteArray:
        return 'b' + v.toByteArray();
    default: {
        const QString s = v.toString();
        if (kind == Kind::Bool) {
            const QString b = s.trimmed().toLower();
            if (b == u"true" || b == u"false")
                return integer(b == u"true");
        }
        // Date text is normalised before filing: "2024-3-5" and "2024-03-05" share a key. Text
        // that is no date is filed as it stands.
        if (kind == Kind::Date)
            if (const auto d = normalisedDateText(s))
                return 't' + d->toUtf8();
        return 't' + s.toUtf8();
    }
    }
}

// Whether `stored`, the value written to a field of `kind`, is `value` itself and not a rounding
// of it (6.5 in an integer field, 12.34561 in a money field): findFirst compares with the value.
bool heldExactly(const QVariant& value, const QVariant& stored, Kind kind) {
    // Only these two kinds round what they are given, so for the others the stored value counts as
    // the value itself.
    if (kind != Kind::Integer && kind != Kind::Currency)
        return true;
    double wanted;
    if (isFloating(value.typeId()))
        wanted = value.toDouble();
    else if (isMoney(value))
        wanted = value.value<Money>().toDouble();
    else if (value.typeId() == QMetaType::QString)
        wanted = numericValue(value.toString());
    else
        return true;
    if (kind == Kind::Integer) {
        // Tested on the raw count instead of the double: 6.5 is 65000, which leaves 5000 after
        // division by 10,000 and so is no whole number.
        if (isMoney(value))
            return value.value<Money>().raw() % Money::kScale == 0;
        return wanted == std::trunc(wanted);
    }
    // 12.34561 is stored as 123456, which reads back as 12.3456 and differs, so a search for it
    // finds nothing instead of finding 12.3456.
    return Money::fromRaw(stored.toLongLong()).toDouble() == wanted;
}

// The type is that of the stored value in this row, not the declared one, because SQLite lets a
// column hold mixed types. The result has the storage form that bindStorage writes; Null is an
// invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, i);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i));
    }
    default:
        return {};
    }
}

// Expects a value in storage form, as paramStorage, toStorage or cellValue give it. Parameter
// indexes start at 1. The connection is passed only for the error message.
void bindStorage(sqlite3* db, sqlite3_stmt* st, int index, const QVariant& v, const char* source) {
    int rc;
    if (!v.isValid()) {
        rc = sqlite3_bind_null(st, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(st, index, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(st, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // The byte array dies at the end of this case while the statement runs later, so
            // SQLite must make its own copy, which SQLITE_TRANSIENT asks for. The same holds for
            // text below.
            rc = sqlite3_bind_blob64(st, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, index, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        failSql(db, rc, source, QStringLiteral("A value cannot be bound"));
}

// ---- SQL functions -----------------------------------------------------------------------

void sqlLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before its length, since asking for text may convert the value and so
    // change the byte count.
    const auto* s = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    const sqlite3_int64 want = sqlite3_value_int64(argv[1]);
    int i = 0;
    // Steps over whole UTF-8 characters by the lead byte, so that a character is not cut in two.
    // For "héllo" and 2, the h takes one byte and the é two, and three bytes are returned. A byte
    // that cannot start a character counts as one. A count of zero or less skips the loop and
    // gives empty text.
    for (sqlite3_int64 chars = 0; i < n && chars < want; ++chars) {
        const unsigned char b = s[i];
        i += b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    }
    // A sequence cut short at the end of the text can carry i past n, so the length is capped at
    // the bytes there are.
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(s), std::min(i, n), SQLITE_TRANSIENT);
}

void sqlVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // The result is a double for integers as well, so the function has one result type for
        // whatever it is given; Null alone stays Null.
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    default: {
        const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        sqlite3_result_double(ctx, numericValue(QString::fromUtf8(s, sqlite3_value_bytes(argv[0]))));
    }
    }
}

// The date part of an ISO date text, or nothing.
std::optional<QDate> sqlDate(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    // Year, month and day are gathered by hand in one pass, without building a QString, since
    // these functions run once per row of a query. In "2024-03-05 07:05" the blank ends the scan
    // after 2024, 3 and 5.
    int parts[3] = {0, 0, 0};
    int part = 0, digits = 0, i = 0;
    for (; i < n && part < 3; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
            // More than four digits in one part is no date. This stops "20240305" at its fifth
            // digit and keeps the sum from overflowing on long digit runs.
            if (++digits > 4)
                return std::nullopt;
        } else if (c == '-' && digits > 0 && part < 2) {
            ++part;
            digits = 0;
        } else {
            break;
        }
    }
    // The day must have been reached and have at least one digit: "2024-03" and "2024-03-" both
    // give nothing.
    if (part != 2 || digits == 0)
        return std::nullopt;
    const QDate d(parts[0], parts[1], parts[2]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Text that holds no date gives Null, and so do numbers and Null itself, so a WHERE on the year
// passes over such rows instead of failing.
void sqlYear(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (const auto d = sqlDate(argv[0]))
        sqlite3_result_int(ctx, d->year());
    else
        sqlite3_result_null(ctx);
}

void sqlMonth(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (const auto d = sqlDate(argv[0]))
        sqlite3_result_int(ctx, d->month());
    else
        sqlite3_result_null(ctx);
}

void registerFunctions(sqlite3* db, const char* source) {
    // SQLITE_DETERMINISTIC promises the same result for the same arguments, which lets SQLite
    // compute a constant call once and use the function in an index. A function added here must
    // keep that promise and, for SQLITE_INNOCUOUS, have no side effects.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } const functions[] = {{"qv_left", 2, sqlLeft}, {"val", 1, sqlVal}, {"year", 1, sqlYear}, {"month", 1, sqlMonth}};
    // Functions belong to one connection, so this has to run for each database opened, before the
    // first query that calls them is prepared.
    for (const auto& f : functions) {
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failSql(db, rc, source, QStringLiteral("The SQL functions cannot be registered"));
    }
}

// ---- connections -------------------------------------------------------------------------

// A connection that closes itself unless handed on.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    ~Connection() {
        // Closes the handle on each early exit by exception during opening. After release the
        // pointer is null and nothing happens here.
        if (db)
            sqlite3_close_v2(db);
    }
    sqlite3* release() { return std::exchange(db, nullptr); }
};

// Opens an existing file and, when exclusive, takes its lock at once so that no other
// connection of this or another process can open it meanwhile.
void openConnection(Connection& c, const QString& path, bool exclusive, bool readOnly, const char* source) {
    // A connection is used by one thread at a time, so SQLite's own locking per call is not needed.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_PRIVATECACHE |
                      SQLITE_OPEN_NOMUTEX;
    // SQLITE_OPEN_CREATE is not among the flags, so a missing file is an error and not a new empty
    // database. SQLite usually hands out a handle even when opening fails; it goes straight into
    // c.db so that it is closed and can supply the message.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite reports a missing file with the same code as other opening failures, so the file
        // is looked for to give the caller the more exact error.
        if (!QFileInfo::exists(path))
            fail(engine_error::FileNotFound, source, QStringLiteral("Could not find file '%1'.").arg(path));
        failSql(c.db, rc, source, QStringLiteral("The file '%1' cannot be opened").arg(path));
    }
    // From here on result codes come with their extended part, which is why comparisons with a
    // primary code mask with 0xff.
    sqlite3_extended_result_codes(c.db, 1);
    // SQLite falls back to read-only access when the file's permissions refuse writing, without
    // reporting an error. Checking here fails at opening instead of at the first write.
    if (!readOnly && sqlite3_db_readonly(c.db, "main") == 1)
        fail(engine_error::IoError, source, QStringLiteral("The file '%1' cannot be written.").arg(path));
    const QString what = QStringLiteral("The file '%1' cannot be opened").arg(path);
    // Must come before the first transaction: in this mode SQLite does not release the file lock
    // at COMMIT, so the lock taken by BEGIN EXCLUSIVE below stays.
    if (exclusive)
        exec(c.db, "PRAGMA locking_mode=EXCLUSIVE", source, what);
    // Reading the schema tells a database from any other file; in exclusive mode the lock
    // taken here is kept until the connection closes.
    exec(c.db, readOnly || !exclusive ? "BEGIN; SELECT count(*) FROM sqlite_schema; COMMIT"
                                      : "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_schema; COMMIT",
         source, what);
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// A one-off statement with text values bound; an unknown table is some other program's file.
Statement prepareOnce(sqlite3* db, const char* sql, const QStringList& values, const char* source) {
    sqlite3_stmt* raw = nullptr;
    // The statement is wrapped before the result is checked, so that each throw below also
    // finalises it.
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        // SQLITE_ERROR is what preparing against an unknown table or column gives. The SQL passed
        // in is fixed text of this program, so the file is what does not fit.
        if ((rc & 0xff) == SQLITE_ERROR)
            fail(engine_error::NotADatabase, source, QStringLiteral("The file is not a database of this program."));
        failSql(db, rc, source, QStringLiteral("The file cannot be read"));
    }
    // Parameters count from 1, the list from 0.
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toUtf8();
        sqlite3_bind_text(st.get(), i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    return st;
}

// The text of the first row's first column; nullopt when there is no row.
std::optional<QString> firstText(sqlite3* db, const char* sql, const QStringList& values, const char* source) {
    // The SQL must name a single column of interest; further rows are not looked at, and the
    // statement is finalised when st leaves scope.
    Statement st = prepareOnce(db, sql, values, source);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        failSql(db, rc, source, QStringLiteral("The file cannot be read"));
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                             sqlite3_column_bytes(st.get(), 0));
}

QString readMeta(sqlite3* db, const char* key, const char* source) {
    // A missing key is treated like a missing table: the file was not made by this program.
    const auto value = firstText(db, "SELECT value FROM qv_meta WHERE key = ?", {QString::fromLatin1(key)}, source);
    if (!value)
        fail(engine_error::NotADatabase, source, QStringLiteral("The file is not a database of this program."));
    return *value;
}

void checkFormat(sqlite3* db, const QString& format, const char* source) {
    // The whole text is compared, version number included, so a file with another number is
    // refused here.
    if (readMeta(db, "format", source) != format)
        fail(engine_error::NotADatabase, source, QStringLiteral("The file is not a database of this program."));
}

// Creates the file with owner-only permissions; refuses one that exists.
void createNewFile(const QString& path, const char* source) {
    // O_EXCL makes the test for an existing file and its creation one step, so two programs cannot
    // both believe they made it. The empty file that results is a valid empty database to SQLite,
    // which openConnection then opens without a create flag. The descriptor is closed before
    // SQLite opens the file, because closing any descriptor of a file drops the POSIX locks this
    // process holds on it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Tested at once, since a later library call may overwrite errno.
        if (errno == EEXIST)
            fail(engine_error::FileInUse, source, QStringLiteral("The file '%1' already exists.").arg(path));
        fail(engine_error::IoError, source,
             QStringLiteral("The file '%1' cannot be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
}

// For statements that return no rows: a single step has to finish them, and a row counts as
// failure.
void execBound(sqlite3* db, const char* sql, const QStringList& values, const char* source) {
    Statement st = prepareOnce(db, sql, values, source);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_DONE)
        failSql(db, rc, source, QStringLiteral("The file cannot be written"));
}

// The one way names become lookup keys, for tables as well as fields, so that "Amount" and
// "AMOUNT" meet. Inserting and looking up must both go through it.
QString fold(const QString& name) { return name.toCaseFolded(); }

}  // namespace impl
using namespace impl;

// ---- database ----------------------------------------------------------------------------

// What the record sets of a connection share about one table across reloads of its columns.
struct TableState {
    // Stays valid when the columns are read anew, because each new TableInfo takes over the same
    // TableState.
    quint64 changedAt = 0;  // change sequence of the last write to the table
    // Key changes made through record sets, so that other sets follow a row to its new key.
    struct KeyChange {
        quint64 seq;
        QVariantList from, to;
    };
    // Sequence numbers rise from front to back; followKeyChanges searches the list by halves and
    // depends on it.
    std::deque<KeyChange> keyChanges;
    // A row last read before this number may have missed a link in a chain of key changes, so its
    // key is no longer traced.
    quint64 keyChangesFrom = 0;  // changes at or before this sequence were dropped
};

// The columns of a table as read at one time; a record set keeps the one it was opened with, so
// that a change of the table's columns later never puts its field numbers out of step.
struct TableInfo {
    struct Column {
        QString name;
        QString type;
        Kind kind;
    };
    QString name;
    // False also for names that were looked up and turned out not to be updatable tables; such an
    // entry saves the next lookup.
    bool exists = false;
    // Set after a schema change. DatabaseImpl::table then builds a new description, while record
    // sets already open keep pointing at this one.
    bool stale = false;
    bool withoutRowid = false;
    std::vector<Column> columns;
    QHash<QString, int> byName;   // folded column name -> index
    // Kept in key order, which is also the order of idExprs and of the identity cells at the end
    // of a row.
    std::vector<int> idColumns;   // columns that identify a row; empty: the rowid
    QStringList idExprs;          // how a statement names the identity
    bool rereadAfterWrite = true; // triggers or generated columns may change what a write stored
    std::shared_ptr<TableState> state = std::make_shared<TableState>();
};

namespace impl {

struct CachedStatement {
    // Owned: the destructor finalises it, and finalising a null pointer does nothing, which covers
    // a statement that failed to prepare.
    sqlite3_stmt* st = nullptr;
    QStringList writes;  // tables the statement writes
    bool other = false;  // schema, transaction or pragma: may change anything
    // True while a Lease holds it. A busy statement is neither lent a second time nor dropped from
    // the cache.
    bool inUse = false;
    ~CachedStatement() { sqlite3_finalize(st); }
};

// A statement borrowed from the connection's cache; reset and unbound when returned.
class Lease {
public:
    // Takes a statement already marked inUse. The shared pointer keeps it alive even if the cache
    // lets go of it during the loan.
    explicit Lease(std::shared_ptr<CachedStatement> s) : s_(std::move(s)) {}
    Lease(const Lease&) = delete;
    ~Lease() {
        // Without the reset a statement stopped after its first row would keep its read
        // transaction open, and with it a lock on the file. Clearing the bindings keeps one
        // caller's values from reaching the next, as reset alone leaves them bound.
        sqlite3_reset(s_->st);
        sqlite3_clear_bindings(s_->st);
        s_->inUse = false;
    }
    sqlite3_stmt* st() const { return s_->st; }
    const CachedStatement& info() const { return *s_; }

private:
    std::shared_ptr<CachedStatement> s_;
};

struct Authorized {
    QStringList writes;
    bool other = false;
};

// Called by SQLite while a statement is compiled, once per access, and so also for what the
// triggers it fires will write. It only takes notes; returning SQLITE_OK allows everything.
int authorize(void* data, int action, const char* a1, const char*, const char* dbName, const char*) {
    auto* a = static_cast<Authorized*>(data);
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // For these three actions the first argument is the table. Temporary tables are left out,
        // since a record set tracks tables of the main file.
        if (a1 && (!dbName || std::strcmp(dbName, "temp") != 0)) {
            const QString t = QString::fromUtf8(a1);
            if (!a->writes.contains(t, Qt::CaseInsensitive))
                a->writes << t;
        }
        break;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        break;
    default:
        a->other = true;
        break;
    }
    return SQLITE_OK;
}

struct Plan {
    QString engineSql;
    // Kept besides the text because openRecordset asks it for the names of the fields as the
    // caller spelled them.
    sqltext::EngineSql rewrite;
    // The positions in it count within engineSql, not within the text the caller gave.
    sqltext::SelectShape shape;
    bool rollback = false;  // a ROLLBACK statement
};

}  // namespace impl

struct RecordsetImpl;

struct DatabaseImpl {
    sqlite3* db = nullptr;
    QString path;
    bool closed = false;
    // Set from beginTrans, or from a BEGIN given to execute, and stays set while transLost is set,
    // until the caller ends the transaction.
    bool inTrans = false;      // a transaction of the caller is open (until commit or rollback)
    bool transLost = false;    // SQLite rolled it back on its own after an error
    // Grows by one for each recorded change and is never set back, not even by a rollback, so a
    // larger number means later.
    quint64 seq = 0;           // change sequence
    quint64 allChangedAt = 0;  // last change that may have touched every table (rollback, schema)
    quint64 rolledBackAt = 0;  // last rollback: rows deleted before it may exist again
    // Key changes with a higher number were made inside the transaction and have to be turned back
    // when it is undone.
    quint64 transBegunAt = 0;
    QHash<QString, std::shared_ptr<TableInfo>> tables;
    QHash<QString, std::shared_ptr<CachedStatement>> statements;
    QHash<QString, Plan> plans;
    // Not owned. A set enters itself once it is complete and is taken out when closed or
    // destroyed; close detaches those still here.
    std::vector<RecordsetImpl*> sets;

    ~DatabaseImpl() { close(); }
    void close();

    // The number a row must have been read at to be current. With a table change at 7 and a
    // general change at 9, a row read at 8 is out of date although its table was not written
    // since.
    quint64 stamp(const TableInfo& t) const { return std::max(t.state->changedAt, allChangedAt); }
    void bump(TableInfo& t) { t.state->changedAt = ++seq; }
    void bumpAll() { allChangedAt = ++seq; }

    void logKeyChange(TableInfo& t, QVariantList from, QVariantList to) {
        auto& log = t.state->keyChanges;
        // The log is bounded: beyond 4096 entries the oldest goes and its number is remembered, so
        // that followKeyChanges can tell when the log no longer reaches back far enough.
        if (log.size() >= 4096) {
            t.state->keyChangesFrom = log.front().seq;
            log.pop_front();
        }
        // Uses the table's latest change number, so the write itself must have been recorded with
        // bump beforehand, as update does through ownChange.
        log.push_back({t.state->changedAt, std::move(from), std::move(to)});
    }

    void beganTrans() {
        inTrans = true;
        transLost = false;
        // Taken after any bump for the BEGIN statement itself, so everything above it belongs to
        // the transaction.
        transBegunAt = seq;
    }

    // The changes since the transaction began are gone: record sets read their rows again,
    // deleted rows may be back, and rows whose key changed are found under the old key.
    void transUndone() {
        // The transaction may have created or altered tables, and those changes are gone as well.
        schemaChanged();
        for (auto& info : tables) {
            TableState& s = *info->state;
            std::vector<TableState::KeyChange> undo;
            // Walks from the newest change back and swaps each pair. If A became B and then C, the
            // log gains C to B and then B to A, so a row known under any of the three names ends
            // at A.
            for (auto it = s.keyChanges.rbegin(); it != s.keyChanges.rend() && it->seq > transBegunAt; ++it)
                undo.push_back({0, it->to, it->from});
            // Appending waits until the walk is over, because adding to a deque invalidates its
            // iterators. Each reversal gets a new number, which keeps the log in rising order.
            for (auto& u : undo) {
                s.changedAt = u.seq = ++seq;
                s.keyChanges.push_back(std::move(u));
            }
        }
        // Comes last so that its number lies above those of the reversals; rows read before the
        // rollback then count as out of date and follow all of them.
        bumpAll();
        rolledBackAt = allChangedAt;
    }

    // After a change of the schema: a prepared statement reports its old columns until it runs
    // again, so statements and table descriptions are made anew.
    void schemaChanged() {
        // Only marked here; the entries stay in the map so that their TableState can be handed on
        // to the new description.
        for (auto& info : tables)
            info->stale = true;
        for (auto i = statements.begin(); i != statements.end();)
            i = (*i)->inUse ? std::next(i) : statements.erase(i);
    }

    void requireWritable(const char* source) const {
        // SQLite is back in autocommit mode at this point, so a further write would be permanent
        // on its own although the caller believes it belongs to the transaction.
        if (transLost)
            fail(engine_error::TransactionError, source,
                 QStringLiteral("The transaction was rolled back after an error; nothing more is written until "
                                "it is rolled back."));
    }
    void bumpTable(const QString& name) {
        // A table without an entry has no record set on it that could need the news, so a miss is
        // no error.
        const auto it = tables.constFind(fold(name));
        if (it != tables.constEnd())
            bump(**it);
    }

    Plan plan(const QString& sql) {
        const auto it = plans.constFind(sql);
        if (it != plans.constEnd())
            return *it;
        // Everything is dropped at once, which is simple and rare. A plan holds only what was
        // derived from the text, so nothing is lost but the work of deriving it again. Results are
        // returned by value, so callers are not affected.
        if (plans.size() > 512)
            plans.clear();
        Plan p;
        p.rewrite = sqltext::rewriteForEngine(sql);
        p.engineSql = p.rewrite.text;
        p.shape = sqltext::analyseSelect(p.engineSql);
        const auto tokens = sqltext::tokenize(p.engineSql);
        // Looks at the first word only, so the plan says what the statement is, not whether a
        // transaction is open.
        p.rollback = !tokens.empty() && tokens[0].isWord(p.engineSql, "ROLLBACK");
        plans.insert(sql, p);
        return p;
    }

    Lease prepare(const QString& sql, const char* source);
    std::shared_ptr<TableInfo> table(const QString& name, const char* source);
    void loadTable(TableInfo& info, const QString& name, const char* source);

    // After a failed statement: a transaction that SQLite rolled back on its own is over.
    [[noreturn]] void failed(int rc, const char* source, const QString& what) {
        // SQLite ends a transaction by itself after some errors, such as a full disk. Autocommit
        // being on while inTrans is set shows it. The caller's transaction stays formally open and
        // refuses writes until it is ended.
        if (inTrans && !transLost && sqlite3_get_autocommit(db)) {
            transLost = true;
            transUndone();
        }
        failSql(db, rc, source, what);
    }
};

Lease DatabaseImpl::prepare(const QString& sql, const char* source) {
    // The SQL text is the key, so statements profit from the cache only when they are built the
    // same way each time; this is why update sorts its columns.
    const auto it = statements.constFind(sql);
    if (it != statements.constEnd() && !(*it)->inUse) {
        (*it)->inUse = true;
        return Lease(*it);
    }
    // Reached on a miss or when the cached statement is on loan. In the second case the new one
    // stays out of the cache and is finalised with its lease.
    auto s = std::make_shared<CachedStatement>();
    Authorized a;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // The hook is installed for this one compilation and removed before the result is looked at:
    // it points at a local variable, and SQLite may compile statements again later on its own.
    sqlite3_set_authorizer(db, authorize, &a);
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &s->st, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (rc != SQLITE_OK)
        failSql(db, rc, source, QStringLiteral("The statement cannot be prepared"));
    // SQLite reports success with a null statement for blank text or a lone comment.
    if (!s->st)
        fail(engine_error::SqlError, source, QStringLiteral("The statement is empty."));
    // SQLite compiles only the first statement and leaves the rest in tail. Running that one and
    // dropping the rest would go unnoticed, so it is an error.
    if (tail && !sqltext::onlyTrailing(QString::fromUtf8(tail), 0))
        fail(engine_error::SqlError, source, QStringLiteral("Only one statement can run at a time."));
    s->writes = a.writes;
    s->other = a.other;
    s->inUse = true;
    if (it == statements.constEnd()) {
        if (statements.size() >= 256) {
            // A full cache loses all its idle statements; those on loan stay.
            for (auto i = statements.begin(); i != statements.end();)
                i = (*i)->inUse ? std::next(i) : statements.erase(i);
        }
        statements.insert(sql, s);
    }
    return Lease(s);
}

void DatabaseImpl::loadTable(TableInfo& info, const QString& name, const char* source) {
    // Stays false until the last line, so a table whose description could not be read completely
    // does not pass as updatable.
    info.exists = false;
    info.columns.clear();
    info.byName.clear();
    info.idColumns.clear();
    info.idExprs.clear();
    QString createSql;
    {
        // Asks for type 'table' only, so a view is not found and a record set on it is read only.
        // The inner block gives the statement back before the next one is prepared.
        Lease l = prepare(QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                          source);
        bindStorage(db, l.st(), 1, name, source);
        const int rc = sqlite3_step(l.st());
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            failed(rc, source, QStringLiteral("The table list cannot be read"));
        // The spelling in the schema replaces the caller's; openRecordset compares the origin of
        // its columns with it.
        info.name = columnValue(l.st(), 0).toString();
        createSql = columnValue(l.st(), 1).toString();
    }
    // Our own tables and SQLite's are never changed through a record set.
    if (info.name.startsWith(QLatin1String("qv_"), Qt::CaseInsensitive) ||
        info.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return;
    // Table options follow the last closing bracket of the CREATE text. With blanks removed, ")
    // WITHOUT  ROWID, STRICT" leaves "WITHOUTROWID,STRICT", whatever spacing was used.
    QString tail = createSql.mid(createSql.lastIndexOf(u')') + 1).toUpper();
    tail.remove(QRegularExpression(QStringLiteral("\\s")));
    info.withoutRowid = tail.contains(QLatin1String("WITHOUTROWID"));

    std::vector<std::pair<int, int>> pk;  // (ordinal, column)
    {
        Lease l = prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), source);
        bindStorage(db, l.st(), 1, info.name, source);
        int rc;
        while ((rc = sqlite3_step(l.st())) == SQLITE_ROW) {
            const QString col = columnValue(l.st(), 0).toString();
            const QByteArray type = columnValue(l.st(), 1).toString().toUtf8();
            // SQLite gives 0 for a column outside the primary key and otherwise its place in the
            // key, counted from 1.
            const int ordinal = sqlite3_column_int(l.st(), 2);
            const int index = int(info.columns.size());
            info.columns.push_back({col, QString::fromUtf8(type), kindOf(type.constData())});
            info.byName.insert(fold(col), index);
            if (ordinal > 0)
                pk.emplace_back(ordinal, index);
        }
        // The loop also ends on an error, which must not pass for a table with fewer columns.
        if (rc != SQLITE_DONE)
            failed(rc, source, QStringLiteral("The columns of '%1' cannot be read").arg(name));
    }
    // Sorting by the place in the key matters for a key such as PRIMARY KEY (b, a), whose order
    // differs from the column order.
    std::sort(pk.begin(), pk.end());
    // Three cases: a WITHOUT ROWID table is identified by its whole primary key; a single key
    // column declared exactly INTEGER is the rowid itself; anything else, such as a TEXT, INT or
    // two-column key, uses the hidden rowid.
    if (info.withoutRowid) {
        for (const auto& [ordinal, column] : pk)
            info.idColumns.push_back(column);
    } else if (pk.size() == 1 &&
               info.columns[size_t(pk[0].second)].type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
        info.idColumns.push_back(pk[0].second);  // an INTEGER PRIMARY KEY is the rowid under its own name
    }
    {
        // Counts triggers on the table plus generated columns, which SQLite lists with hidden
        // value 2 or 3. If there are any, the row after a write may differ from the values sent,
        // and update reads it back.
        Lease l = prepare(QStringLiteral("SELECT (SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND "
                                         "tbl_name = ?1 COLLATE NOCASE) + (SELECT count(*) FROM "
                                         "pragma_table_xinfo(?1) WHERE hidden IN (2, 3))"),
                          source);
        bindStorage(db, l.st(), 1, info.name, source);
        const int rc = sqlite3_step(l.st());
        if (rc != SQLITE_ROW)
            failed(rc, source, QStringLiteral("The table list cannot be read"));
        info.rereadAfterWrite = sqlite3_column_int64(l.st(), 0) != 0;
    }
    // Without identity columns the rowid is used, so idExprs has at least one entry and a WHERE
    // built from it is not empty.
    if (info.idColumns.empty())
        info.idExprs << QStringLiteral("rowid");
    for (const int c : info.idColumns)
        info.idExprs << sqltext::quoteIdentifier(info.columns[size_t(c)].name);
    info.exists = true;
}

std::shared_ptr<TableInfo> DatabaseImpl::table(const QString& name, const char* source) {
    const QString key = fold(name);
    auto it = tables.find(key);
    // An entry is reused until a schema change marks it stale, also when it says that the name is
    // no updatable table; callers get null for those.
    if (it != tables.end() && !(*it)->stale)
        return (*it)->exists ? *it : nullptr;
    auto info = std::make_shared<TableInfo>();
    // Handing on the state keeps change numbers and key changes going for record sets that still
    // hold the old description.
    if (it != tables.end())
        info->state = (*it)->state;
    // If this throws, the map is unchanged and the next call tries again.
    loadTable(*info, name, source);
    tables.insert(key, info);
    return info->exists ? info : nullptr;
}

// ---- record set --------------------------------------------------------------------------

namespace impl {
// Both marks are negative, so pos < 0 tests for "on no row" and any other value is a row number.
constexpr qint64 kBof = -1;
constexpr qint64 kEof = -2;

struct Field {
    QString name;
    Kind kind = Kind::Any;
    int tableColumn = -1;  // the table column it shows, or -1 (an expression; read only)
};

enum class Pending { None, Edit, AddNew };

// One stored value of a row; text and blobs live in the record set's arena as UTF-8 bytes, so
// that reading a large result makes no allocation per value.
// Trivial, so that a new block of them costs no pass of its own: every cell is written when its
// row is stored (Cell{} is Null).
struct Cell {
    enum Type : quint8 { Null, Int, Real, Text, Blob };
    Type type;
    // For text and blobs the length in bytes; zero means empty, which is not the same as Null and
    // has no bytes in the arena.
    quint32 len;
    union {
        qint64 i;
        double d;
        quint64 off;
    };
};
// The size matters because a result holds one cell per value, and a block of 4096 cells then takes
// 64 KB.
static_assert(sizeof(Cell) == 16);
// Blocks are made without initialising them, which is sound only as long as the type has no
// constructor of its own to run.
static_assert(std::is_trivially_default_constructible_v<Cell>);

// Cells in blocks that never move once written, so that a large result grows without copying.
class CellStore {
public:
    // With 4096 cells to a block, index 5000 is block 1, slot 904. Shift and mask are the division
    // and remainder by that power of two.
    Cell& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
    const Cell& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
    size_t size() const { return size_; }
    // Adds n cells with undefined contents; the caller must write each of them before reading. A
    // row may straddle two blocks, so cells have to be reached through the operator and not by
    // stepping a pointer.
    void grow(size_t n) {
        size_ += n;
        while (blocks_.size() << kShift < size_)
            blocks_.push_back(std::make_unique_for_overwrite<Cell[]>(kBlock));
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

private:
    static constexpr size_t kShift = 12;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    std::vector<std::unique_ptr<Cell[]>> blocks_;
    size_t size_ = 0;
};

// Bytes of text and blob cells, in pieces that never move once written.
class Arena {
public:
    // Copies the bytes and returns where they lie: the number of the piece in the upper 32 bits,
    // the position within it in the lower. Byte 100 of the third piece is (2 << 32) | 100.
    quint64 add(const char* p, size_t n) {
        // The 0 returned for empty text is no real position; callers test the length before they
        // call at.
        if (n == 0)
            return 0;
        if (n > kPiece) {
            pieces_.push_back(std::make_unique_for_overwrite<char[]>(n));
            std::memcpy(pieces_.back().get(), p, n);
            // Marks the piece as full, so that the next text opens a new one. Without it small
            // texts would be written into a piece sized for one long value.
            used_ = kPiece;
            return quint64(pieces_.size() - 1) << 32;
        }
        // A text is not split over two pieces; the rest of the old piece stays unused when it is
        // too short.
        if (pieces_.empty() || used_ + n > kPiece) {
            pieces_.push_back(std::make_unique_for_overwrite<char[]>(kPiece));
            used_ = 0;
        }
        std::memcpy(pieces_.back().get() + used_, p, n);
        const quint64 off = (quint64(pieces_.size() - 1) << 32) | used_;
        used_ += n;
        return off;
    }
    // Only for a cell of non-zero length.
    const char* at(quint64 off) const { return pieces_[size_t(off >> 32)].get() + (off & 0xffffffffu); }
    void clear() {
        pieces_.clear();
        used_ = 0;
    }

private:
    static constexpr size_t kPiece = size_t(1) << 16;
    std::vector<std::unique_ptr<char[]>> pieces_;
    size_t used_ = 0;
};
}  // namespace impl

struct RecordsetImpl {
    // Rows of one field's values, for findFirst: rows in ascending order (deleted ones included).
    struct FieldIndex {
        // Deleted rows are left in the lists because a rollback may bring them back; findFirst
        // passes over them.
        QHash<QByteArray, std::vector<qint64>> rows;
    };

    // Not owned. DatabaseImpl::close detaches the sets entered with it, so the pointer does not
    // outlive the connection.
    DatabaseImpl* db = nullptr;  // null once closed
    bool closed = false;
    std::vector<Field> fields;
    // Also holds "table.column" names. When two fields share a name the first one keeps it.
    QHash<QString, int> byName;   // folded name -> field
    QHash<QString, int> bySpelling;  // name as the statement spells it -> field (the usual case)
    // With five fields and one identity column it is 6, and the identity of row 3 is cell 3 * 6 +
    // 5 = 23.
    int stride = 0;              // values per row: the fields, then the row's identity
    CellStore cells;
    Arena arena;
    std::vector<quint64> readAt;  // change sequence at which each row was last read
    std::vector<char> gone;       // deleted rows stay as holes so that bookmarks keep their rows
    qint64 live = 0;
    // May rest on a deleted row: remove leaves it there so that moveNext goes on from the same
    // place.
    qint64 pos = kEof;
    bool noMatch = false;
    qint64 lastModified = -1;
    // Rows before lo and from hi on are all deleted, so that deleting loops (delete, MoveFirst)
    // do not pass over the same holes again and again. Valid while no rollback came after hintsAt.
    qint64 lo = 0;
    // One past the last row that may be live, so lo equal to hi means that none is left.
    qint64 hi = 0;
    quint64 hintsAt = 0;
    quint64 revivalsAt = 0;  // change sequence when rows were last checked after a rollback
    std::vector<std::unique_ptr<FieldIndex>> indexes;  // per field, made by the first findFirst
    int indexCount = 0;

    std::shared_ptr<TableInfo> table;  // null: read only
    QString refetchSql;
    quint64 syncStamp = 0;  // every row held is as the table was at this change

    bool plainFields = false;  // every field shows a table column as it is (no expression)

    Pending pending = Pending::None;
    // An empty optional is a column not set; an optional holding an invalid QVariant is a column
    // set to Null. The difference decides whether the column appears in the statement and so gets
    // its default.
    std::vector<std::optional<QVariant>> changes;  // per table column, as stored
    std::vector<int> changed;                      // the table columns set since edit or addNew

    ~RecordsetImpl() {
        // The connection holds plain pointers, so a set must strike itself out before it goes.
        // After detach db is null and there is nothing to strike.
        if (db)
            std::erase(db->sets, this);
    }

    void detach() {
        db = nullptr;
        closed = true;
        table.reset();
        cells.clear();
        arena.clear();
        // Swapping with an empty vector returns the memory at once, where clear would keep it for
        // a set the caller may hold on to for long.
        std::vector<quint64>().swap(readAt);
        std::vector<char>().swap(gone);
        changes.clear();
        changed.clear();
        indexes.clear();
        indexCount = 0;
    }

    qint64 rows() const { return qint64(readAt.size()); }
    int identityCount() const { return stride - int(fields.size()); }
    // The product is computed in 64 bits because row is a qint64, so large results do not overflow
    // an int.
    Cell& cell(qint64 row, int column) { return cells[size_t(row * stride + column)]; }

    // The value as SQLite keeps it: null, qlonglong, double, QString or QByteArray.
    QVariant cellValue(qint64 row, int column) const {
        const Cell& c = cells[size_t(row * stride + column)];
        switch (c.type) {
        case Cell::Int:
            return qlonglong(c.i);
        case Cell::Real:
            return c.d;
        case Cell::Text:
            // Empty text comes back as an empty but valid string, so it does not turn into Null
            // when it is bound or compared.
            return c.len ? QString::fromUtf8(arena.at(c.off), qsizetype(c.len)) : QStringLiteral("");
        case Cell::Blob:
            return c.len ? QByteArray(arena.at(c.off), qsizetype(c.len)) : QByteArray("");
        case Cell::Null:
            break;
        }
        return {};
    }

    QVariantList identity(qint64 row) const {
        // The values in the order of whereIdentity's placeholders; KeyChange entries hold such
        // lists and are compared as a whole.
        QVariantList id;
        for (int k = 0; k < identityCount(); ++k)
            id << cellValue(row, int(fields.size()) + k);
        return id;
    }

    void putBytes(Cell& c, Cell::Type type, const char* p, size_t n) {
        c.type = type;
        c.len = quint32(n);
        c.off = arena.add(p, n);
    }

    void setCell(qint64 row, int column, const QVariant& v) {
        Cell& c = cell(row, column);
        // Resets the type to Null first, so an invalid value needs no further work. Bytes of an
        // earlier text stay in the arena until clear.
        c = Cell{};
        if (!v.isValid())
            return;
        switch (v.typeId()) {
        case QMetaType::LongLong:
            c.type = Cell::Int;
            c.i = v.toLongLong();
            break;
        case QMetaType::Double:
            c.type = Cell::Real;
            c.d = v.toDouble();
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            putBytes(c, Cell::Blob, b.constData(), size_t(b.size()));
            break;
        }
        default: {
            const QByteArray b = v.toString().toUtf8();
            putBytes(c, Cell::Text, b.constData(), size_t(b.size()));
            break;
        }
        }
    }

    // Reads straight from the statement into the cell, without a QVariant between, because it runs
    // for each value of a result. Column i is valid only until the next step.
    void storeColumn(qint64 row, int column, sqlite3_stmt* st, int i) {
        Cell& c = cell(row, column);
        c = Cell{};
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            c.type = Cell::Int;
            c.i = sqlite3_column_int64(st, i);
            break;
        case SQLITE_FLOAT:
            c.type = Cell::Real;
            c.d = sqlite3_column_double(st, i);
            break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            putBytes(c, Cell::Text, p, size_t(sqlite3_column_bytes(st, i)));
            break;
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
            putBytes(c, Cell::Blob, p, size_t(sqlite3_column_bytes(st, i)));
            break;
        }
        default:
            break;
        }
    }

    // Whether a cell equals a value in stored form (findFirst on an untyped field); Null equals nothing.
    bool cellEquals(qint64 row, int column, const QVariant& target, const QByteArray& targetText) const {
        const Cell& c = cells[size_t(row * stride + column)];
        // Compares the UTF-8 bytes in place. The caller converts the sought text once, outside its
        // loop over the rows.
        if (c.type == Cell::Text && target.typeId() == QMetaType::QString)
            return c.len == quint32(targetText.size()) &&
                   (c.len == 0 || std::memcmp(arena.at(c.off), targetText.constData(), c.len) == 0);
        if (c.type == Cell::Int && target.typeId() == QMetaType::LongLong)
            return c.i == target.toLongLong();
        // The remaining pairs, such as an integer against a float, take the general way; Null
        // there equals nothing.
        return sameStorage(cellValue(row, column), target);
    }

    QByteArray cellKey(qint64 row, int column) const {
        const Cell& c = cells[size_t(row * stride + column)];
        const Kind kind = fields[size_t(column)].kind;
        // Gives the same key as findKey for plain text without decoding it to a QString and back.
        // Dates and yes/no texts need normalising and go the long way. The two ways must agree, or
        // unfile would not find what file entered.
        if (c.type == Cell::Text && kind != Kind::Date && kind != Kind::Bool) {
            QByteArray key;
            key.reserve(qsizetype(c.len) + 1);
            key.append('t');
            if (c.len)
                key.append(arena.at(c.off), qsizetype(c.len));
            return key;
        }
        return findKey(cellValue(row, column), kind);
    }

    void file(int column, const QByteArray& key, qint64 row) {
        // An empty key is Null's, which is not filed and so cannot be found.
        if (key.isEmpty())
            return;
        auto& list = indexes[size_t(column)]->rows[key];
        // Building the index passes the rows in order, so appending is the usual case. Only a row
        // whose value changed later has to be placed by search, and one already listed is not
        // entered twice.
        if (list.empty() || list.back() < row) {
            list.push_back(row);
            return;
        }
        const auto at = std::lower_bound(list.begin(), list.end(), row);
        if (at == list.end() || *at != row)
            list.insert(at, row);
    }

    void unfile(int column, const QByteArray& key, qint64 row) {
        if (key.isEmpty())
            return;
        auto& map = indexes[size_t(column)]->rows;
        const auto it = map.find(key);
        if (it == map.end())
            return;
        const auto at = std::lower_bound(it->begin(), it->end(), row);
        if (at != it->end() && *at == row)
            it->erase(at);
        // Dropping emptied lists keeps the table from growing with each value that was ever held.
        if (it->empty())
            map.erase(it);
    }

    // Built from the cells as they are, on the first search of the field; the caller brings the
    // rows up to date first with syncAll. Afterwards refetch and setCellIndexed keep it in step.
    FieldIndex& index(int column) {
        if (indexes.size() != fields.size())
            indexes.resize(fields.size());
        auto& slot = indexes[size_t(column)];
        if (!slot) {
            slot = std::make_unique<FieldIndex>();
            ++indexCount;
            for (qint64 row = 0; row < rows(); ++row)
                file(column, cellKey(row, column), row);
        }
        return *slot;
    }

    int column(const QString& name, const char* source) const {
        // Trying the exact spelling first saves the folding, which counts when a loop reads fields
        // by name for each row.
        if (const auto exact = bySpelling.constFind(name); exact != bySpelling.constEnd())
            return *exact;
        const auto it = byName.constFind(fold(name));
        if (it == byName.constEnd())
            fail(engine_error::ItemNotFound, source, QStringLiteral("Item not found in this collection: '%1'.").arg(name));
        return *it;
    }

    // A row whose key another record set changed since it was read is looked up under its new key.
    void followKeyChanges(qint64 row) {
        const TableState& s = *table->state;
        const quint64 since = readAt[size_t(row)];
        // Leaves early when nothing is newer than the row, or when entries it would have needed
        // have been dropped from the log.
        if (s.keyChanges.empty() || s.keyChanges.back().seq <= since || s.keyChangesFrom > since)
            return;
        const QVariantList before = identity(row);
        QVariantList id = before;
        auto it = std::upper_bound(s.keyChanges.begin(), s.keyChanges.end(), since,
                                   [](quint64 seq, const TableState::KeyChange& k) { return seq < k.seq; });
        // Follows a chain in one pass, since later entries see the id changed by earlier ones. For
        // a row read at 5 with key 10, the changes 10 to 11 at 6 and 11 to 12 at 8 lead to 12.
        for (; it != s.keyChanges.end(); ++it)
            if (it->from == id)
                id = it->to;
        if (id == before)
            return;
        const int base = int(fields.size());
        // Only the identity cells are rewritten; the fields follow when refetch reads the row.
        for (int k = 0; k < id.size(); ++k)
            setCell(row, base + k, id[k]);
    }

    void refetch(qint64 row, const char* source) {
        // Has to come before the identity is bound below, or a row that moved would look deleted.
        followKeyChanges(row);
        Lease l = db->prepare(refetchSql, source);
        const int base = int(fields.size());
        for (int k = 0; k < identityCount(); ++k)
            bindStorage(db->db, l.st(), k + 1, cellValue(row, base + k), source);
        const int rc = sqlite3_step(l.st());
        if (rc == SQLITE_ROW) {
            const bool wasGone = gone[size_t(row)];
            // A deleted row comes back only through a rollback; otherwise its key (a reused
            // rowid, an account added again) now names another record.
            if (wasGone && db->rolledBackAt <= readAt[size_t(row)])
                return;
            // The old lookup keys are taken before the cells are overwritten, as they cannot be
            // computed afterwards.
            std::vector<std::pair<int, QByteArray>> keys;
            if (indexCount > 0)
                for (int c = 0; c < int(indexes.size()); ++c)
                    if (indexes[size_t(c)])
                        keys.emplace_back(c, cellKey(row, c));
            // refetchSql lists the same columns in the same order as the statement that filled the
            // set, fields first and identity last, so the columns map one to one.
            for (int c = 0; c < stride; ++c)
                storeColumn(row, c, l.st(), c);
            for (const auto& [c, old] : keys) {
                const QByteArray now = cellKey(row, c);
                if (now != old) {
                    unfile(c, old, row);
                    file(c, now, row);
                }
            }
            if (wasGone) {
                gone[size_t(row)] = 0;
                ++live;
                // A row that came back may lie outside the range believed to hold live rows, so
                // the range is widened to include it.
                lo = std::min(lo, row);
                hi = std::max(hi, row + 1);
            }
        } else if (rc == SQLITE_DONE) {
            if (!gone[size_t(row)]) {
                // The cells are left as they were; their identity is needed to look for the row
                // again after a rollback.
                gone[size_t(row)] = 1;
                --live;
            }
        } else {
            db->failed(rc, source, QStringLiteral("The record cannot be read"));
        }
    }

    // Re-reads the row when its table changed since; false for a row that no longer exists.
    bool alive(qint64 row, const char* source) {
        if (table) {
            const quint64 now = db->stamp(*table);
            // Two ways for a row to be current: its own number is recent, or the set as a whole
            // was brought up to date at this number. The second saves touching each row's number
            // after the set's own writes.
            if (readAt[size_t(row)] < now && syncStamp != now) {
                refetch(row, source);
                readAt[size_t(row)] = now;
            }
        }
        return !gone[size_t(row)];
    }

    // Brings every row up to date after a change by someone else.
    void syncAll(const char* source) {
        if (!table)
            return;
        const quint64 now = db->stamp(*table);
        if (syncStamp == now)
            return;
        // Costs one query per row that is out of date, and is then settled for all rows until the
        // next change by someone else.
        for (qint64 i = 0; i < rows(); ++i)
            alive(i, source);
        syncStamp = now;
    }

    // After a rollback, rows deleted in the transaction count again and rows added in it no
    // longer do: every row deleted, read or written since the last look is looked at again.
    void syncRevivals(const char* source) {
        // Without a rollback since the last look, live is already right as far as this set knows,
        // and counting costs nothing.
        if (!table || db->rolledBackAt <= revivalsAt)
            return;
        for (qint64 i = 0; i < rows(); ++i)
            if (gone[size_t(i)] || readAt[size_t(i)] > revivalsAt)
                alive(i, source);
        revivalsAt = db->seq;
    }

    void requireCurrent(const char* source) {
        // Covers both ends, since kBof and kEof are negative.
        if (pos < 0)
            fail(engine_error::NoCurrentRecord, source, QStringLiteral("No current record."));
        // A row deleted elsewhere is noticed here, when it is used, and not when it was moved to.
        if (!alive(pos, source))
            fail(engine_error::NoCurrentRecord, source, QStringLiteral("No current record: the record was deleted."));
    }

    void requireUpdatable(const char* source) const {
        if (!table)
            fail(engine_error::NotUpdatable, source,
                 QStringLiteral("Cannot update. Database or object is read-only."));
    }

    // Notes a write of this set. The set's other rows stay valid unless someone else wrote first.
    void ownChange() {
        // If the set was current at 7 and nobody wrote since, the write becomes 8 and the set is
        // current at 8. If the table already stood at 9, syncStamp stays at 7 and the other rows
        // are read again when used. The stamp must be taken before bump for this comparison.
        const quint64 before = db->stamp(*table);
        db->bump(*table);
        if (syncStamp == before)
            syncStamp = db->stamp(*table);
    }

    void cancelPending() {
        pending = Pending::None;
        // Clears only the slots that were set, so the cost follows the number of changes and not
        // the width of the table.
        for (const int c : changed)
            changes[size_t(c)].reset();
        changed.clear();
    }

    void beginPending(Pending kind) {
        // Starting again drops what was set before and not written.
        cancelPending();
        // Sized by the table's columns, not the set's fields, because values are kept per column.
        // The size is right from the second call on.
        if (changes.size() != table->columns.size())
            changes.assign(table->columns.size(), std::nullopt);
        pending = kind;
    }

    // Sets a cell and keeps the findFirst lookup of its field in step.
    void setCellIndexed(qint64 row, int column, const QVariant& v) {
        const bool indexed = column < int(indexes.size()) && indexes[size_t(column)];
        // Taken before the cell changes; afterwards the old entry could not be found for removal.
        const QByteArray old = indexed ? cellKey(row, column) : QByteArray();
        setCell(row, column, v);
        if (indexed) {
            const QByteArray now = cellKey(row, column);
            if (now != old) {
                unfile(column, old, row);
                file(column, now, row);
            }
        }
    }

    void checkHints() {
        // After a rollback, rows once skipped as deleted may be live, so the whole range is opened
        // again.
        if (hintsAt != db->rolledBackAt) {
            lo = 0;
            hi = rows();
            hintsAt = db->rolledBackAt;
        }
    }

    void seekForward(qint64 from, const char* source) {
        checkHints();
        // Finds the first live row at or after from. When rows 0 to 2 are deleted, the first
        // moveFirst walks to 3 and sets lo to 3, and the next one starts there.
        qint64 i = std::max(from, lo);
        while (i < hi && !alive(i, source))
            ++i;
        const bool found = i < hi;
        // Only a search that began at or before lo has looked at everything from lo on, so only
        // then may lo advance.
        if (from <= lo)
            lo = found ? i : hi;
        pos = found ? i : kEof;
    }

    void seekBackward(qint64 from, const char* source) {
        checkHints();
        // The mirror image of seekForward; hi is exclusive, so the last candidate is hi - 1 and a
        // hit at i sets hi to i + 1.
        qint64 i = std::min(from, hi - 1);
        while (i >= lo && !alive(i, source))
            --i;
        const bool found = i >= lo;
        if (from >= hi - 1)
            hi = found ? i + 1 : lo;
        pos = found ? i : kBof;
    }

    QString whereIdentity() const {
        // Gives for example "rowid = ?". The placeholders follow idExprs, and those who bind them
        // use the identity cells in the same order.
        QStringList conditions;
        for (const QString& e : table->idExprs)
            conditions << e + QStringLiteral(" = ?");
        return conditions.join(QStringLiteral(" AND "));
    }
};

namespace impl {

// Turns the handle of a public object into a usable reference. The public methods that need an
// open database start here, so a closed one fails with ObjectClosed before its null connection is
// touched.
DatabaseImpl& liveDatabase(const std::shared_ptr<DatabaseImpl>& d, const char* source) {
    if (!d || d->closed)
        fail(engine_error::ObjectClosed, source, QStringLiteral("Object invalid or no longer set: the database is closed."));
    return *d;
}

RecordsetImpl& liveSet(const std::shared_ptr<RecordsetImpl>& r, const char* source) {
    if (!r || r->closed)
        fail(engine_error::ObjectClosed, source, QStringLiteral("Object invalid or no longer set: the record set is closed."));
    return *r;
}

void bindParams(DatabaseImpl& d, sqlite3_stmt* st, const QVariantList& params, const char* source) {
    // The counts must agree exactly, because SQLite treats a missing value as Null without
    // complaint. A numbered parameter such as ?1 that is used twice counts once.
    const int wanted = sqlite3_bind_parameter_count(st);
    if (wanted != params.size())
        fail(engine_error::SqlError, source,
             QStringLiteral("The statement takes %1 values; %2 were given.").arg(wanted).arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        bindStorage(d.db, st, i + 1, paramStorage(params[i], source), source);
}

}  // namespace impl

void DatabaseImpl::close() {
    // May be called more than once; the destructor calls it again after an explicit close.
    if (closed)
        return;
    closed = true;
    // Detaching sets each set's db to null and does not alter this list, so walking it is sound.
    // It comes first because sets hold plain pointers to this object.
    for (RecordsetImpl* s : sets)
        s->detach();
    sets.clear();
    // The statements are finalised before the connection closes; sqlite3_close_v2 would otherwise
    // keep the file open until the last of them is gone.
    statements.clear();
    tables.clear();
    plans.clear();
    sqlite3_close_v2(db);
    db = nullptr;
}

// ---- Database ----------------------------------------------------------------------------

bool Database::isOpen() const { return impl_ && !impl_->closed; }

QString Database::name() const { return impl_ ? impl_->path : QString(); }

Recordset Database::openRecordset(const QString& sql, const QVariantList& params) {
    static const char* const src = "Database::openRecordset";
    DatabaseImpl& d = liveDatabase(impl_, src);
    const Plan plan = d.plan(sql);
    auto rs = std::make_shared<RecordsetImpl>();

    // A one-table select also fetches each row's identity, which the set uses to write the
    // row and to read it again; without an order of its own it comes in key order.
    QString runSql = plan.engineSql;
    // Null for joins, views and the program's own tables: such a set keeps its rows as first read
    // and refuses changes.
    std::shared_ptr<TableInfo> t = plan.shape.oneTable ? d.table(plan.shape.table, src) : nullptr;
    if (t) {
        const auto& shape = plan.shape;
        QStringList ids, aliases;
        for (int k = 0; k < t->idExprs.size(); ++k) {
            // The aliases let the ORDER BY below name the identity even if a field of the select
            // has the same name.
            aliases << QStringLiteral("__qv_id%1").arg(k);
            ids << t->idExprs[k] + QStringLiteral(" AS ") + aliases.last();
        }
        const QString idList = ids.join(QStringLiteral(", "));
        // "SELECT name FROM t WHERE x = 1" becomes "SELECT name , rowid AS __qv_id0 FROM t WHERE x
        // = 1 ORDER BY __qv_id0". The identity goes after the caller's columns, so their numbers
        // do not shift.
        runSql = plan.engineSql.left(shape.fromPos) + QStringLiteral(", ") + idList + u' ' +
                 plan.engineSql.mid(shape.fromPos, shape.orderInsertPos - shape.fromPos);
        if (!shape.hasOrderBy)
            runSql += QStringLiteral(" ORDER BY ") + aliases.join(QStringLiteral(", "));
        runSql += u' ' + plan.engineSql.mid(shape.orderInsertPos);
        rs->table = t;
        // Searches by identity alone, without the caller's WHERE, so a row that is changed and no
        // longer meets the condition stays in the set.
        rs->refetchSql = QStringLiteral("SELECT ") + shape.selectList + QStringLiteral(", ") + idList +
                         QStringLiteral(" FROM ") + shape.fromClause + QStringLiteral(" WHERE ") +
                         rs->whereIdentity();
    }

    Lease l = d.prepare(runSql, src);
    sqlite3_stmt* st = l.st();
    // Checked before the first step, so a changing statement passed here has no effect.
    if (!sqlite3_stmt_readonly(st))
        fail(engine_error::SqlError, src, QStringLiteral("A record set needs a query; use execute for changes."));
    bindParams(d, st, params, src);
    const int total = sqlite3_column_count(st);
    const int hidden = t ? int(t->idExprs.size()) : 0;
    // Statements such as BEGIN count as read-only to SQLite but have no columns, and are caught
    // here.
    if (total <= hidden)
        fail(engine_error::SqlError, src, QStringLiteral("The statement returns no fields."));
    rs->stride = total;
    for (int i = 0; i < total - hidden; ++i) {
        Field f;
        f.name = plan.rewrite.originalName(sql, QString::fromUtf8(sqlite3_column_name(st, i)));
        f.kind = kindOf(sqlite3_column_decltype(st, i));
        // Origin names come from SQLite's column metadata, which the library offers only when
        // built with SQLITE_ENABLE_COLUMN_METADATA. They are null for an expression.
        const char* originTable = sqlite3_column_table_name(st, i);
        const char* originColumn = sqlite3_column_origin_name(st, i);
        if (t && originTable && originColumn &&
            QString::fromUtf8(originTable).compare(t->name, Qt::CaseInsensitive) == 0)
            f.tableColumn = t->byName.value(fold(QString::fromUtf8(originColumn)), -1);
        const QString key = fold(f.name);
        if (!rs->byName.contains(key))
            rs->byName.insert(key, i);
        if (!rs->bySpelling.contains(f.name))
            rs->bySpelling.insert(f.name, i);
        // Lets the caller tell apart two fields of the same name in a join, as "orders.id" and
        // "customers.id". The table's real name is used, not an alias given in the statement.
        if (originTable && originColumn) {
            const QString qualified = fold(QString::fromUtf8(originTable) + u'.' + QString::fromUtf8(originColumn));
            if (!rs->byName.contains(qualified))
                rs->byName.insert(qualified, i);
        }
        rs->fields.push_back(std::move(f));
    }
    int rc;
    qint64 row = 0;
    // The whole result is read now, so the statement can be given back and no read lock remains
    // while the caller walks the rows.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        rs->cells.grow(size_t(total));
        for (int c = 0; c < total; ++c)
            rs->storeColumn(row, c, st, c);
        ++row;
    }
    if (rc != SQLITE_DONE)
        d.failed(rc, src, QStringLiteral("The statement cannot run"));

    const size_t n = rs->cells.size() / size_t(total);
    // All rows were read at one moment, so they share a stamp and the set counts as current as a
    // whole.
    rs->syncStamp = t ? d.stamp(*t) : 0;
    rs->readAt.assign(n, rs->syncStamp);
    rs->gone.assign(n, 0);
    rs->live = qint64(n);
    rs->pos = n > 0 ? 0 : kEof;
    rs->hi = qint64(n);
    rs->plainFields = std::all_of(rs->fields.begin(), rs->fields.end(), [](const Field& f) { return f.tableColumn >= 0; });
    rs->hintsAt = d.rolledBackAt;
    rs->revivalsAt = d.seq;
    // Set only now that the set is complete: if something above throws, the set was never entered
    // with the connection and its destructor has nothing to strike out.
    rs->db = &d;
    d.sets.push_back(rs.get());
    return Recordset(rs);
}

int Database::execute(const QString& sql, const QVariantList& params) {
    static const char* const src = "Database::execute";
    DatabaseImpl& d = liveDatabase(impl_, src);
    const Plan plan = d.plan(sql);
    const bool rollingBack = plan.rollback;
    if (d.transLost) {
        // The rollback has already happened and failed has already told the record sets, so only
        // the flags remain to be cleared.
        if (rollingBack) {  // what SQLite did already
            d.inTrans = d.transLost = false;
            return 0;
        }
        d.requireWritable(src);
    }
    int changed = 0;
    QStringList writes;
    bool other = false;
    int rc;
    {
        // The block ends the loan before schemaChanged below, which drops only idle statements and
        // could not drop this one otherwise.
        Lease l = d.prepare(plan.engineSql, src);
        writes = l.info().writes;
        other = l.info().other;
        if (!sqlite3_stmt_readonly(l.st()) || other)
            d.requireWritable(src);
        bindParams(d, l.st(), params, src);
        while ((rc = sqlite3_step(l.st())) == SQLITE_ROW) {
        }
        // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so it is asked
        // only if this statement was one; otherwise 0 is returned.
        if (rc == SQLITE_DONE && !writes.isEmpty())
            changed = sqlite3_changes(d.db);
    }
    // The changes are noted before rc is examined, because a statement such as INSERT OR FAIL
    // keeps the rows written before its error.
    if (other) {
        d.schemaChanged();
        d.bumpAll();
    }
    for (const QString& w : writes)
        d.bumpTable(w);
    if (rc != SQLITE_DONE)
        d.failed(rc, src, QStringLiteral("The statement cannot run"));
    // Compares SQLite's state with the flag, so BEGIN, COMMIT and ROLLBACK given as SQL text are
    // followed like beginTrans and its companions.
    const bool nowInTrans = !sqlite3_get_autocommit(d.db);
    if (!d.inTrans && nowInTrans)
        d.beganTrans();
    else if (d.inTrans && !nowInTrans) {
        if (rollingBack)
            d.transUndone();
        d.inTrans = false;
    }
    return changed;
}

void Database::beginTrans() {
    static const char* const src = "Database::beginTrans";
    DatabaseImpl& d = liveDatabase(impl_, src);
    // Asks both the flag and SQLite. After a lost transaction the flag is still set, so the caller
    // has to end that one first.
    if (d.inTrans || !sqlite3_get_autocommit(d.db))
        fail(engine_error::TransactionError, src, QStringLiteral("A transaction is already running; they do not nest."));
    // A plain BEGIN takes no lock yet; SQLite locks when the transaction first reads or writes.
    exec(d.db, "BEGIN", src, QStringLiteral("The transaction cannot begin"));
    d.beganTrans();
}

void Database::commitTrans() {
    static const char* const src = "Database::commitTrans";
    DatabaseImpl& d = liveDatabase(impl_, src);
    // Clears the state and still fails, so that the caller learns that nothing was committed and
    // can begin anew.
    if (d.transLost) {
        d.inTrans = d.transLost = false;
        fail(engine_error::TransactionError, src, QStringLiteral("The transaction was rolled back after an error."));
    }
    if (!d.inTrans || sqlite3_get_autocommit(d.db)) {
        d.inTrans = false;
        fail(engine_error::TransactionError, src, QStringLiteral("Commit without a transaction."));
    }
    // Called directly instead of through exec, so that a failure goes to failed, which notices
    // when SQLite has rolled back. If the file was merely busy, the transaction stays open and the
    // commit can be tried again.
    const int rc = sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        d.failed(rc, src, QStringLiteral("The transaction cannot be committed"));
    d.inTrans = false;
}

void Database::rollback() {
    static const char* const src = "Database::rollback";
    DatabaseImpl& d = liveDatabase(impl_, src);
    if (!d.inTrans)
        fail(engine_error::TransactionError, src, QStringLiteral("Rollback without a transaction."));
    if (d.transLost) {  // SQLite rolled back already: the outcome is the one asked for
        d.inTrans = d.transLost = false;
        return;
    }
    // Skipped if SQLite has already left the transaction, since ROLLBACK would then be an error.
    if (!sqlite3_get_autocommit(d.db))
        exec(d.db, "ROLLBACK", src, QStringLiteral("The transaction cannot be rolled back"));
    d.inTrans = false;
    d.transUndone();  // every record set reads its rows again
}

bool Database::inTransaction() const {
    const DatabaseImpl& d = liveDatabase(impl_, "Database::inTransaction");
    // Still true after SQLite has rolled back on its own, until the caller commits or rolls back;
    // the Transaction destructor relies on it.
    return d.inTrans;
}

void Database::close() {
    if (impl_)
        impl_->close();
}

// ---- Recordset ---------------------------------------------------------------------------

bool Recordset::isOpen() const { return impl_ && !impl_->closed; }

bool Recordset::updatable() const { return liveSet(impl_, "Recordset::updatable").table != nullptr; }

bool Recordset::eof() const {
    RecordsetImpl& r = liveSet(impl_, "Recordset::eof");
    if (r.pos == kEof)
        return true;
    // On a row the answer is no, also if that row has since been deleted. A set before its first
    // row is at the end as well when no live row exists, so an empty set reports both bof and eof.
    if (r.pos != kBof)
        return false;
    r.syncRevivals("Recordset::eof");
    return r.live == 0;
}

bool Recordset::bof() const {
    RecordsetImpl& r = liveSet(impl_, "Recordset::bof");
    if (r.pos == kBof)
        return true;
    if (r.pos != kEof)
        return false;
    // Rows may have come back or gone through a rollback, so live is brought up to date first.
    r.syncRevivals("Recordset::bof");
    return r.live == 0;
}

int Recordset::recordCount() const {
    RecordsetImpl& r = liveSet(impl_, "Recordset::recordCount");
    // Counts live rows as this set knows them. Rows deleted through another set are noticed when
    // they are next looked at.
    r.syncRevivals("Recordset::recordCount");
    return int(r.live);
}

void Recordset::moveFirst() {
    RecordsetImpl& r = liveSet(impl_, "Recordset::moveFirst");
    r.cancelPending();
    // Leaves the position at the end if no live row is found.
    r.seekForward(0, "Recordset::moveFirst");
}

void Recordset::moveLast() {
    RecordsetImpl& r = liveSet(impl_, "Recordset::moveLast");
    r.cancelPending();
    r.seekBackward(r.rows() - 1, "Recordset::moveLast");
    // An empty set is put at the end, as opening and moveFirst do, and not before its beginning.
    if (r.pos == kBof)
        r.pos = kEof;
}

void Recordset::moveNext() {
    static const char* const src = "Recordset::moveNext";
    RecordsetImpl& r = liveSet(impl_, src);
    if (r.pos == kEof)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("No current record."));
    r.cancelPending();
    // From before the beginning this goes to the first row. From a deleted row it goes to the next
    // live one, so a loop of remove and moveNext visits each row. A pending edit is dropped, not
    // written.
    r.seekForward(r.pos == kBof ? 0 : r.pos + 1, src);
}

void Recordset::movePrevious() {
    static const char* const src = "Recordset::movePrevious";
    RecordsetImpl& r = liveSet(impl_, src);
    if (r.pos == kBof)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("No current record."));
    r.cancelPending();
    // From the end it goes to the last row; on an empty set it ends before the beginning without
    // an error.
    r.seekBackward(r.pos == kEof ? r.rows() - 1 : r.pos - 1, src);
}

void Recordset::findFirst(const QString& field, const QVariant& value) {
    static const char* const src = "Recordset::findFirst";
    RecordsetImpl& r = liveSet(impl_, src);
    const int c = r.column(field, src);
    r.cancelPending();
    // Assumed until a row is found. On each way out without a match the position stays where it
    // was.
    r.noMatch = true;
    const Kind kind = r.fields[size_t(c)].kind;
    QVariant target;
    try {
        // Brought to the form the field is stored in, so that "12", 12 and 12.0 find the same row
        // of an integer field.
        target = toStorage(value, kind, src, r.fields[size_t(c)].name);
    } catch (const NumberedError&) {
        return;  // a value the field cannot hold matches no row
    }
    // Null matches nothing, as in SQL. A rounded value is given up as well: 6.5 must not find the
    // 6 it would be stored as.
    if (!target.isValid() || !heldExactly(value, target, kind))
        return;
    if (kind == Kind::Any || kind == Kind::Blob) {
        // An expression or untyped column: compared as stored, row by row.
        const QByteArray targetText = target.typeId() == QMetaType::QString ? target.toString().toUtf8() : QByteArray();
        // Starts at the first row, whatever the current one. Each row is checked for changes only
        // as the search reaches it.
        for (qint64 i = 0; i < r.rows(); ++i) {
            if (r.alive(i, src) && r.cellEquals(i, c, target, targetText)) {
                r.pos = i;
                r.noMatch = false;
                return;
            }
        }
        return;
    }
    const QByteArray key = findKey(target, kind);
    // Must come before the index is used or built, because it files the cells as they are now.
    r.syncAll(src);
    const auto& index = r.index(c).rows;
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return;
    // The rows are in ascending order, so the first that is not deleted is the first match in the
    // set.
    for (const qint64 row : *it) {
        if (!r.gone[size_t(row)]) {
            r.pos = row;
            r.noMatch = false;
            return;
        }
    }
}

bool Recordset::noMatch() const { return liveSet(impl_, "Recordset::noMatch").noMatch; }

Bookmark Recordset::bookmark() const {
    static const char* const src = "Recordset::bookmark";
    RecordsetImpl& r = liveSet(impl_, src);
    // A bookmark is the row's number in this set. Rows keep their number for the life of the set,
    // since deleted ones stay as holes, but the number says nothing in another set.
    r.requireCurrent(src);
    return r.pos;
}

void Recordset::setBookmark(Bookmark mark) {
    static const char* const src = "Recordset::setBookmark";
    RecordsetImpl& r = liveSet(impl_, src);
    // Only the range is checked. A mark on a deleted row is accepted, and the next read reports
    // that there is no current record.
    if (mark < 0 || mark >= r.rows())
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("Not a valid bookmark."));
    r.cancelPending();
    r.pos = mark;
}

Bookmark Recordset::lastModified() const {
    static const char* const src = "Recordset::lastModified";
    const RecordsetImpl& r = liveSet(impl_, src);
    // Starts at -1 and is set by update for edited and added rows; it can be passed to
    // setBookmark.
    if (r.lastModified < 0)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("No record was written through this record set."));
    return r.lastModified;
}

void Recordset::edit() {
    static const char* const src = "Recordset::edit";
    RecordsetImpl& r = liveSet(impl_, src);
    r.requireUpdatable(src);
    r.cancelPending();
    // Reads the row again if its table has changed, so the new values are laid over its present
    // contents.
    r.requireCurrent(src);
    r.beginPending(Pending::Edit);
}

void Recordset::addNew() {
    static const char* const src = "Recordset::addNew";
    RecordsetImpl& r = liveSet(impl_, src);
    r.requireUpdatable(src);
    // The position does not move, now or in update; the caller reaches the new row through
    // lastModified.
    r.beginPending(Pending::AddNew);
}

void Recordset::update() {
    static const char* const src = "Recordset::update";
    RecordsetImpl& r = liveSet(impl_, src);
    if (r.pending == Pending::None)
        fail(engine_error::UpdateWithoutEdit, src, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    DatabaseImpl& d = *r.db;
    d.requireWritable(src);
    TableInfo& t = *r.table;
    const QString tableName = sqltext::quoteIdentifier(t.name);
    // In column order, so that the same changes make the same statement.
    std::sort(r.changed.begin(), r.changed.end());
    QStringList columns;
    std::vector<const QVariant*> values;
    bool typeless = false;  // a column whose stored value SQLite may still convert
    for (const int c : r.changed) {
        columns << sqltext::quoteIdentifier(t.columns[size_t(c)].name);
        // Points into r.changes, so the pending values must not be cleared before they are bound.
        values.push_back(&*r.changes[size_t(c)]);
        typeless = typeless || t.columns[size_t(c)].kind == Kind::Any || t.columns[size_t(c)].kind == Kind::Blob;
    }
    const int base = int(r.fields.size());

    if (r.pending == Pending::Edit) {
        // The row was checked in edit; only what this set has learned since is looked at here, and
        // the changed count below catches the rest.
        if (r.pos < 0 || r.gone[size_t(r.pos)])
            fail(engine_error::NoCurrentRecord, src, QStringLiteral("No current record."));
        // An edit without any change counts as a success and writes nothing.
        if (columns.isEmpty()) {
            r.cancelPending();
            r.lastModified = r.pos;
            return;
        }
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        const QString sql = QStringLiteral("UPDATE ") + tableName + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + r.whereIdentity();
        int changed = 0;
        {
            // Binds in the order of the placeholders, first the new values and then the identity.
            // The identity comes from the cells and is still the old key, even when the key is
            // among the changes.
            Lease l = d.prepare(sql, src);
            int i = 1;
            for (const QVariant* v : values)
                bindStorage(d.db, l.st(), i++, *v, src);
            for (int k = 0; k < r.identityCount(); ++k)
                bindStorage(d.db, l.st(), i++, r.cellValue(r.pos, base + k), src);
            const int rc = sqlite3_step(l.st());
            if (rc != SQLITE_DONE)
                d.failed(rc, src, QStringLiteral("The record cannot be written"));
            changed = sqlite3_changes(d.db);
        }
        // No row had this identity any more, so someone else deleted it or changed its key; the
        // set marks it as gone.
        if (changed == 0) {
            r.gone[size_t(r.pos)] = 1;
            --r.live;
            r.cancelPending();
            fail(engine_error::NoCurrentRecord, src, QStringLiteral("No current record: the record was deleted."));
        }
        // Must come before logKeyChange, which takes its number from the change recorded here.
        r.ownChange();
        // A changed key moves the row's identity with it, and other sets follow it there.
        bool keyChanged = false;
        for (const int c : t.idColumns)
            keyChanged = keyChanged || r.changes[size_t(c)].has_value();
        if (keyChanged) {
            const QVariantList before = r.identity(r.pos);
            for (int k = 0; k < int(t.idColumns.size()); ++k)
                if (const auto& v = r.changes[size_t(t.idColumns[size_t(k)])])
                    r.setCell(r.pos, base + k, *v);
            const QVariantList after = r.identity(r.pos);
            // Writing the same key again is no move and is not logged.
            if (after != before)
                d.logKeyChange(t, before, after);
        }
        r.lastModified = r.pos;
        // Stamped after the change was logged, so this row does not follow its own key change a
        // second time.
        r.readAt[size_t(r.pos)] = d.stamp(t);
        // What was sent may not be what the table now shows: an expression may depend on it, a
        // trigger may have altered it, or SQLite may have converted it, as text "12" becomes the
        // number 12 in a NUMERIC column.
        if (!r.plainFields || typeless || t.rereadAfterWrite) {
            r.cancelPending();
            r.refetch(r.pos, src);
            return;
        }
        // The row holds what was written: no need to read it back.
        for (const int c : r.changed)
            for (int f = 0; f < base; ++f)
                if (r.fields[size_t(f)].tableColumn == c)
                    r.setCellIndexed(r.pos, f, *r.changes[size_t(c)]);
        // Only now, as the loop above still reads the changes.
        r.cancelPending();
        return;
    }

    QString sql;
    if (columns.isEmpty()) {
        // SQLite has no form of VALUES with an empty list, so a row without any set column needs
        // this one.
        sql = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
              QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
    }
    {
        Lease l = d.prepare(sql, src);
        int i = 1;
        for (const QVariant* v : values)
            bindStorage(d.db, l.st(), i++, *v, src);
        const int rc = sqlite3_step(l.st());
        if (rc != SQLITE_DONE)
            d.failed(rc, src, QStringLiteral("The record cannot be added"));
    }
    // The row is written: from here on nothing may write it a second time.
    r.ownChange();
    // New rows go to the end of the set, whatever its order, which leaves the numbers of the
    // others unchanged.
    const qint64 row = r.rows();
    r.cells.grow(size_t(r.stride));
    // The new cells have undefined contents; they become Null before anything reads them, in
    // particular the old lookup keys in refetch.
    for (int c = 0; c < r.stride; ++c)
        r.cell(row, c) = Cell{};
    r.readAt.push_back(d.stamp(t));
    r.gone.push_back(0);
    ++r.live;
    // Hints from before a rollback are renewed first, then the range is extended to take in the
    // new row.
    r.checkHints();
    r.hi = r.rows();
    // A table without rowid has no number to ask SQLite for, so its identity is taken from the key
    // values just written. Otherwise there is one identity cell, the rowid, which is also the
    // value of an INTEGER PRIMARY KEY.
    if (t.withoutRowid) {
        for (int k = 0; k < int(t.idColumns.size()); ++k)
            r.setCell(row, base + k, r.changes[size_t(t.idColumns[size_t(k)])].value_or(QVariant()));
    } else {
        r.setCell(row, base, qlonglong(sqlite3_last_insert_rowid(d.db)));
    }
    // Done before the row is read back: if that read fails, nothing is pending and a repeated
    // update cannot insert the row twice.
    r.cancelPending();
    r.lastModified = row;
    r.refetch(row, src);  // defaults and engine-assigned values
}

void Recordset::cancelUpdate() {
    static const char* const src = "Recordset::cancelUpdate";
    RecordsetImpl& r = liveSet(impl_, src);
    if (r.pending == Pending::None)
        fail(engine_error::UpdateWithoutEdit, src, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    r.cancelPending();
}

void Recordset::remove() {
    static const char* const src = "Recordset::remove";
    RecordsetImpl& r = liveSet(impl_, src);
    r.requireUpdatable(src);
    r.db->requireWritable(src);
    r.cancelPending();
    // Checked before the delete, and after a change elsewhere the row is read again, so the
    // identity bound below is the present one.
    r.requireCurrent(src);
    DatabaseImpl& d = *r.db;
    const QString sql = QStringLiteral("DELETE FROM ") + sqltext::quoteIdentifier(r.table->name) +
                        QStringLiteral(" WHERE ") + r.whereIdentity();
    int changed = 0;
    {
        Lease l = d.prepare(sql, src);
        const int base = int(r.fields.size());
        for (int k = 0; k < r.identityCount(); ++k)
            bindStorage(d.db, l.st(), k + 1, r.cellValue(r.pos, base + k), src);
        const int rc = sqlite3_step(l.st());
        if (rc != SQLITE_DONE)
            d.failed(rc, src, QStringLiteral("The record cannot be deleted"));
        changed = sqlite3_changes(d.db);
    }
    // The position stays on the hole. Reading it fails with NoCurrentRecord, and moving goes on
    // from there.
    r.gone[size_t(r.pos)] = 1;
    --r.live;
    if (changed == 0)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("No current record: the record was deleted."));
    r.ownChange();
    // Gives the time of the deletion. Only a rollback with a higher number lets refetch bring the
    // row back.
    r.readAt[size_t(r.pos)] = d.stamp(*r.table);
}

// Counts the caller's fields; the identity values added behind them are not shown.
int Recordset::fieldCount() const { return int(liveSet(impl_, "Recordset::fieldCount").fields.size()); }

QStringList Recordset::fieldNames() const {
    const RecordsetImpl& r = liveSet(impl_, "Recordset::fieldNames");
    QStringList names;
    for (const Field& f : r.fields)
        names << f.name;
    return names;
}

bool Recordset::hasField(const QString& name) const {
    const RecordsetImpl& r = liveSet(impl_, "Recordset::hasField");
    // Accepts the same names as value and setValue, including "table.column", but answers instead
    // of failing.
    return r.bySpelling.contains(name) || r.byName.contains(fold(name));
}

QVariant Recordset::value(const QString& field) const {
    static const char* const src = "Recordset::value";
    RecordsetImpl& r = liveSet(impl_, src);
    return value(r.column(field, src));
}

QVariant Recordset::value(int index) const {
    static const char* const src = "Recordset::value";
    RecordsetImpl& r = liveSet(impl_, src);
    if (index < 0 || index >= int(r.fields.size()))
        fail(engine_error::ItemNotFound, src, QStringLiteral("Item not found in this collection: field %1.").arg(index));
    const Field& f = r.fields[size_t(index)];
    // With an edit or a new row pending, the row is not read again, so a form sees steady values
    // until it writes or cancels. For a new row a field not yet set is Null, and defaults appear
    // after update.
    if (r.pending != Pending::None) {  // the pending values over the row (Null for a new one)
        if (f.tableColumn >= 0 && r.changes[size_t(f.tableColumn)])
            return fromStorage(*r.changes[size_t(f.tableColumn)], f.kind, f.name);
        if (r.pending == Pending::AddNew)
            return {};
        return fromStorage(r.cellValue(r.pos, index), f.kind, f.name);
    }
    // Checks that the row still exists and refreshes its cells if the table has changed, so the
    // next line reads present data.
    r.requireCurrent(src);
    return fromStorage(r.cellValue(r.pos, index), f.kind, f.name);
}

QString Recordset::text(const QString& field) const { return textOf(value(field)); }

void Recordset::setValue(const QString& field, const QVariant& value) {
    static const char* const src = "Recordset::setValue";
    RecordsetImpl& r = liveSet(impl_, src);
    const int c = r.column(field, src);
    if (r.pending == Pending::None)
        fail(engine_error::UpdateWithoutEdit, src, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const int tc = r.fields[size_t(c)].tableColumn;
    if (tc < 0)
        fail(engine_error::NotUpdatable, src, QStringLiteral("Field '%1' cannot be updated.").arg(field));
    // Converted now, so a value that does not fit is reported at the assignment. It happens before
    // the slot is touched; after a failure the earlier value stands. Null gives an invalid
    // QVariant, which is written as NULL.
    QVariant stored = toStorage(value, r.table->columns[size_t(tc)].kind, src, r.fields[size_t(c)].name);
    auto& slot = r.changes[size_t(tc)];
    // A column is listed once however often it is set; the last value counts.
    if (!slot)
        r.changed.push_back(tc);
    slot = std::move(stored);
}

void Recordset::close() {
    if (!impl_ || impl_->closed)
        return;
    // After this only the detached state remains, and the destructor finds db null.
    if (impl_->db)
        std::erase(impl_->db->sets, impl_.get());
    impl_->detach();
}

// ---- Transaction -------------------------------------------------------------------------

Transaction::Transaction(Database db) : db_(std::move(db)) { db_.beginTrans(); }

Transaction::~Transaction() {
    // Nothing to do after a commit, or if the database was closed, which ends the transaction as
    // well.
    if (done_ || !db_.isOpen())
        return;
    try {
        if (db_.inTransaction())
            db_.rollback();
    } catch (const NumberedError&) {
        // Nothing more can be done here; the file closes without the changes.
    }
}

void Transaction::commit() {
    // A second commit is refused here, because it could otherwise commit a later transaction of
    // the same database.
    if (done_)
        fail(engine_error::TransactionError, "Transaction::commit", QStringLiteral("The transaction was already committed."));
    db_.commitTrans();
    // Set only after success; if commitTrans throws, the destructor still rolls back.
    done_ = true;
}

// ---- workspace and files -----------------------------------------------------------------

namespace impl {

QString passwordOf(const QString& connect) {
    // Everything after PWD= to the end of the text is taken, so it has to be the last part of the
    // connect text. Without it the password is empty.
    const int at = int(connect.indexOf(QLatin1String("PWD="), 0, Qt::CaseInsensitive));
    return at < 0 ? QString() : connect.mid(at + 4);
}

void requireFile(const QString& path, const char* source) {
    const QFileInfo info(path);
    // The empty path is tested apart from a missing file but gives the same error. A directory
    // exists and is caught by the second check.
    if (path.isEmpty() || !info.exists())
        fail(engine_error::FileNotFound, source, QStringLiteral("Could not find file '%1'.").arg(path));
    if (!info.isFile())
        fail(engine_error::NotADatabase, source, QStringLiteral("'%1' is not a database file.").arg(path));
}

// A page cache that holds the working set of a large account set (the default is 2 MB), so that
// an operation's transaction neither reads pages again nor spills them to the file half-way.
void tune(sqlite3* db, const char* source) {
    // A negative cache_size is a size in KiB, so this allows 64 MiB, whatever the page size.
    exec(db, "PRAGMA cache_size=-65536", source, QStringLiteral("The file cannot be opened"));
}

std::shared_ptr<DatabaseImpl> adopt(Connection& c, const QString& path) {
    // Allocated before the handle is released, so if memory runs out the Connection still owns the
    // handle and closes it.
    auto d = std::make_shared<DatabaseImpl>();
    d->path = path;
    d->db = c.release();
    return d;
}

}  // namespace impl

Database Workspace::openDatabase(const QString& path, bool exclusive, bool readOnly, const QString& connect) {
    static const char* const src = "Workspace::openDatabase";
    // A workspace comes from createWorkspace or defaultWorkspace, which mark it valid.
    if (!valid_)
        fail(engine_error::ObjectClosed, src, QStringLiteral("Object invalid or no longer set: no workspace."));
    requireFile(path, src);
    Connection c;
    openConnection(c, path, exclusive, readOnly, src);
    // The format is checked before the password, so a foreign file is reported as such and not as
    // a wrong password.
    checkFormat(c.db, kLedgerFormat, src);
    if (!verifySecret(passwordOf(connect), readMeta(c.db, "password", src)))
        fail(engine_error::BadPassword, src, QStringLiteral("Not a valid password."));
    // Sets the rollback journal that is deleted after each transaction. A file last left in WAL
    // mode has to be written to for this, so a read-only connection does not try.
    if (!readOnly)
        exec(c.db, "PRAGMA journal_mode=DELETE", src, QStringLiteral("The file cannot be opened"));
    tune(c.db, src);
    registerFunctions(c.db, src);
    // Up to this point the Connection closes the file on any error; from here the Database owns
    // it.
    return Database(adopt(c, path));
}

void DBEngine::setSystemDB(const QString& path) { gSystemDB = path; }
QString DBEngine::systemDB() { return gSystemDB; }

Workspace DBEngine::createWorkspace(const QString& name, const QString& user, const QString& password) {
    Q_UNUSED(name);
    static const char* const src = "DBEngine::createWorkspace";
    requireFile(gSystemDB, src);
    Connection c;
    // Opened for reading and without the exclusive lock, so several programs can look up accounts
    // at the same time.
    openConnection(c, gSystemDB, false, true, src);
    checkFormat(c.db, kWorkgroupFormat, src);
    // The name column is declared NOCASE, so the account is found whatever the case of its ASCII
    // letters.
    const auto stored = firstText(c.db, "SELECT hash FROM qv_accounts WHERE name = ?", {user}, src);
    // An unknown account and a wrong password give the same error text.
    if (!stored || !verifySecret(password, *stored))
        fail(engine_error::BadAccount, src, QStringLiteral("Not a valid account name or password."));
    Workspace w;
    w.valid_ = true;
    w.user_ = user;
    // The workgroup file closes when c goes out of scope; the workspace keeps only the user name.
    return w;
}

// Needs no workgroup file and asks for no password; a database opened through it still checks its
// own.
Workspace DBEngine::defaultWorkspace() {
    Workspace w;
    w.valid_ = true;
    w.user_ = QStringLiteral("admin");
    return w;
}

Database createDatabase(const QString& path, const QString& password) {
    static const char* const src = "engine::createDatabase";
    // Computed first, so that a failure here leaves no file behind.
    const QString hash = hashSecret(password);
    // Outside the try block on purpose: if the file already exists this throws, and the handler
    // below, which removes the file, must not run for it.
    createNewFile(path, src);
    try {
        Connection c;
        // Exclusive, so the lock is held from before the first table exists until the returned
        // Database is closed.
        openConnection(c, path, true, false, src);
        const QString what = QStringLiteral("The database cannot be created");
        exec(c.db, "CREATE TABLE qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)", src, what);
        // Both entries go in with one statement, so the file does not hold a format without a
        // password.
        execBound(c.db, "INSERT INTO qv_meta (key, value) VALUES (?, ?), (?, ?)",
                  {QStringLiteral("format"), kLedgerFormat, QStringLiteral("password"), hash}, src);
        tune(c.db, src);
        registerFunctions(c.db, src);
        return Database(adopt(c, path));
    } catch (...) {
        // The Connection has gone out of scope by now and closed the file, so a half-made database
        // can be removed before the error is passed on.
        QFile::remove(path);
        throw;
    }
}

void createWorkgroup(const QString& path, const QString& user, const QString& password) {
    static const char* const src = "engine::createWorkgroup";
    const QString hash = hashSecret(password);
    createNewFile(path, src);
    try {
        Connection c;
        openConnection(c, path, true, false, src);
        const QString what = QStringLiteral("The workgroup information file cannot be created");
        // The transaction opened here spans the two inserts and ends with the COMMIT below, so the
        // tables, the format and the first account appear together.
        exec(c.db,
             "BEGIN;"
             "CREATE TABLE qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
             "CREATE TABLE qv_accounts (name TEXT PRIMARY KEY COLLATE NOCASE, hash TEXT NOT NULL);",
             src, what);
        execBound(c.db, "INSERT INTO qv_meta (key, value) VALUES (?, ?)", {QStringLiteral("format"), kWorkgroupFormat}, src);
        execBound(c.db, "INSERT INTO qv_accounts (name, hash) VALUES (?, ?)", {user, hash}, src);
        // If an insert above fails, this is not reached; closing the connection undoes the work
        // and the handler removes the file.
        exec(c.db, "COMMIT", src, what);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

}  // namespace engine
