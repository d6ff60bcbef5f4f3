#pragma once
#include <QString>
#include <exception>
#include <string>

// A failure with a number, a source ("Class::Member") and a Chinese description, which windows
// show the user as it stands; only names from outside (paths, fields, stored values) appear in it
// as they are. Every layer raises this one type so callers can pass it on unchanged or report it.
class NumberedError : public std::exception {
public:
    NumberedError(qint64 number, QString source, QString description)
        : number_(number), source_(std::move(source)), description_(std::move(description)),
          what_(description_.toStdString()) {}
    qint64 number() const { return number_; }
    const QString& source() const { return source_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    qint64 number_;
    QString source_;
    QString description_;
    std::string what_;
};

// Base of the numbers that the program's own classes raise.
constexpr qint64 kObjectErrorBase = 0x80040000LL;

// Numbers of the engine's own failures (platform/engine); the descriptions travel with the error.
namespace engine_error {
constexpr qint64 Overflow = 6;             // a value beyond the range of its type
constexpr qint64 TypeMismatch = 13;        // a value that cannot become the column's type
constexpr qint64 NoCurrentRecord = 3021;   // EOF, BOF, or a deleted row
constexpr qint64 UpdateWithoutEdit = 3020; // Update with no Edit or AddNew pending
constexpr qint64 DuplicateKey = 3022;      // the change would duplicate a key
constexpr qint64 FileNotFound = 3024;      // database file missing
constexpr qint64 NotUpdatable = 3027;      // read-only record set (a join, a closed database)
constexpr qint64 BadAccount = 3029;        // workgroup account or password rejected
constexpr qint64 BadPassword = 3031;       // wrong database password
constexpr qint64 FileInUse = 3045;         // the file is open exclusively elsewhere
constexpr qint64 SqlError = 3075;          // the statement cannot be prepared or run
constexpr qint64 ItemNotFound = 3265;      // no field of that name
constexpr qint64 NotADatabase = 3343;      // damaged or foreign file
constexpr qint64 ObjectClosed = 3420;      // the database or record set was closed
constexpr qint64 IoError = 3051;           // the file cannot be read or written
constexpr qint64 TransactionError = 3034;  // commit or rollback without a transaction
constexpr qint64 WriteConflict = 3197;     // the field was changed elsewhere while being edited
}  // namespace engine_error
