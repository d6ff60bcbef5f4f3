// The lock of the running program beside the books: one program per program folder whoever runs
// it, and nothing left behind by a killed process that refuses the next start.
#include "platform/forms/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

using forms::SingleInstance;

namespace {

constexpr char kChildFolder[] = "QV_LOCK_CHILD_FOLDER";

// Sets an environment variable for the life of the object.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    ~EnvironmentValue() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Starts the child test below on `folder` and gives what it said of the lock.
QByteArray startChild(QProcess& child, const QString& folder, const QString& runtimeFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SingleInstanceChild.HoldsTheLockOfTheFolderNamedInTheEnvironment")});
    QByteArray said;
    // After the lines of the test framework.
    while (!said.contains("HELD\n") && !said.contains("REFUSED\n") && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    for (const char* answer : {"HELD", "REFUSED"})
        if (said.contains(QByteArray(answer) + '\n'))
            return answer;
    return said;
}

}  // namespace

// Run by OneProgramPerFolderWhoeverRunsItAndNoneLeftByAKilledOne in a second process of this
// program: takes the lock, says so, and holds it until killed or its input ends.
TEST(SingleInstanceChild, HoldsTheLockOfTheFolderNamedInTheEnvironment) {
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as the child of another test";
    SingleInstance lock(folder);
    std::printf(lock.tryAcquire() ? "HELD\n" : "REFUSED\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

TEST(SingleInstanceTest, OneProgramPerFolderWhoeverRunsItAndNoneLeftByAKilledOne) {
    QTemporaryDir books, childRuntime, ownRuntime;
    QProcess child;
    ASSERT_EQ(startChild(child, books.path(), childRuntime.path()), "HELD");

    {
        // Another runtime folder, as another user or session has, changes nothing.
        const EnvironmentValue runtime("XDG_RUNTIME_DIR", ownRuntime.path());
        SingleInstance second(books.path());
        EXPECT_FALSE(second.tryAcquire());
        EXPECT_EQ(second.refusal(), SingleInstance::Refusal::Running);
        EXPECT_FALSE(second.isHeld());
    }

    child.kill();  // SIGKILL: the child gives nothing up itself
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The file stays; only the kernel's lock counted, and it went with the process.
    const QString path = SingleInstance::lockPathFor(books.path());
    ASSERT_TRUE(QFile::exists(path));
    SingleInstance after(books.path());
    EXPECT_TRUE(after.tryAcquire());
    EXPECT_EQ(after.refusal(), SingleInstance::Refusal::None);
    // Another user of the group can take it after this one; others cannot open it.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);

    // A program started meanwhile (the system information tool) does not inherit the lock, so
    // it holds nothing once this process gives it up.
    QTemporaryDir elsewhere;
    QProcess started;
    ASSERT_EQ(startChild(started, elsewhere.path(), childRuntime.path()), "HELD");
    after.release();
    SingleInstance next(books.path());
    EXPECT_TRUE(next.tryAcquire());
    started.closeWriteChannel();
    EXPECT_TRUE(started.waitForFinished(30000));
}

TEST(SingleInstanceTest, AFolderThatTakesNoLockFileIsNotARunningProgram) {
    QTemporaryDir unwritable, occupied;
    testing_support::UnwritableFolder readOnly(unwritable.path());
    if (!readOnly.held())
        GTEST_SKIP() << "no folder can be made unwritable here";
    SingleInstance first(unwritable.path());
    EXPECT_FALSE(first.tryAcquire());
    EXPECT_EQ(first.refusal(), SingleInstance::Refusal::FolderNotWritable);
    readOnly.restore();

    // Something else under the lock file's name.
    ASSERT_TRUE(QDir().mkdir(SingleInstance::lockPathFor(occupied.path())));
    SingleInstance second(occupied.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_EQ(second.refusal(), SingleInstance::Refusal::LockFileUnusable);
    EXPECT_FALSE(second.systemError().isEmpty());
}
