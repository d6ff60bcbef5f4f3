#include "app/LedgerFile.h"

#include "LedgerSchema.h"

#include <QRegularExpression>

namespace LedgerFile {

namespace {

// The text of a field that holds digits only (blanks around them aside); empty otherwise.
QString digitsOf(const QVariant& stored, int most) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::LongLong)
        return QString();
    const QString text = stored.toString().trimmed();
    return text.size() <= most && digits.match(text).hasMatch() ? text : QString();
}

// The period a field holds, or 0 when it holds none.
int periodOf(const QVariant& stored) { return digitsOf(stored, 2).toInt(); }

QString shown(const QVariant& stored) {
    return stored.isValid() ? QStringLiteral("“%1”").arg(stored.toString()) : QStringLiteral("空值");
}

}  // namespace

QString Schema() { return QString::fromUtf8(kLedgerSchemaSql); }

QString StatusFault(const QVariant& year, const QVariant& month, const QVariant& startMonth, const QVariant& iniInfo) {
    const bool flag = iniInfo.typeId() == QMetaType::LongLong;
    if (iniInfo.isValid() && !(flag && (iniInfo.toLongLong() == 0 || iniInfo.toLongLong() == 1)))
        return QStringLiteral("帐套状态的启用标志 IniInfo 为 %1，只能是 0 或 1").arg(shown(iniInfo));
    if (!flag || iniInfo.toLongLong() == 0)
        return QString();

    if (digitsOf(year, 4).size() != 4)
        return QStringLiteral("帐套已启用，但会计年度 Year 为 %1，不是四位数的年份").arg(shown(year));
    const int current = periodOf(month);
    if (current < 1 || current > 12)
        return QStringLiteral("帐套已启用，但当前期间 Month 为 %1，不在 1 至 12 之间").arg(shown(month));
    const int first = periodOf(startMonth);
    if (first < 1 || first > 12)
        return QStringLiteral("帐套已启用，但启用期间 StartMonth 为 %1，不在 1 至 12 之间").arg(shown(startMonth));
    if (current < first)
        return QStringLiteral("帐套已启用，但当前期间 %1 早于启用期间 %2").arg(current).arg(first);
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
