// A stored hash names its own cost: one planted with a huge cost is refused at once, never run.
#include "platform/engine/Secrets.h"
#include "tests/platform/engine/EngineTestSupport.h"

#include <sodium.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace engine;

namespace {

const QString kSecret = QStringLiteral("Dorvask_Lume 账");

// A real hash of kSecret with its parameters replaced by `params` ("m=...,t=...,p=...").
QString withParams(const QString& params) {
    QString stored = hashSecret(kSecret);
    stored.replace(QRegularExpression(QStringLiteral("m=[0-9]+,t=[0-9]+,p=[0-9]+")), params);
    return stored;
}

constexpr qint64 kOneSecond = 1000;

TEST(SecretCost, PlantedCostsAreRefusedAtOnce) {
    const struct {
        const char* what;
        QString stored;
    } cases[] = {
        {"passes at their maximum", withParams(QStringLiteral("m=8,t=4294967295,p=1"))},
        {"memory of 4 GiB", withParams(QStringLiteral("m=4194304,t=1,p=1"))},
        {"one pass above the bound", withParams(QStringLiteral("m=8,t=5,p=1"))},
        {"memory above the bound", withParams(QStringLiteral("m=131080,t=1,p=1"))},
        {"several lanes", withParams(QStringLiteral("m=64,t=1,p=8"))},
        {"another version", QString(withParams(QStringLiteral("m=8,t=1,p=1"))).replace(QStringLiteral("v=19"), QStringLiteral("v=16"))},
        {"digits beyond any number", withParams(QStringLiteral("m=8,t=99999999999999999999,p=1"))},
        {"damaged", QStringLiteral("$argon2id$v=19$m=8,t=1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(isHashedSecret(c.stored));
        EXPECT_FALSE(secretHashFault(c.stored).isEmpty());
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(verifySecret(kSecret, c.stored));
        precheckSecret(kSecret, c.stored);  // no worker left hashing for hours
        EXPECT_LT(timer.elapsed(), kOneSecond);
    }
}

TEST(SecretCost, HashesOfThisProgramAndUpToTheBoundAreVerified) {
    const HashCost before = hashCost();
    setHashCost(HashCost::Interactive);
    const QString interactive = hashSecret(kSecret);
    setHashCost(before);
    EXPECT_EQ(secretHashFault(interactive), QString());
    EXPECT_TRUE(verifySecret(kSecret, interactive));
    const QString minimum = hashSecret(kSecret);
    EXPECT_EQ(secretHashFault(minimum), QString());
    EXPECT_TRUE(verifySecret(kSecret, minimum));
    EXPECT_EQ(secretHashFault(withParams(QStringLiteral("m=131072,t=4,p=1"))), QString());
}

// A stored hash is judged as libsodium reads it: what it cannot decode is refused, so the check of
// the books never passes a hash that the right password would then fail against.
TEST(SecretCost, HashesLibsodiumCannotReadAreRefused) {
    const QString own = hashSecret(kSecret);
    const QStringList parts = own.split(u'$');  // "", "argon2id", "v=19", "m=..,t=..,p=1", salt, digest
    ASSERT_EQ(parts.size(), 6);
    const QString head = QStringList(parts.mid(0, 4)).join(u'$');
    const QString salt = parts[4], digest = parts[5];
    const auto joined = [&head](const QString& s, const QString& d) { return head + u'$' + s + u'$' + d; };
    // The last character of the salt (16 bytes in 22 characters) carries 4 bits beyond it.
    QString saltBitsBeyond = salt;
    saltBitsBeyond[21] = u'B';  // value 1; libsodium writes A, Q, g or w there
    const struct {
        const char* what;
        QString stored;
    } cases[] = {
        {"a line feed after it", own + u'\n'},
        {"a blank after it", own + u' '},
        {"the salt cut short by one character", joined(salt.chopped(1), digest)},
        {"the salt cut short by two characters", joined(salt.chopped(2), digest)},
        {"the salt cut to eight bytes", joined(salt.left(11), digest)},
        {"the digest cut short by one character", joined(salt, digest.chopped(1))},
        {"the digest cut to 24 bytes", joined(salt, digest.left(32))},
        {"bits beyond the salt's last byte", joined(saltBitsBeyond, digest)},
        {"padding after the digest", joined(salt, digest + u'=')},
        {"no digest", joined(salt, QString())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.stored, own);
        EXPECT_TRUE(isHashedSecret(c.stored));
        EXPECT_EQ(secretHashFault(c.stored), QStringLiteral("口令散列的格式不是本程序写入的格式"));
        EXPECT_FALSE(verifySecret(kSecret, c.stored));
    }
    // What the program writes keeps passing, and so does text not in the hashed form.
    EXPECT_EQ(secretHashFault(own), QString());
    EXPECT_TRUE(verifySecret(kSecret, own));
    for (const QString& plain : {QString(), QStringLiteral("   "), QStringLiteral("abc def"), QStringLiteral("argon2id$")})
        EXPECT_EQ(secretHashFault(plain), QString()) << plain.toStdString();
}

// A ledger whose password hash was replaced by one of a huge cost is refused at once, naming why.
TEST(SecretCost, ALedgerWithAPlantedHashIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString ledger = dir.filePath(QStringLiteral("samples.mdb"));
    createDatabase(ledger, kSecret).close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ledger).constData(), &raw), SQLITE_OK);
    const QByteArray planted = "UPDATE qv_meta SET value = '" +
                               withParams(QStringLiteral("m=8,t=4294967295,p=1")).toLatin1() +
                               "' WHERE key = 'password'";
    EXPECT_EQ(sqlite3_exec(raw, planted.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    QElapsedTimer timer;
    timer.start();
    try {
        DBEngine::defaultWorkspace().openDatabase(ledger, true, false, QStringLiteral(";PWD=") + kSecret).close();
        ADD_FAILURE() << "opened";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), engine_error::BadPassword);
        EXPECT_EQ(e.description(), QStringLiteral("数据库密码不能核对：口令散列的迭代次数为 4294967295，超出本程序允许的 1 至 4。"));
    }
    EXPECT_LT(timer.elapsed(), kOneSecond);
}

}  // namespace
