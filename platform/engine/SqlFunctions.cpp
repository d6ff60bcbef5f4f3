// The functions the ledger's SQL calls that SQLite lacks or means otherwise.
#include "platform/engine/EngineInternal.h"

#include "platform/engine/NumericText.h"

#include <QDate>
#include <optional>

namespace engine {

namespace impl {

namespace {

// Counts characters, not bytes: each step passes one UTF-8 sequence, its length read from the lead
// byte, so "é1" with a count of 1 gives both bytes of "é". A count of zero or less gives empty
// text, and NULL in either argument gives NULL.
void sqlLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* s = sqlite3_value_text(argv[0]);
    // Asked for after the text, since fetching the text may convert the value to UTF-8 and the
    // length must be that of the converted form.
    const int n = sqlite3_value_bytes(argv[0]);
    const sqlite3_int64 want = sqlite3_value_int64(argv[1]);
    int i = 0;
    for (sqlite3_int64 chars = 0; i < n && chars < want; ++chars) {
        const unsigned char b = s[i];
        i += b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    }
    // A sequence cut short at the end of the text can carry i past n, hence the min.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which belong to the argument.
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(s), std::min(i, n), SQLITE_TRANSIENT);
}

// Integers come back as doubles too, so a result that is not NULL is REAL whichever branch is
// taken.
void sqlVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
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
    int parts[3] = {0, 0, 0};
    int part = 0, digits = 0, i = 0;
    for (; i < n && part < 3; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
            // The limit of four digits a part also keeps the int from overflowing.
            if (++digits > 4)
                return std::nullopt;
        } else if (c == '-' && digits > 0 && part < 2) {
            ++part;
            digits = 0;
        } else {
            break;
        }
    }
    // "2024-03" has one dash and gives nothing; "2024-03-15 08:30" stops at the blank with all
    // three parts read.
    if (part != 2 || digits == 0)
        return std::nullopt;
    const QDate d(parts[0], parts[1], parts[2]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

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

}  // namespace

// LEFT is a join keyword in SQLite, so its function is registered as qv_left, the name
// rewriteForEngine puts in the SQL; the two must stay the same.
void registerFunctions(sqlite3* db, const char* source) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } const functions[] = {{"qv_left", 2, sqlLeft}, {"val", 1, sqlVal}, {"year", 1, sqlYear}, {"month", 1, sqlMonth}};
    for (const auto& f : functions) {
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failSql(db, rc, source, QStringLiteral("查询函数不能登记"));
    }
}

}  // namespace impl

}  // namespace engine
