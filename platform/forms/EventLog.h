#pragma once
// The system's application event log: syslog (ident "quorvex"), or a file when one is set.
#include <QString>
#include <functional>

namespace forms {

enum class EventType { Error = 1, Information = 4 };

// Writes one entry, as eventLogLine makes it, to syslog or one line of the file.
void writeEventLog(const QString& entry, EventType type);
// The entry as one line, so that no text inside it (a name with a line break) can pass for
// another entry: a backslash doubled, line break, carriage return and tab as \n, \r, \t, any
// other control character as \xNN, the Unicode line and paragraph separators as \u2028, \u2029.
QString eventLogLine(const QString& entry);
// Empty: syslog. Otherwise entries are appended to this file (tests use it).
void setEventLogFile(const QString& path);
QString eventLogFile();

// Receives every entry as written by the caller, instead of syslog or the file (tests that check
// the entry and its type);
// an empty handler restores them. Returns the previous handler.
using EventLogHandler = std::function<void(const QString& entry, EventType type)>;
EventLogHandler setEventLogHandler(EventLogHandler handler);

}  // namespace forms
