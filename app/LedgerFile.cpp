#include "app/LedgerFile.h"

#include "LedgerSchema.h"
#include "app/AccountSet.h"
#include "app/modFunction.h"
#include "platform/engine/Engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>


namespace LedgerFile {

namespace {

// A field as the status record reads it; a number stored in a text field counts as its digits,
// anything else (a fraction, binary data) as no value at all.
QString textOf(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::LongLong)
        return QString();
    return stored.toString();
}

AccountSetRead recordOf(const QVariant& year, const QVariant& month, const QVariant& startMonth, const QVariant& iniInfo) {
    const bool enabled = iniInfo.typeId() == QMetaType::LongLong && iniInfo.toLongLong() == 1;
    return AccountSetOf(textOf(year), textOf(month), textOf(startMonth), enabled, QString());
}

QString shown(const QVariant& stored) {
    return stored.isValid() ? QStringLiteral("“%1”").arg(stored.toString()) : QStringLiteral("空值");
}

// The status record reads only ASCII blanks around a number; another blank (U+3000, U+00A0, ...) is
// named as such rather than as a number out of range.
std::optional<QString> foreignBlank(const QVariant& stored, const QString& field) {
    for (const QChar c : textOf(stored))
        if (c.isSpace() && c.unicode() > 0x7f)
            return QStringLiteral("帐套已启用，但%1 为 %2，其中有程序不写的空白字符 U+%3")
                .arg(field, shown(stored), QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    return std::nullopt;
}

// A number with a fraction or an exponent, stored as such or as its text, where the program writes
// only whole numbers: named as what it is, since its value may well lie in the range.
std::optional<QString> realNumber(const QVariant& stored, const QString& field) {
    QString written;
    if (stored.typeId() == QMetaType::Double) {
        written = QString::number(stored.toDouble(), 'g', 17);
        if (!written.contains(u'.') && !written.contains(u'e') && !written.contains(u'n'))
            written += QStringLiteral(".0");  // as SQLite writes a whole real
    } else if (stored.typeId() == QMetaType::QString) {
        const QString t = TrimmedAsciiBlanks(stored.toString());
        bool number = false;
        t.toDouble(&number);
        if (!number || !(t.contains(u'.') || t.contains(u'e', Qt::CaseInsensitive)))
            return std::nullopt;
        written = stored.toString();
    } else {
        return std::nullopt;
    }
    return QStringLiteral("帐套已启用，但%1 为实数“%2”，程序只写入整数").arg(field, written);
}

// Why the status record refused a number field: a foreign blank, a real number, else its range.
QString numberFault(const QVariant& stored, const QString& field, const QString& range) {
    if (auto blank = foreignBlank(stored, field))
        return *blank;
    if (auto real = realNumber(stored, field))
        return *real;
    return QStringLiteral("帐套已启用，但%1 为 %2，不在 %3 之间").arg(field, shown(stored), range);
}

QString text(const QVariantMap& row, const char* column) { return row.value(QLatin1String(column)).toString(); }
qint64 number(const QVariantMap& row, const char* column) { return row.value(QLatin1String(column)).toLongLong(); }
QString amount(const QVariantMap& row, const char* column) {
    return FormatAmount(Money::fromRaw(number(row, column)));
}

// What the program stores for a voucher's maker, auditor or poster: a name as the user records keep
// it (trimmed, so no blank of any kind around it), or a single blank for none. SQL's trim() and
// QString::trimmed() then read it alike; the maker, written since the first version, may be Null.
bool isStoredName(const QVariant& stored, bool mayBeNull) {
    if (!stored.isValid())
        return mayBeNull;
    const QString name = stored.toString();
    return name == u" " || (!name.isEmpty() && name == name.trimmed());
}

// Whether a maker, auditor or poster may have a blank around it that the program's trimming would
// remove: every character QString::trimmed() takes for a blank, as SQL's char() list.
QString mayHaveBlanks(const char* column) {
    static const QString blanks = [] {
        QStringList codes;
        for (char32_t c = 0; c <= 0xffff; ++c)
            if (QChar(c).isSpace())
                codes << QString::number(c);
        return QStringLiteral("char(%1)").arg(codes.join(u','));
    }();
    return QStringLiteral("(%1 IS NOT ' ' AND (%1 IS NULL OR %1 = '' OR %1 <> trim(%1, %2)))").arg(QLatin1String(column), blanks);
}

// The status fields as the typed record reads them (AccountSetOf: digits with ASCII blanks around),
// for an enabled set, whose record row has passed StatusFault by the time the rules run.
const QString kBooks = QStringLiteral(
    "books AS (SELECT CAST(trim(Year, %1) AS INTEGER) AS year, CAST(trim(Month, %1) AS INTEGER) AS open_period, "
    "CAST(trim(StartMonth, %1) AS INTEGER) AS first_period FROM Status WHERE IniInfo = 1)")
                           .arg(QStringLiteral("' ' || char(9, 10, 11, 12, 13)"));
// A voucher's year and period: those of its stored date (checked before the rules that use them).
const QString kVoucherPeriods = QStringLiteral(
    "v AS (SELECT pz_id AS id, pz_date AS date, trim(pz_jz) <> '' AS posted, "
    "CAST(substr(pz_date, 1, 4) AS INTEGER) AS year, CAST(substr(pz_date, 6, 2) AS INTEGER) AS period FROM jzpz)");

}  // namespace

std::vector<engine::ValueRule> ValueRules() {
    const QString longRange = QStringLiteral("1 至 %1").arg(kLongMax);
    return {
        // --- users: somebody can log in, numbers and counter in range, hashes the program verifies ---
        {QStringLiteral("SELECT 1 AS none WHERE NOT EXISTS (SELECT 1 FROM User)"),
         [](const QVariantMap&) { return QStringLiteral("数据表 User 没有用户，没有人能登录"); }},
        // Every user at once, so that the program's own reading decides who can log in.
        {QStringLiteral("SELECT json_group_array(json_array(PersonName, PersonLevel)) AS people FROM User"),
         [](const QVariantMap& row) {
             bool administratorRole = false;
             for (const QJsonValue person : QJsonDocument::fromJson(text(row, "people").toUtf8()).array()) {
                 const QString name = person[0].toString(), level = person[1].toString();
                 if (IsLoginAdministrator(name, level))
                     return QString();
                 administratorRole = administratorRole || ProperCase(level) == kAdministratorRole;
             }
             return QStringLiteral("数据表 User 没有能登录的系统管理人员：%1")
                 .arg(administratorRole ? QStringLiteral("角色为“%1”的用户，姓名都是空白").arg(kAdministratorRole)
                                        : QStringLiteral("没有哪个用户的角色是“%1”").arg(kAdministratorRole));
         }},
        {QStringLiteral("SELECT PersonID AS id FROM User WHERE PersonID NOT BETWEEN 1 AND %1").arg(kLongMax),
         [longRange](const QVariantMap& row) {
             return QStringLiteral("用户编号 %1 超出长整数的范围（%2）").arg(number(row, "id")).arg(longRange);
         }},
        {QStringLiteral("SELECT name, seq, (SELECT count(*) FROM sqlite_sequence t WHERE t.name = s.name) AS copies "
                        "FROM sqlite_sequence s"),
         [](const QVariantMap& row) {
             if (text(row, "name") != u"User")
                 return QStringLiteral("数据表 sqlite_sequence 有程序不写的记录“%1”").arg(text(row, "name"));
             if (number(row, "copies") > 1)
                 return QStringLiteral("数据表 sqlite_sequence 有多条 User 的记录");
             const QVariant seq = row.value(QStringLiteral("seq"));
             if (seq.typeId() != QMetaType::LongLong || seq.toLongLong() < 0 || seq.toLongLong() > kLongMax)
                 return QStringLiteral("用户编号的计数 %1 超出长整数的范围（0 至 %2）").arg(seq.toString(), QString::number(kLongMax));
             return QString();
         }},
        {QStringLiteral("SELECT PersonName AS name, PassWord AS stored FROM User ORDER BY PersonID"),
         [](const QVariantMap& row) {
             const QString fault = engine::secretHashFault(text(row, "stored"));
             return fault.isEmpty() ? fault : QStringLiteral("用户 %1 的口令不能核对：%2").arg(text(row, "name"), fault);
         }},
        // --- the chart: the chart's own code and name rules, parents present, km_mx true ---
        {QStringLiteral("SELECT km_id AS code, km_name AS name FROM kmmx"),
         [](const QVariantMap& row) {
             const QString code = text(row, "code");
             if (!IsValidCodeLength(int(code.size())))
                 return QStringLiteral("科目代码“%1”有 %2 个字符，只能是 3、5、7、9、11 或 13 个").arg(code, QString::number(code.size()));
             if (!IsValidAccountCode(code))
                 return QStringLiteral("科目代码“%1”不是程序写入的代码：只能由数字组成，第一位是 1 至 5").arg(code);
             if (!IsValidAccountName(text(row, "name")))
                 return QStringLiteral("科目 %1 的名称“%2”以数字开头").arg(code, text(row, "name"));
             return QString();
         }},
        {QStringLiteral("SELECT k.km_id AS code, substr(k.km_id, 1, length(k.km_id) - 2) AS parent FROM kmmx k "
                        "WHERE length(k.km_id) > 3 "
                        "AND NOT EXISTS (SELECT 1 FROM kmmx p WHERE p.km_id = substr(k.km_id, 1, length(k.km_id) - 2))"),
         [](const QVariantMap& row) {
             return QStringLiteral("科目 %1 的上级科目 %2 不在科目表中").arg(text(row, "code"), text(row, "parent"));
         }},
        {QStringLiteral("SELECT km_id AS code, km_mx AS detail FROM kmmx WHERE (km_mx = 1) = (km_id IN "
                        "(SELECT substr(km_id, 1, length(km_id) - 2) FROM kmmx WHERE length(km_id) > 3))"),
         [](const QVariantMap& row) {
             return number(row, "detail") == 1
                        ? QStringLiteral("科目 %1 有下级科目，却标为明细科目").arg(text(row, "code"))
                        : QStringLiteral("科目 %1 没有下级科目，却标为汇总科目").arg(text(row, "code"));
         }},
        // --- vouchers: only in an enabled set; numbers from 1 without a gap, within the long-integer range ---
        {QStringLiteral("SELECT (SELECT count(*) FROM jzpz) AS vouchers, (SELECT count(*) FROM pzmx) AS lines FROM Status "
                        "WHERE IniInfo IS NOT 1 AND (EXISTS (SELECT 1 FROM jzpz) OR EXISTS (SELECT 1 FROM pzmx))"),
         [](const QVariantMap& row) {
             return QStringLiteral("帐套尚未启用，却有 %1 张凭证、%2 条分录（系统初始化会清除它们）")
                 .arg(number(row, "vouchers"))
                 .arg(number(row, "lines"));
         }},
        {QStringLiteral("SELECT pz_id AS id FROM jzpz WHERE pz_id NOT BETWEEN 1 AND %1").arg(kLongMax),
         [longRange](const QVariantMap& row) {
             return QStringLiteral("凭证编号 %1 超出长整数的范围（%2）").arg(number(row, "id")).arg(longRange);
         }},
        {QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM jzpz WHERE pz_id = 1) THEN 1 ELSE "
                        "(SELECT a.pz_id + 1 FROM jzpz a WHERE NOT EXISTS (SELECT 1 FROM jzpz b WHERE b.pz_id = a.pz_id + 1) "
                        "ORDER BY a.pz_id LIMIT 1) END AS missing, (SELECT max(pz_id) FROM jzpz) AS last "
                        "WHERE (SELECT count(*) FROM jzpz) <> (SELECT max(pz_id) FROM jzpz)"),
         [](const QVariantMap& row) {
             return QStringLiteral("凭证编号不连续：有第 %1 号凭证，却没有第 %2 号").arg(number(row, "last")).arg(number(row, "missing"));
         }},
        {QStringLiteral("SELECT pz_id AS id, pz_date AS date FROM jzpz "
                        "WHERE typeof(pz_date) <> 'text' OR pz_date IS NOT date(pz_date, '+0 days')"),
         [](const QVariantMap& row) {
             if (!row.value(QStringLiteral("date")).isValid())
                 return QStringLiteral("凭证 %1 没有日期").arg(number(row, "id"));
             return QStringLiteral("凭证 %1 的日期“%2”不是程序写入的日期（年-月-日，如 2024-01-05）")
                 .arg(QString::number(number(row, "id")), text(row, "date"));
         }},
        {QStringLiteral("SELECT pz_id AS id, pz_zd AS maker, pz_sh AS auditor, pz_jz AS poster FROM jzpz WHERE %1 OR %2 OR %3")
             .arg(mayHaveBlanks("pz_zd"), mayHaveBlanks("pz_sh"), mayHaveBlanks("pz_jz")),
         [](const QVariantMap& row) {
             const struct {
                 const char* column;
                 const char* role;
                 bool mayBeNull;
             } people[] = {{"maker", "制单人", true}, {"auditor", "审核人", false}, {"poster", "记帐人", false}};
             for (const auto& p : people)
                 if (!isStoredName(row.value(QLatin1String(p.column)), p.mayBeNull))
                     return QStringLiteral("凭证 %1 的%2%3不是程序写入的值：姓名前后不能有空白字符，没有%2时是一个空格")
                         .arg(QString::number(number(row, "id")), QString::fromUtf8(p.role), shown(row.value(QLatin1String(p.column))));
             return QString();
         }},
        // Vouchers are dated in the open period of the set's year; closing leaves none unposted
        // behind it, and only the open period is posted.
        {QStringLiteral("WITH %1, %2 SELECT v.id, v.date, v.posted, v.year, v.period, books.year AS books_year, "
                        "books.open_period, books.first_period FROM books, v "
                        "WHERE v.year <> books.year OR v.period < books.first_period "
                        "OR (v.posted AND v.period > books.open_period) OR (NOT v.posted AND v.period < books.open_period) "
                        "ORDER BY v.id")
             .arg(kBooks, kVoucherPeriods),
         [](const QVariantMap& row) {
             const qint64 id = number(row, "id"), period = number(row, "period");
             if (number(row, "year") != number(row, "books_year"))
                 return QStringLiteral("凭证 %1 的日期 %2 不在会计年度 %3 内").arg(QString::number(id), text(row, "date"), QString::number(number(row, "books_year")));
             if (period < number(row, "first_period"))
                 return QStringLiteral("凭证 %1 的日期 %2 早于启用期间 %3").arg(id).arg(text(row, "date")).arg(number(row, "first_period"));
             if (number(row, "posted") != 0)
                 return QStringLiteral("凭证 %1 已记帐，却属于当前期间 %2 之后的第 %3 期").arg(id).arg(number(row, "open_period")).arg(period);
             return QStringLiteral("凭证 %1 属于已结帐的第 %2 期，却没有记帐").arg(id).arg(period);
         }},
        {QStringLiteral("SELECT pz_id AS id FROM jzpz WHERE trim(pz_jz) <> '' AND trim(pz_sh) = ''"),
         [](const QVariantMap& row) { return QStringLiteral("凭证 %1 已记帐，却没有审核").arg(number(row, "id")); }},
        {QStringLiteral("SELECT pz_id AS id, pz_fjzs AS attachments FROM jzpz "
                        "WHERE pz_fjzs NOT BETWEEN 0 AND 100 OR pz_fjzs <> round(pz_fjzs)"),
         [](const QVariantMap& row) {
             return QStringLiteral("凭证 %1 的附件张数 %2 不是 0 至 100 的整数").arg(QString::number(number(row, "id")), text(row, "attachments"));
         }},
        // --- voucher lines: under a stored voucher, on a detail account of the chart, one side, balanced ---
        {QStringLiteral("SELECT pz_id AS id FROM pzmx WHERE pz_id NOT IN (SELECT pz_id FROM jzpz)"),
         [](const QVariantMap& row) {
             return QStringLiteral("有凭证 %1 的分录，却没有凭证 %1").arg(number(row, "id"));
         }},
        {QStringLiteral("SELECT pz_id AS id FROM jzpz j WHERE NOT EXISTS (SELECT 1 FROM pzmx l WHERE l.pz_id = j.pz_id)"),
         [](const QVariantMap& row) { return QStringLiteral("凭证 %1 没有分录").arg(number(row, "id")); }},
        {QStringLiteral("SELECT pz_id AS id, km_id AS code FROM pzmx WHERE km_id NOT IN (SELECT km_id FROM kmmx)"),
         [](const QVariantMap& row) {
             return QStringLiteral("凭证 %1 的分录科目“%2”不在科目表中").arg(QString::number(number(row, "id")), text(row, "code"));
         }},
        // Posting carries a line into its account and the parents; one on a summary account would
        // give that account turnover no detail account has.
        {QStringLiteral("SELECT pz_id AS id, km_id AS code FROM pzmx WHERE km_id IN (SELECT km_id FROM kmmx WHERE km_mx = 0) "
                        "ORDER BY pz_id"),
         [](const QVariantMap& row) {
             return QStringLiteral("凭证 %1 的分录科目 %2 是汇总科目，分录只能记在明细科目上").arg(QString::number(number(row, "id")), text(row, "code"));
         }},
        {QStringLiteral("SELECT pz_id AS id, jf_je <> 0 AS debit FROM pzmx WHERE (jf_je <> 0) = (df_je <> 0)"),
         [](const QVariantMap& row) {
             return number(row, "debit") ? QStringLiteral("凭证 %1 有一条分录借方和贷方都有金额").arg(number(row, "id"))
                                          : QStringLiteral("凭证 %1 有一条分录借方和贷方都没有金额").arg(number(row, "id"));
         }},
        {QStringLiteral("SELECT pz_id AS id, exact_sum(jf_je) AS debit, exact_sum(df_je) AS credit FROM pzmx GROUP BY pz_id "
                        "HAVING exact_sum(jf_je) IS NULL OR exact_sum(df_je) IS NULL OR exact_sum(jf_je) <> exact_sum(df_je)"),
         [](const QVariantMap& row) {
             if (!row.value(QStringLiteral("debit")).isValid() || !row.value(QStringLiteral("credit")).isValid())
                 return QStringLiteral("凭证 %1 的金额合计超出金额范围").arg(number(row, "id"));
             return QStringLiteral("凭证 %1 借贷不平衡：借方合计 %2，贷方合计 %3")
                 .arg(QString::number(number(row, "id")), amount(row, "debit"), amount(row, "credit"));
         }},
    };
}

QString Schema() { return QString::fromUtf8(kLedgerSchemaSql); }

QString StatusFault(const QVariant& year, const QVariant& month, const QVariant& startMonth, const QVariant& iniInfo) {
    const bool flag = iniInfo.typeId() == QMetaType::LongLong;
    if (iniInfo.isValid() && !(flag && (iniInfo.toLongLong() == 0 || iniInfo.toLongLong() == 1)))
        return QStringLiteral("帐套状态的启用标志 IniInfo 为 %1，只能是 0 或 1").arg(shown(iniInfo));
    // The ranges are the typed record's own, so that the file check and the login never disagree.
    const AccountSetRead read = recordOf(year, month, startMonth, iniInfo);
    switch (read.fault) {
    case AccountSetFault::None:
    case AccountSetFault::NoStatusRow:
    case AccountSetFault::SeveralStatusRows: return QString();  // the shape check counts the rows
    case AccountSetFault::BadYear:
        return numberFault(year, QStringLiteral("会计年度 Year"), QStringLiteral("%1 至 %2").arg(kFirstYear).arg(kLastYear));
    case AccountSetFault::BadPeriod:
        return numberFault(month, QStringLiteral("当前期间 Month"), QStringLiteral("1 至 12"));
    case AccountSetFault::BadFirstPeriod:
        return numberFault(startMonth, QStringLiteral("启用期间 StartMonth"), QStringLiteral("1 至 12"));
    case AccountSetFault::PeriodBeforeFirst:
        return QStringLiteral("帐套已启用，但当前期间 %1 早于启用期间 %2").arg(read.set.period).arg(read.set.firstPeriod);
    }
    return QString();
}

AccountSetRead StatusRecordOf(const QVariantMap& row) {
    return recordOf(row.value(QStringLiteral("Year")), row.value(QStringLiteral("Month")),
                    row.value(QStringLiteral("StartMonth")), row.value(QStringLiteral("IniInfo")));
}

namespace {

engine::LedgerShape& shape() {
    static engine::LedgerShape shape{
        Schema(), QStringLiteral("Status"),
        [](const QVariantMap& row) {
            return StatusFault(row.value(QStringLiteral("Year")), row.value(QStringLiteral("Month")),
                               row.value(QStringLiteral("StartMonth")), row.value(QStringLiteral("IniInfo")));
        },
        ValueRules(),
        {{{}, {}, [](const std::vector<std::vector<QVariantMap>>&) {
              return QStringLiteral("程序没有装入核对科目余额的规则，不能判断帐套中的余额");
          }}}};
    return shape;
}

}  // namespace

const engine::LedgerShape& Shape() { return shape(); }

void SetFiguresRule(engine::DerivedRule rule) { shape().derivedRules = {std::move(rule)}; }

engine::FileCheck CheckShape(engine::Database db) { return engine::checkLedgerShape(db, Shape()); }

QString UnusableText(const QString& path, const QString& fault) {
    return QStringLiteral("帐套文件 %1 不能使用：%2").arg(path, fault);
}

}  // namespace LedgerFile
