#include "app/LedgerFile.h"

#include "LedgerSchema.h"
#include "app/AccountSet.h"
#include "app/modFunction.h"
#include "platform/engine/Engine.h"


namespace LedgerFile {

namespace {

// A field as the status record reads it; a number stored in a text field counts as its digits,
// anything else (a fraction, binary data) as no value at all.
QString textOf(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::LongLong)
        return QString();
    return stored.toString();
}

QString shown(const QVariant& stored) {
    return stored.isValid() ? QStringLiteral("“%1”").arg(stored.toString()) : QStringLiteral("空值");
}

QString text(const QVariantList& row, int i) { return row.value(i).toString(); }
qint64 number(const QVariantList& row, int i) { return row.value(i).toLongLong(); }
QString amount(const QVariantList& row, int i) { return FormatAmount(Money::fromRaw(number(row, i))); }

// A voucher's period: the month of its stored date (checked before the rules that use it).
const QString kMonthOfDate = QStringLiteral("CAST(substr(j.pz_date, 6, 2) AS INTEGER)");

}  // namespace

std::vector<engine::ValueRule> ValueRules() {
    const QString longRange = QStringLiteral("1 至 %1").arg(kLongMax);
    return {
        // --- users ---
        {QStringLiteral("SELECT PersonID FROM User WHERE PersonID NOT BETWEEN 1 AND %1").arg(kLongMax),
         [longRange](const QVariantList& row) {
             return QStringLiteral("用户编号 %1 超出长整数的范围（%2）").arg(number(row, 0)).arg(longRange);
         }},
        {QStringLiteral("SELECT name, seq, (SELECT count(*) FROM sqlite_sequence t WHERE t.name = s.name) "
                        "FROM sqlite_sequence s"),
         [](const QVariantList& row) {
             if (text(row, 0) != u"User")
                 return QStringLiteral("数据表 sqlite_sequence 有程序不写的记录“%1”").arg(text(row, 0));
             if (number(row, 2) > 1)
                 return QStringLiteral("数据表 sqlite_sequence 有多条 User 的记录");
             if (row.value(1).typeId() != QMetaType::LongLong || number(row, 1) < 0 || number(row, 1) > kLongMax)
                 return QStringLiteral("用户编号的计数 %1 超出长整数的范围（0 至 %2）").arg(text(row, 1)).arg(kLongMax);
             return QString();
         }},
        {QStringLiteral("SELECT PersonName, PassWord FROM User ORDER BY PersonID"),
         [](const QVariantList& row) {
             const QString stored = text(row, 1);
             if (!engine::isHashedSecret(stored))
                 return QString();
             const QString fault = engine::secretHashFault(stored);
             return fault.isEmpty() ? fault : QStringLiteral("用户 %1 的口令不能核对：%2").arg(text(row, 0), fault);
         }},
        // --- the chart ---
        {QStringLiteral("SELECT km_id, km_name FROM kmmx"),
         [](const QVariantList& row) {
             const QString code = text(row, 0);
             if (!IsValidCodeLength(int(code.size())))
                 return QStringLiteral("科目代码“%1”有 %2 个字符，只能是 3、5、7、9、11 或 13 个").arg(code).arg(code.size());
             if (!IsValidAccountName(text(row, 1)))
                 return QStringLiteral("科目 %1 的名称“%2”以数字开头").arg(code, text(row, 1));
             return QString();
         }},
        {QStringLiteral("SELECT k.km_id, substr(k.km_id, 1, length(k.km_id) - 2) FROM kmmx k WHERE length(k.km_id) > 3 "
                        "AND NOT EXISTS (SELECT 1 FROM kmmx p WHERE p.km_id = substr(k.km_id, 1, length(k.km_id) - 2))"),
         [](const QVariantList& row) {
             return QStringLiteral("科目 %1 的上级科目 %2 不在科目表中").arg(text(row, 0), text(row, 1));
         }},
        {QStringLiteral("SELECT km_id, km_mx FROM kmmx WHERE (km_mx = 1) = (km_id IN "
                        "(SELECT substr(km_id, 1, length(km_id) - 2) FROM kmmx WHERE length(km_id) > 3))"),
         [](const QVariantList& row) {
             return number(row, 1) == 1 ? QStringLiteral("科目 %1 有下级科目，却标为明细科目").arg(text(row, 0))
                                        : QStringLiteral("科目 %1 没有下级科目，却标为汇总科目").arg(text(row, 0));
         }},
        // --- vouchers: numbers run from 1 without a gap, within the long-integer range ---
        {QStringLiteral("SELECT pz_id FROM jzpz WHERE pz_id NOT BETWEEN 1 AND %1").arg(kLongMax),
         [longRange](const QVariantList& row) {
             return QStringLiteral("凭证编号 %1 超出长整数的范围（%2）").arg(number(row, 0)).arg(longRange);
         }},
        {QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM jzpz WHERE pz_id = 1) THEN 1 ELSE "
                        "(SELECT a.pz_id + 1 FROM jzpz a WHERE NOT EXISTS (SELECT 1 FROM jzpz b WHERE b.pz_id = a.pz_id + 1) "
                        "ORDER BY a.pz_id LIMIT 1) END, (SELECT max(pz_id) FROM jzpz) "
                        "WHERE (SELECT count(*) FROM jzpz) <> (SELECT max(pz_id) FROM jzpz)"),
         [](const QVariantList& row) {
             return QStringLiteral("凭证编号不连续：有第 %1 号凭证，却没有第 %2 号").arg(number(row, 1)).arg(number(row, 0));
         }},
        {QStringLiteral("SELECT pz_id, pz_date FROM jzpz WHERE typeof(pz_date) <> 'text' OR pz_date IS NOT date(pz_date, '+0 days')"),
         [](const QVariantList& row) {
             if (!row.value(1).isValid())
                 return QStringLiteral("凭证 %1 没有日期").arg(number(row, 0));
             return QStringLiteral("凭证 %1 的日期“%2”不是程序写入的日期（年-月-日，如 2024-01-05）")
                 .arg(number(row, 0))
                 .arg(text(row, 1));
         }},
        // Vouchers are dated in the open period of the set's year; closing leaves none unposted
        // behind it, and only the open period is posted.
        {QStringLiteral("SELECT j.pz_id, j.pz_date, trim(j.pz_jz) <> '', CAST(substr(j.pz_date, 1, 4) AS INTEGER), %1, "
                        "CAST(trim(s.Year) AS INTEGER), CAST(trim(s.Month) AS INTEGER), CAST(trim(s.StartMonth) AS INTEGER) "
                        "FROM Status s, jzpz j WHERE s.IniInfo = 1 AND ("
                        "CAST(substr(j.pz_date, 1, 4) AS INTEGER) <> CAST(trim(s.Year) AS INTEGER) OR "
                        "%1 < CAST(trim(s.StartMonth) AS INTEGER) OR "
                        "(trim(j.pz_jz) <> '' AND %1 > CAST(trim(s.Month) AS INTEGER)) OR "
                        "(trim(j.pz_jz) = '' AND %1 < CAST(trim(s.Month) AS INTEGER))) ORDER BY j.pz_id")
             .arg(kMonthOfDate),
         [](const QVariantList& row) {
             const qint64 id = number(row, 0), year = number(row, 3), month = number(row, 4);
             const bool posted = number(row, 2) != 0;
             if (year != number(row, 5))
                 return QStringLiteral("凭证 %1 的日期 %2 不在会计年度 %3 内").arg(id).arg(text(row, 1)).arg(number(row, 5));
             if (month < number(row, 7))
                 return QStringLiteral("凭证 %1 的日期 %2 早于启用期间 %3").arg(id).arg(text(row, 1)).arg(number(row, 7));
             if (posted)
                 return QStringLiteral("凭证 %1 已记帐，却属于当前期间 %2 之后的第 %3 期").arg(id).arg(number(row, 6)).arg(month);
             return QStringLiteral("凭证 %1 属于已结帐的第 %2 期，却没有记帐").arg(id).arg(month);
         }},
        {QStringLiteral("SELECT pz_id FROM jzpz WHERE trim(pz_jz) <> '' AND trim(pz_sh) = ''"),
         [](const QVariantList& row) { return QStringLiteral("凭证 %1 已记帐，却没有审核").arg(number(row, 0)); }},
        {QStringLiteral("SELECT pz_id, pz_fjzs FROM jzpz WHERE pz_fjzs NOT BETWEEN 0 AND 100 OR pz_fjzs <> round(pz_fjzs)"),
         [](const QVariantList& row) {
             return QStringLiteral("凭证 %1 的附件张数 %2 不是 0 至 100 的整数").arg(number(row, 0)).arg(text(row, 1));
         }},
        // --- voucher lines: under a stored voucher, on an account of the chart, one side, balanced ---
        {QStringLiteral("SELECT pz_id FROM pzmx WHERE pz_id NOT IN (SELECT pz_id FROM jzpz)"),
         [](const QVariantList& row) {
             return QStringLiteral("有凭证 %1 的分录，却没有凭证 %1").arg(number(row, 0));
         }},
        {QStringLiteral("SELECT pz_id FROM jzpz j WHERE NOT EXISTS (SELECT 1 FROM pzmx l WHERE l.pz_id = j.pz_id)"),
         [](const QVariantList& row) { return QStringLiteral("凭证 %1 没有分录").arg(number(row, 0)); }},
        {QStringLiteral("SELECT pz_id, km_id FROM pzmx WHERE km_id NOT IN (SELECT km_id FROM kmmx)"),
         [](const QVariantList& row) {
             return QStringLiteral("凭证 %1 的分录科目“%2”不在科目表中").arg(number(row, 0)).arg(text(row, 1));
         }},
        {QStringLiteral("SELECT pz_id, jf_je <> 0 FROM pzmx WHERE (jf_je <> 0) = (df_je <> 0)"),
         [](const QVariantList& row) {
             return number(row, 1) ? QStringLiteral("凭证 %1 有一条分录借方和贷方都有金额").arg(number(row, 0))
                                   : QStringLiteral("凭证 %1 有一条分录借方和贷方都没有金额").arg(number(row, 0));
         }},
        {QStringLiteral("SELECT pz_id, exact_sum(jf_je), exact_sum(df_je) FROM pzmx GROUP BY pz_id "
                        "HAVING exact_sum(jf_je) IS NULL OR exact_sum(df_je) IS NULL OR exact_sum(jf_je) <> exact_sum(df_je)"),
         [](const QVariantList& row) {
             if (!row.value(1).isValid() || !row.value(2).isValid())
                 return QStringLiteral("凭证 %1 的金额合计超出金额范围").arg(number(row, 0));
             return QStringLiteral("凭证 %1 借贷不平衡：借方合计 %2，贷方合计 %3")
                 .arg(number(row, 0))
                 .arg(amount(row, 1), amount(row, 2));
         }},
    };
}

QString Schema() { return QString::fromUtf8(kLedgerSchemaSql); }

QString StatusFault(const QVariant& year, const QVariant& month, const QVariant& startMonth, const QVariant& iniInfo) {
    const bool flag = iniInfo.typeId() == QMetaType::LongLong;
    if (iniInfo.isValid() && !(flag && (iniInfo.toLongLong() == 0 || iniInfo.toLongLong() == 1)))
        return QStringLiteral("帐套状态的启用标志 IniInfo 为 %1，只能是 0 或 1").arg(shown(iniInfo));
    // The ranges are the typed record's own, so that the file check and the login never disagree.
    const AccountSetRead read =
        AccountSetOf(textOf(year), textOf(month), textOf(startMonth), flag && iniInfo.toLongLong() == 1, QString());
    switch (read.fault) {
    case AccountSetFault::None:
    case AccountSetFault::NoStatusRow:
    case AccountSetFault::SeveralStatusRows: return QString();  // the shape check counts the rows
    case AccountSetFault::BadYear:
        return QStringLiteral("帐套已启用，但会计年度 Year 为 %1，不是四位数的年份").arg(shown(year));
    case AccountSetFault::BadPeriod:
        return QStringLiteral("帐套已启用，但当前期间 Month 为 %1，不在 1 至 12 之间").arg(shown(month));
    case AccountSetFault::BadFirstPeriod:
        return QStringLiteral("帐套已启用，但启用期间 StartMonth 为 %1，不在 1 至 12 之间").arg(shown(startMonth));
    case AccountSetFault::PeriodBeforeFirst:
        return QStringLiteral("帐套已启用，但当前期间 %1 早于启用期间 %2").arg(read.set.period).arg(read.set.firstPeriod);
    }
    return QString();
}

const engine::LedgerShape& Shape() {
    static const engine::LedgerShape shape{
        Schema(), QStringLiteral("Status"),
        [](const QVariantMap& row) {
            return StatusFault(row.value(QStringLiteral("Year")), row.value(QStringLiteral("Month")),
                               row.value(QStringLiteral("StartMonth")), row.value(QStringLiteral("IniInfo")));
        },
        ValueRules()};
    return shape;
}

engine::FileCheck CheckShape(engine::Database db) { return engine::checkLedgerShape(db, Shape()); }

QString UnusableText(const QString& path, const QString& fault) {
    return QStringLiteral("帐套文件 %1 不能使用：%2").arg(path, fault);
}

}  // namespace LedgerFile
