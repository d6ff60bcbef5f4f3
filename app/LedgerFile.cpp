#include "app/LedgerFile.h"

#include "LedgerSchema.h"
#include "app/AccountSet.h"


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

}  // namespace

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
        Schema(), QStringLiteral("Status"), [](const QVariantMap& row) {
            return StatusFault(row.value(QStringLiteral("Year")), row.value(QStringLiteral("Month")),
                               row.value(QStringLiteral("StartMonth")), row.value(QStringLiteral("IniInfo")));
        }};
    return shape;
}

engine::FileCheck CheckShape(engine::Database db) { return engine::checkLedgerShape(db, Shape()); }

QString UnusableText(const QString& path, const QString& fault) {
    return QStringLiteral("帐套文件 %1 不能使用：%2").arg(path, fault);
}

}  // namespace LedgerFile
