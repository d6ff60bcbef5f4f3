#pragma once
// The system's application event log: syslog (ident "quorvex"), or a file when one is set.
#include <QString>

namespace forms {

enum class EventType { Error = 1, Information = 4 };

// Writes one entry. Entries may span lines; a file gets them separated by a blank line.
void writeEventLog(const QString& entry, EventType type);
// Empty: syslog. Otherwise entries are appended to this file (tests use it).
void setEventLogFile(const QString& path);
QString eventLogFile();

}  // namespace forms
