/*
 * Checks how log entries are escaped to one line and where they are delivered. The first test
 * compares the escaped text directly and then again as read back from a log file; the second
 * catches entries in a handler. The file path and the handler are shared by the whole process, so
 * each test puts its own setting back before it ends.
 */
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

// Clears the log path when the scope ends, even if an assertion leaves the test early.
struct LogFileGuard {
    ~LogFileGuard() { forms::setEventLogFile(QString()); }
};

}  // namespace

TEST(EventLog, EveryEntryIsOneLineWithItsControlCharactersEscaped) {
    // QStringLiteral keeps the full length, so the entry with an embedded NUL is not cut short at
    // it.
    const struct {
        QString entry, line;
    } cases[] = {
        {QStringLiteral("User : 张三 has logged in"), QStringLiteral("User : 张三 has logged in")},
        {QStringLiteral("User : a\nApplication Error has logged in"), QStringLiteral("User : a\\nApplication Error has logged in")},
        {QStringLiteral("Application Error\r\n  错误: [13]"), QStringLiteral("Application Error\\r\\n  错误: [13]")},
        {QStringLiteral("a\tb\0c\x1b[2J\x7f\x85"), QStringLiteral("a\\tb\\x00c\\x1B[2J\\x7F\\x85")},
        {QStringLiteral("x\u2028y\u2029z"), QStringLiteral("x\\u2028y\\u2029z")},
        // A backslash typed as such can never pass for an escape.
        {QStringLiteral("C:\\n"), QStringLiteral("C:\\\\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forms::eventLogLine(c.entry), c.line) << c.line.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("events.log");
    // Declared after dir and so destroyed before it: logging is off the file by the time the
    // folder is deleted.
    LogFileGuard guard;
    forms::setEventLogFile(path);
    EXPECT_EQ(forms::eventLogFile(), path);
    for (const auto& c : cases)
        forms::writeEventLog(c.entry, forms::EventType::Information);
    QStringList lines;
    for (const auto& c : cases)
        lines << c.line;
    EXPECT_EQ(readAll(path), lines.join(u'\n') + u'\n');
}

TEST(EventLog, HandlerReceivesTheEntryAndItsType) {
    QList<QPair<QString, forms::EventType>> seen;
    auto previous = forms::setEventLogHandler(
        [&](const QString& entry, forms::EventType type) { seen.append({entry, type}); });
    forms::writeEventLog("Quorvex2000 Application Started", forms::EventType::Information);
    forms::writeEventLog("Application Error", forms::EventType::Error);
    // The handler refers to the local list, so it must be replaced before seen goes away.
    forms::setEventLogHandler(previous);
    // Stops here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].first, "Quorvex2000 Application Started");
    EXPECT_EQ(seen[0].second, forms::EventType::Information);
    EXPECT_EQ(seen[1].second, forms::EventType::Error);
}
