#include "users/Passwords.h"

#include "app/modFunction.h"
#include "platform/engine/Engine.h"

bool VerifyPassWord(const QString& typed, const QString& stored) {
    if (engine::isHashedSecret(stored))
        return engine::verifySecret(typed, stored);
    // A value kept as text matches its trimmed, proper-cased form, character for character.
    return typed == ProperCase(stored);
}

QString HashPassWord(const QString& password) {
    if (password.isEmpty())
        return QString();
    return engine::hashSecret(password);
}
