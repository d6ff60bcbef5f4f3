#include "platform/forms/EventLog.h"

#include <QFile>
#include <mutex>
#include <syslog.h>

namespace forms {

namespace {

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

void writeSyslog(const QString& entry, EventType type) {
    static bool opened = false;
    if (!opened) {
        // The ident must outlive every later call: a literal does.
        openlog("quorvex", LOG_PID, LOG_USER);
        opened = true;
    }
    const QByteArray text = entry.toUtf8();
    syslog(type == EventType::Error ? LOG_ERR : LOG_INFO, "%s", text.constData());
}

bool appendToFile(const QString& path, const QString& entry) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes;
    if (file.size() > 0)
        bytes += '\n';  // the blank line that separates entries
    bytes += entry.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok;
}

}  // namespace

void writeEventLog(const QString& entry, EventType type) {
    EventLogHandler handler;
    {
        std::lock_guard lock(logMutex());
        handler = logHandler();
        if (!handler) {
            const QString path = logFile();
            // A file that cannot be written must not swallow the entry.
            if (path.isEmpty() || !appendToFile(path, entry))
                writeSyslog(entry, type);
            return;
        }
    }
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

EventLogHandler setEventLogHandler(EventLogHandler handler) {
    std::lock_guard lock(logMutex());
    EventLogHandler previous = std::move(logHandler());
    logHandler() = std::move(handler);
    return previous;
}

}  // namespace forms
