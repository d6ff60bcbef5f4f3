#pragma once
// How a password is stored in User.PassWord and checked at login.
// Stored values are either a salted hash in its marked text form, or (as supplied books may
// hold them) plain text, empty text being the empty password.
#include <QString>

// True when `typed` (taken exactly as typed) is the password of `stored`.
bool VerifyPassWord(const QString& typed, const QString& stored);
// The stored value for a new password: empty for the empty password, else a fresh salted hash.
QString HashPassWord(const QString& password);
