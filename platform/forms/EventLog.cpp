/*
 * Sends an event entry to one of three places. An installed handler gets the entry as it is;
 * otherwise the entry is escaped to a single line and appended to the configured file, or goes to
 * syslog when no file is set or the append fails. One mutex guards the handler, the path and the
 * built-in writing.
 */
#include "platform/forms/EventLog.h"

#include <QFile>
#include <mutex>
#include <syslog.h>

namespace forms {

namespace {

// Function-local statics are built on first use, so logging works even from another file's static
// initialisers.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

QString& logFile() {
    static QString path;
    return path;
}

EventLogHandler& logHandler() {
    static EventLogHandler handler;
    return handler;
}

// The opened flag has no lock of its own: call this with logMutex held, as writeEventLog does.
void writeSyslog(const QString& line, EventType type) {
    static bool opened = false;
    if (!opened) {
        // The ident must outlive every later call: a literal does.
        openlog("quorvex", LOG_PID, LOG_USER);
        opened = true;
    }
    const QByteArray text = line.toUtf8();
    syslog(type == EventType::Error ? LOG_ERR : LOG_INFO, "%s", text.constData());
}

bool appendToFile(const QString& path, const QString& line) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok;
}

}  // namespace

// Doubling the backslash keeps a real line break, written \n, distinct from a typed backslash and
// n, written \\n.
QString eventLogLine(const QString& entry) {
    QString line;
    line.reserve(entry.size());
    for (const QChar c : entry) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': line += QLatin1String("\\\\"); continue;
        case u'\n': line += QLatin1String("\\n"); continue;
        case u'\r': line += QLatin1String("\\r"); continue;
        case u'\t': line += QLatin1String("\\t"); continue;
        case 0x2028: line += QLatin1String("\\u2028"); continue;
        case 0x2029: line += QLatin1String("\\u2029"); continue;
        default: break;
        }
        // Control characters end at U+009F, so two hex digits suffice: 7 becomes \x07 and 0x1B
        // becomes \x1B.
        if (c.category() == QChar::Other_Control)
            line += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            line += c;
    }
    return line;
}

void writeEventLog(const QString& entry, EventType type) {
    EventLogHandler handler;
    {
        std::lock_guard lock(logMutex());
        handler = logHandler();
        if (!handler) {
            const QString line = eventLogLine(entry);
            const QString path = logFile();
            // A file that cannot be written must not swallow the entry.
            if (path.isEmpty() || !appendToFile(path, line))
                writeSyslog(line, type);
            return;
        }
    }
    // Called on a copy after the lock is released, so a handler may itself log or replace the
    // handler without deadlock. A handler just replaced can therefore still be running on another
    // thread.
    handler(entry, type);
}

void setEventLogFile(const QString& path) {
    std::lock_guard lock(logMutex());
    logFile() = path;
}

QString eventLogFile() {
    std::lock_guard lock(logMutex());
    return logFile();
}

// Returns the former handler so that the caller can put it back; an empty one restores the file or
// syslog output.
EventLogHandler setEventLogHandler(EventLogHandler handler) {
    std::lock_guard lock(logMutex());
    EventLogHandler previous = std::move(logHandler());
    logHandler() = std::move(handler);
    return previous;
}

}  // namespace forms
