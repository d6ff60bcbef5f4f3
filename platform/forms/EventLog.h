#pragma once
// The system's application event log: syslog (ident "quorvex"), or a file when one is set.
#include <QString>
#include <functional>

namespace forms {

enum class EventType { Error = 1, Information = 4 };

// Writes one entry. Entries may span lines; a file gets them separated by a blank line.
void writeEventLog(const QString& entry, EventType type);
// Empty: syslog. Otherwise entries are appended to this file (tests use it).
void setEventLogFile(const QString& path);
QString eventLogFile();

// Receives every entry instead of syslog or the file (tests that check the entry type);
// an empty handler restores them. Returns the previous handler.
using EventLogHandler = std::function<void(const QString& entry, EventType type)>;
EventLogHandler setEventLogHandler(EventLogHandler handler);

}  // namespace forms
