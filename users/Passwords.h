#pragma once
// How a password is stored in User.PassWord and checked at login.
// Stored values are either a salted hash in its marked text form, or (as supplied books may
// hold them) plain text, empty text being the empty password.
#include <QString>
#include <optional>

class CPersons;

// True when `typed` (taken exactly as typed) is the password of `stored`.
bool VerifyPassWord(const QString& typed, const QString& stored);
// Why `stored` cannot be checked at all (a hash of a cost this program never writes,
// engine::secretHashFault), as the login tells it; empty when it can. VerifyPassWord answers false
// for such a value at once.
QString StoredPassWordFault(const QString& stored);
// The stored value for a new password: empty for the empty password, else a fresh salted hash.
QString HashPassWord(const QString& password);

// Writes the stored value of a new password into the row of the person `personId`, the row's
// other fields as they were read. Returns the stored value, or nothing when no row has that id
// (then nothing is written). Engine failures reach the caller.
std::optional<QString> StoreNewPassWord(CPersons& people, qint64 personId, const QString& password);
