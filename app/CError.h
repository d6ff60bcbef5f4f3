#pragma once
// The event log of the program: information entries with the date in front, error entries
// with the number, description and source of the error being handled. Each entry reaches the
// log as one line, its line breaks escaped (forms::eventLogLine), names typed by users included.
#include <QString>
#include <exception>

class NumberedError;

class CError {
public:
    static constexpr int kError = 1;
    static constexpr int kInformation = 4;

    // Type 4: date and time, five blanks, the message. Type 1 without an error at hand:
    // number 0 and empty description and source. Any other type is written as information.
    void ErrorLog(const QString& sMessage, int lErrLogType) const;
    // Type 1 with the error being handled; type 4 ignores it.
    void ErrorLog(const QString& sMessage, int lErrLogType, const NumberedError& error) const;
    // A NumberedError caught as std::exception keeps its number; any other failure has number 0
    // (it carries none), what() as description and its type name as source.
    void ErrorLog(const QString& sMessage, int lErrLogType, const std::exception& error) const;
    // The exception in flight (std::current_exception() inside catch (...)).
    void ErrorLog(const QString& sMessage, int lErrLogType, std::exception_ptr error) const;
    void ErrorLog(const QString& sMessage, int lErrLogType, qint64 number, const QString& description,
                  const QString& source) const;

    // The entry text as written; the date of type 4 entries is taken now.
    static QString EntryText(const QString& sMessage, int lErrLogType, qint64 number,
                             const QString& description, const QString& source);
    // The error number as shown in an entry.
    static QString NumberText(qint64 number);
};
