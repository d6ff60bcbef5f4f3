// Every value crosses between Qt and SQLite here, so that a field reads and writes by its
// declared type the same way wherever the engine touches it.
#include "platform/engine/EngineInternal.h"

#include "platform/engine/NumericText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <optional>

namespace engine {

namespace impl {

// Sorts a declared column type into a Kind. The prefix tests come first; the substring tests after
// them follow the order of SQLite's affinity rules, so a name holding INT is Integer even if it
// also holds CHAR. An expression column without a declared type, and names matching nothing such
// as DECIMAL, become Any.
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

namespace {

// A null QString is still a valid variant of string type, so it counts as text here and not as
// Null.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }

bool isMoney(const QVariant& v) { return v.metaType() == QMetaType::fromType<Money>(); }

// Bool is left out on purpose of the callers' branches: each kind that accepts a Bool tests for it
// separately, and a Bool written to a money field ends in a mismatch.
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
         QStringLiteral("数据类型转换错误：该值不能存入字段“%1”。").arg(field));
}

qint64 integralValue(const QVariant& v, const char* source) {
    // An unsigned 64-bit value above the signed maximum would turn negative in the cast, so it is
    // refused first. The other integral types fit into qint64.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            fail(engine_error::Overflow, source, QStringLiteral("溢出：数值太大。"));
        return qint64(u);
    }
    return v.toLongLong();
}

// Half to even, as integer fields round, computed on the exact amount.
qint64 moneyToInteger(Money m) {
    const int64_t raw = m.raw();
    // Division truncates toward zero, so r carries the sign of raw and r * away is its size. At a
    // scale of 10000, raw 25000 gives q = 2 with exactly half left and stays 2, while 35000 gives
    // 3, which is odd, and moves to 4; -35000 moves to -4 likewise.
    int64_t q = raw / Money::kScale;
    const int64_t r = raw % Money::kScale;
    const int64_t half = Money::kScale / 2;
    const int64_t away = raw < 0 ? -1 : 1;
    if (r * away > half || (r * away == half && q % 2 != 0))
        q += away;
    return q;
}

qint64 roundToInteger(double d, const char* source) {
    // As a double the upper literal is 2^63, which no longer fits, hence >=; -2^63 fits exactly,
    // hence a plain <. Infinity and NaN must be stopped as well, since casting any of these to
    // qint64 is undefined.
    if (!std::isfinite(d) || d >= 9223372036854775807.0 || d < -9223372036854775808.0)
        fail(engine_error::Overflow, source, QStringLiteral("溢出：数值太大。"));
    return qint64(std::nearbyint(d));  // half to even, as integer fields round
}

QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Midnight is written as a bare date, so a QDateTime at 00:00 and a QDate of the same day give
// identical text and compare equal in SQL. Milliseconds are not written.
QString isoDateTime(const QDateTime& dt) {
    if (dt.time() == QTime(0, 0))
        return isoDate(dt.date());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A date given as text: "YYYY-MM-DD", optionally with a time part after a blank or T.
std::optional<QString> normalisedDateText(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only; 2024-02-30 passes it and is turned down here.
    if (!d.isValid())
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return isoDate(d);
    // Missing seconds are an empty capture, which toInt reads as 0: "2024-3-5 9:05" becomes
    // "2024-03-05 09:05:00", and "2024-3-5 0:00" becomes plain "2024-03-05".
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!t.isValid())
        return std::nullopt;
    return isoDateTime(QDateTime(d, t));
}

// Gate in front of numericValue and moneyValue in the conversions below. It takes "1.", ".5",
// "1e3" and "1d3", with blanks around them, but neither empty text nor "1,000".
bool looksNumeric(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*$)"));
    return re.match(text).hasMatch();
}

}  // namespace

// A parameter value as SQLite keeps it: null, qlonglong, double, QString or QByteArray.
QVariant paramStorage(const QVariant& v, const char* source) {
    if (isNullValue(v))
        return {};
    const int t = v.typeId();
    // A parameter has no field kind to go by, so an amount is bound as its raw count, the form
    // money fields hold: 12.5 becomes 125000. A plain integer is bound unscaled, unlike in
    // toStorage for a money field.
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
    fail(engine_error::TypeMismatch, source, QStringLiteral("数据类型转换错误：不支持这种值。"));
}

// A value written to a field, converted to the storage of the field's declared type.
QVariant toStorage(const QVariant& v, Kind kind, const char* source, const QString& field) {
    // Null is accepted for every kind; whether the column allows it is not checked here.
    if (isNullValue(v))
        return {};
    const int t = v.typeId();
    switch (kind) {
    case Kind::Currency: {
        if (isMoney(v))
            return qlonglong(v.value<Money>().raw());
        // An integer given to a money field goes through fromUnits and is not taken as a raw
        // count, which is what the same integer means once fromStorage reads it back.
        if (isIntegral(t))
            return qlonglong(Money::fromUnits(integralValue(v, source)).raw());
        if (isFloating(t))
            return qlonglong(Money::fromDouble(v.toDouble()).raw());
        if (t == QMetaType::QString) {
            const QString s = v.toString();
            // The decimal text parser goes first; text it turns down gets a second chance through
            // moneyValue, provided it has the form of a number.
            if (const auto m = Money::fromDecimalText(s))
                return qlonglong(m->raw());
            if (looksNumeric(s))
                return qlonglong(moneyValue(s).raw());
        }
        mismatch(source, field);
    }
    case Kind::Bool: {
        if (t == QMetaType::Bool)
            return qlonglong(v.toBool() ? 1 : 0);
        if (isMoney(v))
            return qlonglong(v.value<Money>().isZero() ? 0 : 1);
        // Any nonzero number is true, so 0.5 and -1 are both stored as 1, the one true value that
        // fromStorage accepts.
        if (isIntegral(t) || isFloating(t))
            return qlonglong(v.toDouble() != 0 ? 1 : 0);
        if (t == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            // The words are compared after trimming and lowercasing, so the "True" and "False"
            // that text fields get from flags convert back.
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
        // An invalid QDate or QDateTime matches none of these branches and ends in the mismatch,
        // so no empty date text is stored.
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
        if (isFloating(t))
            return qlonglong(roundToInteger(v.toDouble(), source));
        if (isMoney(v))
            return qlonglong(moneyToInteger(v.value<Money>()));
        if (t == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            bool ok = false;
            // Parsed as an integer first because a double is exact only up to 2^53:
            // "9007199254740993" keeps its last digit this way. Text such as "7.5" fails here and
            // is rounded below, to 8.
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
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as "0.3". fromStorage
        // and textOf use the same format, so a number has one spelling.
        if (isFloating(t))
            return QString::number(v.toDouble(), 'g', 15);
        if (t == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        // Integers and dates take their parameter form and then its text: digits, or an ISO date.
        // A type paramStorage doesn't support fails there.
        const QVariant p = paramStorage(v, source);
        return p.toString();
    }
    case Kind::Blob:
    case Kind::Any:
        break;
    }
    // With no declared type to convert to, the value is kept as a parameter would be. An amount
    // therefore lands as its raw integer, which moneyOf reads back from an Any column.
    return paramStorage(v, source);
}

namespace {

QString shownValue(const QVariant& raw) {
    // Bytes are named, not printed, and text is cut to 40 characters to keep the message short.
    return raw.typeId() == QMetaType::QByteArray ? QStringLiteral("二进制数据")
                                                 : QStringLiteral("值“%1”").arg(raw.toString().left(40));
}

// What a field holds is not a value of the type asked for (`what`: "金额", "整数", ...).
[[noreturn]] void notA(const char* source, const QString& field, const QVariant& raw, const QString& what) {
    fail(engine_error::TypeMismatch, source,
         QStringLiteral("数据类型转换错误：字段“%1”中的%2不是%3。").arg(field, shownValue(raw), what));
}

// The field is of another declared type than the one asked for (`type`: "金额", "整数", ...).
[[noreturn]] void notOfType(const char* source, const QString& field, const QString& type) {
    fail(engine_error::TypeMismatch, source, QStringLiteral("数据类型转换错误：字段“%1”不是%2字段。").arg(field, type));
}

}  // namespace

// A stored value as the field's declared type reads. A money field holds whole ten-thousandths
// and a flag 0 or 1; anything else in them (a fraction, text, a blob, 2) was written by someone
// else and has no sure meaning, so reading it fails rather than give a wrong amount or answer.
QVariant fromStorage(const QVariant& raw, Kind kind, const QString& field, const char* source) {
    if (!raw.isValid())
        return {};
    const int t = raw.typeId();
    switch (kind) {
    case Kind::Currency:
        if (t == QMetaType::LongLong)
            return QVariant::fromValue(Money::fromRaw(raw.toLongLong()));
        if (t == QMetaType::Double) {
            const double d = raw.toDouble();
            // A money value held as a double is still sure if it is whole: 120000.0 reads as raw
            // 120000, while 1200.5 goes on to the failure. The upper bound is strict because 2^63
            // would overflow the cast.
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return QVariant::fromValue(Money::fromRaw(qint64(d)));
        }
        // Does not return, so control can't fall into the next case.
        notA(source, field, raw, QStringLiteral("金额"));
    case Kind::Bool:
        if (t == QMetaType::LongLong && (raw.toLongLong() == 0 || raw.toLongLong() == 1))
            return raw.toLongLong() == 1;
        notA(source, field, raw, QStringLiteral(" 0 或 1"));
    case Kind::Date:
        if (t == QMetaType::QString) {
            const QString s = raw.toString();
            // The first ten characters hold a padded date, so a time part is dropped from the
            // result. An unpadded "2024-3-5 9:05" fails here and is read through its normalised
            // form.
            const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                return d;
            if (const auto n = normalisedDateText(s))
                return QDate::fromString(n->left(10), QStringLiteral("yyyy-MM-dd"));
        }
        // Unlike money and flags, a value that is no date is handed back as stored, so callers can
        // get something other than a QDate for a date field.
        return raw;
    case Kind::Integer:
        if (t == QMetaType::Double) {
            const double d = raw.toDouble();
            // The limit lies a little under 2^63 to keep the cast in range. A fraction, or text in
            // an integer field, is returned unchanged and not rounded.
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

// The typed reads: a field of the type, or an expression (no declared type) holding an integer.
// Null is nothing: 0, false.
Money moneyOf(const QVariant& raw, Kind kind, const QString& field, const char* source) {
    // The kind is checked before Null, so asking for the wrong type fails even on a row where the
    // field is empty.
    if (kind != Kind::Currency && kind != Kind::Any)
        notOfType(source, field, QStringLiteral("金额"));
    if (!raw.isValid())
        return Money();
    if (kind == Kind::Any) {
        // An expression must yield an integer, taken as a raw count, as a sum over a money field
        // does. A double fails here even if whole, though a declared money field would accept it.
        if (raw.typeId() != QMetaType::LongLong)
            notA(source, field, raw, QStringLiteral("金额"));
        return Money::fromRaw(raw.toLongLong());
    }
    return fromStorage(raw, kind, field, source).value<Money>();
}

qint64 integerOf(const QVariant& raw, Kind kind, const QString& field, const char* source) {
    if (kind != Kind::Integer && kind != Kind::Any)
        notOfType(source, field, QStringLiteral("整数"));
    if (!raw.isValid())
        return 0;
    // Only a stored integer passes: 12.0 held as a double fails here, although fromStorage would
    // read it as 12.
    if (raw.typeId() != QMetaType::LongLong)
        notA(source, field, raw, QStringLiteral("整数"));
    return raw.toLongLong();
}

bool flagOf(const QVariant& raw, Kind kind, const QString& field, const char* source) {
    if (kind != Kind::Bool && kind != Kind::Any)
        notOfType(source, field, QStringLiteral("是否"));
    if (!raw.isValid())
        return false;
    // An expression is read as a flag too, so a result of 2 fails instead of counting as true.
    return fromStorage(raw, Kind::Bool, field, source).toBool();
}

// Takes values as fromStorage returns them, not raw storage: a raw amount passed here would show
// as its count of ten-thousandths. Null gives an empty string.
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
    // Two integers are compared as integers, since as doubles 2^53 and 2^53 + 1 would be equal.
    if (ta == QMetaType::LongLong && tb == QMetaType::LongLong)
        return a.toLongLong() == b.toLongLong();
    const bool na = ta == QMetaType::LongLong || ta == QMetaType::Double;
    const bool nb = tb == QMetaType::LongLong || tb == QMetaType::Double;
    if (na && nb)
        return a.toDouble() == b.toDouble();
    if (ta == QMetaType::QString && tb == QMetaType::QString)
        return a.toString() == b.toString();
    // Mixed types meet as text, so the integer 12 equals the string "12". findKey keeps those two
    // apart.
    return a.toString() == b.toString();
}

// The key under which findFirst files a stored value of a field of `kind`, so that values that
// read the same find each other (12 and 12.0; a date with or without leading zeros; 1 and True).
// Empty for Null, which equals nothing.
QByteArray findKey(const QVariant& v, Kind kind) {
    if (!v.isValid())
        return {};
    QByteArray key;
    // Builds a tag byte plus the eight bytes of the number in the machine's own order, so a key is
    // good for lookups in memory but not for storing or sorting. The tags i, r, t and b keep
    // integers, fractions, text and bytes from colliding.
    auto integer = [&](qint64 n) {
        key.resize(9);
        key[0] = 'i';
        std::memcpy(key.data() + 1, &n, 8);
        return key;
    };
    switch (v.typeId()) {
    case QMetaType::LongLong:
        // In a flag field every nonzero number files under 1, so 2 and 1 share a key.
        return integer(kind == Kind::Bool ? v.toLongLong() != 0 : v.toLongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (kind == Kind::Bool)
            return integer(d != 0);
        // A whole double takes the integer key, so 12.0 finds 12 and -0.0 finds 0. Fractions,
        // infinities, NaN and whole values outside the 64-bit range are filed by their bit
        // pattern.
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
        // "2024-3-5" and "2024-03-05" both give the key t2024-03-05. Text that is no date keeps
        // its own spelling as the key.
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
    // Of the kinds, these two round what is written to them in a way that matters to a search; the
    // others are taken as exact.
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
        // Tested on the raw amount to avoid a detour through double: raw 65000 leaves 5000 and is
        // not whole.
        if (isMoney(value))
            return value.value<Money>().raw() % Money::kScale == 0;
        return wanted == std::trunc(wanted);
    }
    // 12.34561 stored as raw 123456 reads back as 12.3456, which differs, so the answer is false;
    // 6.5 comes back unchanged and is held.
    return Money::fromRaw(stored.toLongLong()).toDouble() == wanted;
}

// Goes by the type of the value in this row, not the column's declared type, as SQLite lets them
// differ. Text and bytes are copied, because SQLite's pointers last only until the next step or
// reset.
QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_TEXT:
        // The explicit length keeps text with embedded zero characters whole.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, i);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i));
    }
    default:
        // SQL NULL becomes an invalid QVariant, which is what the reading functions above test
        // for.
        return {};
    }
}

// Expects a value already in storage form, from paramStorage or toStorage. Another type falls to
// the default branch: a QVariant holding a plain int would be bound as text, not as a number.
// SQLite counts parameter indexes from 1.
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
            // SQLITE_TRANSIENT makes SQLite take its own copy; b is gone at the end of this block,
            // long before the statement runs. The same holds for the text below.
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
    // Reached by every branch, so a bad index or an oversized value is reported here and not as a
    // puzzling result later.
    if (rc != SQLITE_OK)
        failSql(db, rc, source, QStringLiteral("参数值不能传给语句"));
}

}  // namespace impl

}  // namespace engine
