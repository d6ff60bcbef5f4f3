/*
 * Checks typed passwords against stored values and makes the stored values for new ones. A value
 * the engine recognises as a hash goes to its verifier, and any other is compared as text. Storing
 * a new password goes through Find and Save of CPersons, so its checks apply here too.
 */
#include "users/Passwords.h"

#include "app/modFunction.h"
#include "platform/engine/Engine.h"
#include "users/CPersons.h"

bool VerifyPassWord(const QString& typed, const QString& stored) {
    if (engine::isHashedSecret(stored))
        return engine::verifySecret(typed, stored);
    // A value kept as text matches its trimmed, proper-cased form, character for character.
    return typed == ProperCase(stored);
}

QString StoredPassWordFault(const QString& stored) {
    const QString fault = engine::secretHashFault(stored);
    return fault.isEmpty() ? fault : QStringLiteral("该用户保存的口令不能核对：%1。该用户不能登录，请用备份恢复帐套。").arg(fault);
}

QString HashPassWord(const QString& password) {
    if (password.isEmpty())
        return QString();
    return engine::hashSecret(password);
}

std::optional<QString> StoreNewPassWord(CPersons& people, qint64 personId, const QString& password) {
    const QString stored = HashPassWord(password);
    people.Find(personId);
    // Find leaves Person as it was when no row matches, so the ids are compared. Zero is excluded
    // because an empty Person has that id and would seem to match.
    if (people.Person().ID() != personId || personId == 0)
        return std::nullopt;
    // Save skips a person that is not marked dirty.
    people.setIsDirty(true);
    people.Person().setPassWord(stored);
    people.Save();
    return stored;
}
