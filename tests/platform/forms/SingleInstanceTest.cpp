// The lock of the running program on the books file: one program per books file whoever runs it
// and whichever path leads to the file, and nothing left behind by a killed process that refuses
// the next start.
#include "platform/forms/SingleInstance.h"
#include "tests/app/BooksFiles.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using forms::SingleInstance;

namespace {

constexpr char kChildBooks[] = "QV_LOCK_CHILD_BOOKS";

// Makes the file `path` holding `content`; gives its path.
QString makeFile(const QString& path, const QByteArray& content = "books") {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        ADD_FAILURE() << "cannot make " << path.toStdString();
    return path;
}

// The books file "samples.mdb" made in `folder`.
QString makeBooks(const QString& folder, const QByteArray& content = "books") {
    return makeFile(QDir(folder).filePath("samples.mdb"), content);
}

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

// Starts the child test below on `books` and gives what it said of the lock.
QByteArray startChild(QProcess& child, const QString& books, const QString& runtimeFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildBooks), books);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SingleInstanceChild.HoldsTheLockOfTheBooksNamedInTheEnvironment")});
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

// Run by OneProgramPerBooksWhoeverRunsItAndNoneLeftByAKilledOne in a second process of this
// program: takes the lock, says so, and holds it until killed or its input ends.
TEST(SingleInstanceChild, HoldsTheLockOfTheBooksNamedInTheEnvironment) {
    const QString books = qEnvironmentVariable(kChildBooks);
    if (books.isEmpty())
        GTEST_SKIP() << "only run as the child of another test";
    SingleInstance lock(books);
    std::printf(lock.tryAcquire() ? "HELD\n" : "REFUSED\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

TEST(SingleInstanceTest, OneProgramPerBooksWhoeverRunsItAndNoneLeftByAKilledOne) {
    QTemporaryDir folder, childRuntime, ownRuntime;
    const QString books = makeBooks(folder.path());
    QProcess child;
    ASSERT_EQ(startChild(child, books, childRuntime.path()), "HELD");

    {
        // Another runtime folder, as another user or session has, changes nothing.
        const EnvironmentValue runtime("XDG_RUNTIME_DIR", ownRuntime.path());
        SingleInstance second(books);
        EXPECT_FALSE(second.tryAcquire());
        EXPECT_EQ(second.refusal(), SingleInstance::Refusal::Running);
        EXPECT_FALSE(second.isHeld());
    }

    child.kill();  // SIGKILL: the child gives nothing up itself
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Only the kernel's lock counted, and it went with the process; nothing was made beside the
    // books.
    SingleInstance after(books);
    EXPECT_TRUE(after.tryAcquire());
    EXPECT_EQ(after.refusal(), SingleInstance::Refusal::None);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"samples.mdb"});

    // A program started meanwhile (the system information tool) does not inherit the lock, so
    // it holds nothing once this process gives it up.
    QTemporaryDir elsewhere;
    QProcess started;
    ASSERT_EQ(startChild(started, makeBooks(elsewhere.path()), childRuntime.path()), "HELD");
    after.release();
    SingleInstance next(books);
    EXPECT_TRUE(next.tryAcquire());
    started.closeWriteChannel();
    EXPECT_TRUE(started.waitForFinished(30000));
}

TEST(SingleInstanceTest, EveryPathToTheBooksFileMeetsOneLockAndOtherBooksNone) {
    QTemporaryDir folder, other, links;
    const QString books = makeBooks(folder.path());
    const QString otherBooks = makeBooks(other.path());
    const QDir at(links.path());
    ASSERT_TRUE(QFile::link(books, at.filePath("symbolic")));
    ASSERT_TRUE(QFile::link("symbolic", at.filePath("relative, to a link")));
    ASSERT_EQ(::link(QFile::encodeName(books).constData(), QFile::encodeName(at.filePath("hard")).constData()), 0);
    const QString paths[] = {
        at.filePath("symbolic"),
        at.filePath("relative, to a link"),
        at.filePath("hard"),
        folder.path() + "/./samples.mdb",
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Whichever way takes the lock first, the other is refused.
        for (const bool linkFirst : {false, true}) {
            SingleInstance first(linkFirst ? path : books);
            SingleInstance second(linkFirst ? books : path);
            ASSERT_TRUE(first.tryAcquire());
            EXPECT_FALSE(second.tryAcquire());
            EXPECT_EQ(second.refusal(), SingleInstance::Refusal::Running);
            first.release();
            EXPECT_TRUE(second.tryAcquire());
        }
    }
    SingleInstance one(books), another(otherBooks);
    EXPECT_TRUE(one.tryAcquire());
    EXPECT_TRUE(another.tryAcquire());  // another installation is no other program
}

TEST(SingleInstanceTest, BooksThatCannotBeLockedAreRefusedWithTheCause) {
    QTemporaryDir folder;
    const QDir at(folder.path());
    ASSERT_TRUE(at.mkdir("a folder"));
    ASSERT_TRUE(QFile::link(at.filePath("loop"), at.filePath("loop")));
    ASSERT_TRUE(QFile::link(at.filePath("nowhere"), at.filePath("dangling")));
    const QString readOnly = makeFile(at.filePath("read only"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner));
    const QString notAFolder = makeFile(at.filePath("a file"));
    const struct {
        QString path;
        int error;
    } cases[] = {
        {at.filePath("missing"), ENOENT},
        {at.filePath("dangling"), ENOENT},
        {at.filePath("a folder"), EISDIR},
        {at.filePath("loop"), ELOOP},
        {notAFolder + "/samples.mdb", ENOTDIR},
        {readOnly, EACCES},  // who may only read the books may not hold their lock
    };
    testing_support::FilePermissionsObeyed obeyed;
    ASSERT_TRUE(obeyed.obeyed());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SingleInstance lock(c.path);
        EXPECT_FALSE(lock.tryAcquire());
        EXPECT_EQ(lock.refusal(), SingleInstance::Refusal::Unusable);
        EXPECT_EQ(lock.error(), c.error);
    }
}

TEST(SingleInstanceTest, WhatIsWrongWithTheBooksIsSaidInChineseAndPermissionsOnlyWhenTheyAreTheCause) {
    const QString books = "/opt/帐套/samples.mdb";
    const struct {
        int error;
        QString text;
    } cases[] = {
        {EACCES, "没有读写帐套文件 /opt/帐套/samples.mdb 的权限，请检查该文件及其所在文件夹的权限！"},
        {EPERM, "没有读写帐套文件 /opt/帐套/samples.mdb 的权限，请检查该文件及其所在文件夹的权限！"},
        {EROFS, "帐套文件 /opt/帐套/samples.mdb 在只读的文件系统上，不能写入！"},
        {EISDIR, "帐套文件 /opt/帐套/samples.mdb 是一个文件夹，不是帐套数据文件！"},
        {ELOOP, "帐套文件 /opt/帐套/samples.mdb 的符号链接层数过多或互相循环，找不到真正的帐套文件！"},
        {ENOENT, "帐套文件 /opt/帐套/samples.mdb 不存在（如果它是符号链接，则是它所指向的文件不存在）！"},
        {ENOLCK, "帐套文件 /opt/帐套/samples.mdb 所在的文件系统不支持文件锁，无法确认没有其他程序在使用该帐套！"},
        {EIO, "帐套文件 /opt/帐套/samples.mdb 不能打开或加锁（系统错误代码 5）！"},
        {ENOTDIR, "帐套文件 /opt/帐套/samples.mdb 不能打开或加锁（系统错误代码 20）！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(forms::unusableBooksText(books, c.error), c.text);
    }
    // A path that looks like a place holder stays as it is.
    EXPECT_EQ(forms::unusableBooksText("/opt/%2/samples.mdb", EIO),
              "帐套文件 /opt/%2/samples.mdb 不能打开或加锁（系统错误代码 5）！");
}
