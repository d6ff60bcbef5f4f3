/*
 * Turns an error into one event log entry. The ErrorLog overloads unpack what they are given into
 * number, description and source, and all end in the five-argument one, which formats and writes
 * the entry. Only kError selects the error layout; another type gives a time-stamped information
 * entry that leaves those three values out.
 */
#include "app/CError.h"

#include "platform/engine/NumberedError.h"
#include "platform/forms/EventLog.h"

#include <QDateTime>
#include <QLocale>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

}  // namespace

QString CError::NumberText(qint64 number) {
    // Numbers from 0x80000000 to 0xFFFFFFFF print as signed 32-bit values (0x800405E8 -> -2147219992).
    if (number >= 0x80000000LL && number <= 0xFFFFFFFFLL)
        return QString::number(qint32(quint32(number)));
    // Numbers outside that range stay as they are: 0x7FFFFFFF prints as 2147483647.
    return QString::number(number);
}

QString CError::EntryText(const QString& sMessage, int lErrLogType, qint64 number,
                          const QString& description, const QString& source) {
    if (lErrLogType == kError)
        return sMessage + QStringLiteral("\r\n  错误: [") + NumberText(number) + QStringLiteral("]: ") +
               description + QStringLiteral("  错误发生在: ") + source;
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
           QStringLiteral("     ") + sMessage;
}

void CError::ErrorLog(const QString& sMessage, int lErrLogType, qint64 number, const QString& description,
                      const QString& source) const {
    forms::writeEventLog(EntryText(sMessage, lErrLogType, number, description, source),
                         lErrLogType == kError ? forms::EventType::Error : forms::EventType::Information);
}

void CError::ErrorLog(const QString& sMessage, int lErrLogType) const {
    // With kError, the entry still gets its error line, showing [0] and empty texts.
    ErrorLog(sMessage, lErrLogType, 0, QString(), QString());
}

void CError::ErrorLog(const QString& sMessage, int lErrLogType, const NumberedError& error) const {
    ErrorLog(sMessage, lErrLogType, error.number(), error.description(), error.source());
}

void CError::ErrorLog(const QString& sMessage, int lErrLogType, const std::exception& error) const {
    // Recovers the number and source of a NumberedError passed as its base class; the dereferenced
    // pointer then selects the NumberedError overload, not this one again.
    if (const auto* numbered = dynamic_cast<const NumberedError*>(&error))
        return ErrorLog(sMessage, lErrLogType, *numbered);
    ErrorLog(sMessage, lErrLogType, 0, QString::fromUtf8(error.what()), typeName(typeid(error)));
}

void CError::ErrorLog(const QString& sMessage, int lErrLogType, std::exception_ptr error) const {
    // Rethrowing a null exception_ptr is undefined, so the message is logged alone.
    if (!error)
        return ErrorLog(sMessage, lErrLogType);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ErrorLog(sMessage, lErrLogType, e);
    } catch (...) {
        ErrorLog(sMessage, lErrLogType, 0, QStringLiteral("未知错误"), QString());
    }
}
