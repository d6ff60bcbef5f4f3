#include "platform/forms/EventLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

struct LogFileGuard {
    ~LogFileGuard() { forms::setEventLogFile(QString()); }
};

}  // namespace

TEST(EventLog, FileGetsEntriesSeparatedByABlankLineWithMultiLineEntriesWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("events.log");
    LogFileGuard guard;
    forms::setEventLogFile(path);
    EXPECT_EQ(forms::eventLogFile(), path);

    forms::writeEventLog("User : 张三 has logged in", forms::EventType::Information);
    forms::writeEventLog("Application Error\n错误号: -2147220992\n描述: 无法打开\n",
                         forms::EventType::Error);
    EXPECT_EQ(readAll(path), QString("User : 张三 has logged in\n"
                                     "\n"
                                     "Application Error\n错误号: -2147220992\n描述: 无法打开\n"));
}

TEST(EventLog, HandlerReceivesTheEntryAndItsType) {
    QList<QPair<QString, forms::EventType>> seen;
    auto previous = forms::setEventLogHandler(
        [&](const QString& entry, forms::EventType type) { seen.append({entry, type}); });
    forms::writeEventLog("Quorvex2000 Application Started", forms::EventType::Information);
    forms::writeEventLog("Application Error", forms::EventType::Error);
    forms::setEventLogHandler(previous);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].first, "Quorvex2000 Application Started");
    EXPECT_EQ(seen[0].second, forms::EventType::Information);
    EXPECT_EQ(seen[1].second, forms::EventType::Error);
}
