// Checks of the installation secrets started ahead of the first connection.
#include "platform/engine/Secrets.h"
#include "tests/platform/engine/EngineTestSupport.h"

#include <sodium.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace engine;
using engine_test::errorOf;

namespace {

const QString kUser = QStringLiteral("Keeper");
const QString kWorkgroupPassword = QStringLiteral("q7#Lw&Zp+3;Rd% 组");
const QString kDatabasePassword = QStringLiteral("Dorvask_Lume 账");

// A workgroup file and a ledger made afresh, so that their hashes are new to this process.
struct Installation {
    QTemporaryDir dir;
    QString workgroup = dir.filePath(QStringLiteral("system.mdw"));
    QString ledger = dir.filePath(QStringLiteral("samples.mdb"));
    Installation() {
        createWorkgroup(workgroup, kUser, kWorkgroupPassword);
        createDatabase(ledger, kDatabasePassword).close();
        DBEngine::setSystemDB(workgroup);
    }
    ~Installation() { DBEngine::setSystemDB(QString()); }

    qint64 workspaceError(const QString& password) const {
        return errorOf([&] { DBEngine::createWorkspace(QString(), kUser, password); });
    }
    qint64 openError(const QString& password) const {
        return errorOf([&] {
            DBEngine::defaultWorkspace().openDatabase(ledger, true, false, QStringLiteral(";PWD=") + password).close();
        });
    }
};

// A hash dear enough (some tens of milliseconds) that a check started ahead is still under way
// when the same pair is asked for at once.
QString slowHash(const QString& secret) {
    const QByteArray bytes = secret.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), 3, 8u << 20) != 0)
        return QString();
    return QString::fromLatin1(out);
}

}  // namespace

TEST(SecretsPrecheck, ACheckUnderWayIsWaitedForNotRepeated) {
    const QString right = QStringLiteral("right 对");
    const QString wrong = QStringLiteral("wrong 错");
    const struct {
        const char* name;
        QString ahead, asked;
        bool verdict;
        quint64 fullChecks;       // by the ask
        quint64 fullChecksLater;  // by the right and the wrong secret asked after it
    } cases[] = {
        {"right ahead and asked", right, right, true, 1, 2},
        {"wrong ahead and asked", wrong, wrong, false, 1, 3},
        // The refusal found ahead answers the wrong secret asked later.
        {"wrong ahead, right asked", wrong, right, true, 2, 2},
        {"right ahead, wrong asked", right, wrong, false, 2, 3},
    };
    for (const auto& c : cases) {
        const QString stored = slowHash(right);
        ASSERT_TRUE(isHashedSecret(stored));
        const quint64 before = fullSecretChecks();
        precheckSecret(c.ahead, stored);
        EXPECT_EQ(verifySecret(c.asked, stored), c.verdict) << c.name;
        EXPECT_EQ(fullSecretChecks() - before, c.fullChecks) << c.name;
        // Later: a verified pair is known, a refusal is used once and not kept.
        EXPECT_TRUE(verifySecret(right, stored)) << c.name;
        EXPECT_FALSE(verifySecret(wrong, stored)) << c.name;
        EXPECT_EQ(fullSecretChecks() - before, c.fullChecksLater) << c.name;
    }
}

TEST(SecretsPrecheck, VerdictsAreThoseOfTheConnectionAlone) {
    const QString wrongWorkgroup = kWorkgroupPassword + u'x';
    const QString wrongDatabase = kDatabasePassword.toUpper();
    const struct {
        const char* name;
        QString checkedWorkgroup, checkedDatabase;  // given to the check ahead
        QString workgroup, database;                // given to the connection
        qint64 workspaceError, openError;
    } cases[] = {
        {"both right", kWorkgroupPassword, kDatabasePassword, kWorkgroupPassword, kDatabasePassword, 0, 0},
        {"workgroup wrong", wrongWorkgroup, kDatabasePassword, wrongWorkgroup, kDatabasePassword,
         engine_error::BadAccount, 0},
        {"database wrong", kWorkgroupPassword, wrongDatabase, kWorkgroupPassword, wrongDatabase, 0,
         engine_error::BadPassword},
        {"both wrong", wrongWorkgroup, wrongDatabase, wrongWorkgroup, wrongDatabase, engine_error::BadAccount,
         engine_error::BadPassword},
        {"right ahead, wrong at the connection", kWorkgroupPassword, kDatabasePassword, wrongWorkgroup,
         wrongDatabase, engine_error::BadAccount, engine_error::BadPassword},
        {"wrong ahead, right at the connection", wrongWorkgroup, wrongDatabase, kWorkgroupPassword,
         kDatabasePassword, 0, 0},
        {"empty passwords", QString(), QString(), QString(), QString(), engine_error::BadAccount,
         engine_error::BadPassword},
    };
    for (const auto& c : cases) {
        Installation inst;
        precheckConnection(inst.workgroup, kUser, c.checkedWorkgroup, inst.ledger, c.checkedDatabase);
        EXPECT_EQ(inst.workspaceError(c.workgroup), c.workspaceError) << c.name;
        EXPECT_EQ(inst.openError(c.database), c.openError) << c.name;
        // A second connection, as every window makes, gets the same verdicts.
        EXPECT_EQ(inst.workspaceError(c.workgroup), c.workspaceError) << c.name << ", again";
        EXPECT_EQ(inst.openError(c.database), c.openError) << c.name << ", again";
    }
}

TEST(SecretsPrecheck, TheFirstConnectionHashesEachSecretOnceAndLaterOnesNever) {
    Installation inst;
    const quint64 before = fullSecretChecks();
    precheckConnection(inst.workgroup, kUser, kWorkgroupPassword, inst.ledger, kDatabasePassword);
    // At once, so that the connection mostly finds the checks still under way and waits for them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inst.workspaceError(kWorkgroupPassword), 0);
        EXPECT_EQ(inst.openError(kDatabasePassword), 0);
    }
    EXPECT_EQ(fullSecretChecks() - before, 2u);
}

TEST(SecretsPrecheck, FilesItCannotReadArePassedOverAndReportedByTheConnection) {
    Installation inst;
    const QString missing = inst.dir.filePath(QStringLiteral("none"));
    const quint64 before = fullSecretChecks();
    precheckConnection(missing, kUser, kWorkgroupPassword, missing, kDatabasePassword);
    precheckConnection(inst.ledger, kUser, kWorkgroupPassword, inst.workgroup, kDatabasePassword);  // swapped
    precheckConnection(inst.workgroup, QStringLiteral("nobody"), kWorkgroupPassword, missing, kDatabasePassword);
    EXPECT_EQ(fullSecretChecks(), before);  // nothing to check, nothing hashed
    DBEngine::setSystemDB(missing);
    EXPECT_EQ(inst.workspaceError(kWorkgroupPassword), engine_error::FileNotFound);
    EXPECT_EQ(errorOf([&] { DBEngine::defaultWorkspace().openDatabase(missing, true, false, QStringLiteral(";PWD=x")); }),
              engine_error::FileNotFound);

    // A ledger held open (here by this process) is neither waited for nor disturbed.
    DBEngine::setSystemDB(inst.workgroup);
    Database held = DBEngine::defaultWorkspace().openDatabase(inst.ledger, true, false,
                                                              QStringLiteral(";PWD=") + kDatabasePassword);
    precheckConnection(inst.workgroup, kUser, kWorkgroupPassword, inst.ledger, kDatabasePassword);
    EXPECT_EQ(held.openRecordset(QStringLiteral("select * from qv_meta")).recordCount(), 2);
    EXPECT_EQ(inst.openError(kDatabasePassword), engine_error::FileInUse);
    held.close();
    EXPECT_EQ(inst.openError(kDatabasePassword), 0);
}
