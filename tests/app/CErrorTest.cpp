/*
 * Checks what CError::ErrorLog hands to the application's event log for plain notes and for
 * errors. One test sends the entries to a temporary file and reads it back; another catches them
 * through a replaced handler, where the text is seen before it is laid out as file lines. Both
 * change program-wide logging settings, so each puts the former setting back. NumberText, which
 * gives the number as it is shown in the entry, is tested by itself.
 */
#include "app/CError.h"
#include "platform/engine/NumberedError.h"
#include "platform/forms/EventLog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QString now() { return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); }

// The handler installed here holds the address of this object, so the destructor must put the
// former one back before `entries` goes away.
struct LogCapture {
    QList<QPair<QString, forms::EventType>> entries;
    forms::EventLogHandler previous;
    LogCapture() {
        previous = forms::setEventLogHandler([this](const QString& e, forms::EventType t) { entries.append({e, t}); });
    }
    ~LogCapture() { forms::setEventLogHandler(previous); }
};

TEST(CError, BothFormatsReachTheLogFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    const QString previous = forms::eventLogFile();
    forms::setEventLogFile(path);

    // The clock may move on to the next minute while the entry is written, so the time is taken on
    // both sides of the call and either text is accepted.
    const QString before = now();
    CError log;
    log.ErrorLog(QStringLiteral("Quorvex2000 Application Started"), 4);
    const QString after = now();
    const NumberedError error(kObjectErrorBase + 1512, QStringLiteral("CDatabase::dbOpen"),
                              QStringLiteral("打开数据库出错。"));
    log.ErrorLog(QStringLiteral("Application Error"), 1, error);
    // Restored before the first ASSERT, which would leave the test early and keep the log pointed
    // at the temporary file.
    forms::setEventLogFile(previous);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString info = QStringLiteral("     Quorvex2000 Application Started");
    EXPECT_TRUE(text.startsWith(before + info) || text.startsWith(after + info)) << text.toStdString();
    // The file holds the line break inside the message as the four characters \r\n, backslashes
    // included. The handler in the next test receives a real carriage return and line feed.
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "\nApplication Error\\r\\n  错误: [-2147219992]: 打开数据库出错。  错误发生在: CDatabase::dbOpen\n")))
        << text.toStdString();
    EXPECT_EQ(text.count(u'\n'), 2);  // one line each
}

TEST(CError, TypesAndErrorsInHand) {
    LogCapture capture;
    CError log;
    log.ErrorLog(QStringLiteral("Application Error"), 1,
                 NumberedError(engine_error::FileNotFound, QStringLiteral("Engine::open"), QStringLiteral("Missing")));
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        log.ErrorLog(QStringLiteral("Application Error"), 1, std::current_exception());
    }
    try {
        throw NumberedError(engine_error::Overflow, QStringLiteral("Money::fromDouble"), QStringLiteral("溢出"));
    } catch (const std::exception& e) {
        // The static type here is std::exception, yet entry 2 below must still show number 6 and
        // the source of the NumberedError behind it.
        log.ErrorLog(QStringLiteral("Application Error"), 1, e);
    }
    // Without an error the entry keeps the same frame, with number 0 and both texts empty.
    log.ErrorLog(QStringLiteral("Application Error"), 1);
    // Type 4 writes a note: the error passed along must leave no trace in it.
    log.ErrorLog(QStringLiteral("User : 张三 has logged in"), 4,
                 NumberedError(1, QStringLiteral("x"), QStringLiteral("ignored")));

    ASSERT_EQ(capture.entries.size(), 5);
    const QString head = QStringLiteral("Application Error\r\n  错误: [");
    EXPECT_EQ(capture.entries[0].first, head + QStringLiteral("3024]: Missing  错误发生在: Engine::open"));
    EXPECT_EQ(capture.entries[1].first, head + QStringLiteral("0]: disk full  错误发生在: std::runtime_error"));
    EXPECT_EQ(capture.entries[2].first, head + QStringLiteral("6]: 溢出  错误发生在: Money::fromDouble"));
    EXPECT_EQ(capture.entries[3].first, head + QStringLiteral("0]:   错误发生在: "));
    EXPECT_TRUE(capture.entries[4].first.endsWith(QStringLiteral("     User : 张三 has logged in")));
    EXPECT_FALSE(capture.entries[4].first.contains(QStringLiteral("ignored")));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(capture.entries[i].second, forms::EventType::Error);
    EXPECT_EQ(capture.entries[4].second, forms::EventType::Information);
}

TEST(CError, NumberText) {
    // Numbers that fit in 32 bits are shown as signed: 0x80040000 + 1512 is 2147747304, and less
    // 4294967296 that gives -2147219992. A value above 32 bits, as in the last check, is left
    // whole.
    EXPECT_EQ(CError::NumberText(kObjectErrorBase + 1512), QStringLiteral("-2147219992"));
    EXPECT_EQ(CError::NumberText(0xFFFFFFFFLL), QStringLiteral("-1"));
    EXPECT_EQ(CError::NumberText(3021), QStringLiteral("3021"));
    EXPECT_EQ(CError::NumberText(0x100000000LL), QStringLiteral("4294967296"));
}

}  // namespace
