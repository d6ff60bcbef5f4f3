// The atomic file copy: a copy is whole or leaves the target as it was.
#include "platform/forms/FileCopy.h"
#include "tests/platform/forms/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Gives each test a temporary folder of its own, deleted with its contents when the test ends. The
// helpers take names relative to that folder, including ones with a subfolder such as
// "target/books.db".
class FileCopyTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Creates or overwrites a file. The permissions are set after the data is written and the file
    // closed, so they do not depend on the process's umask and may even be read-only.
    void write(const QString& name, const QByteArray& data,
               QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        QFile::setPermissions(path(name), perms);
    }
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        // The marker keeps a missing file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Everything in the folder, hidden files included: no temporary file may stay behind.
    QStringList entries(const QString& folder) const {
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }
    QTemporaryDir dir;
};

// Fills the data with a sequence that repeats every 251 bytes; byte 36, for example, is 252 % 251
// = 1. As 251 is prime and no divisor of the usual block sizes, a piece that is lost, repeated or
// written at the wrong offset changes the content.
QByteArray pattern(qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 7 % 251);
    return data;
}

}  // namespace

TEST_F(FileCopyTest, CopiesReportingProgressAndKeepsTheBooksPrivate) {
    // The extra 17 bytes make the size no multiple of a power-of-two block, so the last piece is a
    // short one.
    const QByteArray data = pattern(3 * 1024 * 1024 + 17);
    write("books.db", data);
    ASSERT_TRUE(QDir(dir.path()).mkdir("backup"));
    QList<qint64> seen;
    const auto result = forms::copyFileAtomically(path("books.db"), path("backup/books.db"),
                                                  [&](qint64 done, qint64 total) {
                                                      EXPECT_EQ(total, data.size());
                                                      seen.append(done);
                                                      // Returning true lets the copy go on; false cancels
                                                      // it.
                                                      return true;
                                                  });
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(read("backup/books.db"), data);
    EXPECT_EQ(entries("backup"), QStringList{"books.db"});
    // At least two reports are needed: one of 0 before any data and one of the full size at the
    // end.
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), data.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // In Qt's permission bits, 0x0070 is the group and 0x0007 is everybody else.
    EXPECT_EQ(QFile::permissions(path("backup/books.db")) & 0x0077, 0);  // nobody else reads it
}

TEST_F(FileCopyTest, ReplacesAnExistingFileKeepingItsPermissions) {
    write("new.db", "new content");
    ASSERT_TRUE(QDir(dir.path()).mkdir("target"));
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // The old content is longer than the new, so writing over it without truncating would leave a
    // tail behind.
    write("target/new.db", "old content that is longer", perms);
    const auto result = forms::copyFileAtomically(path("new.db"), path("target/new.db"));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(read("target/new.db"), QByteArray("new content"));
    // The mask leaves out 0x0700, the bits Qt reports for the user running the process, because
    // perms does not set them.
    EXPECT_EQ(QFile::permissions(path("target/new.db")) & 0x7077, perms & 0x7077);  // owner, group, others
}

TEST_F(FileCopyTest, CancelLeavesTheTargetAsItWas) {
    write("books.db", pattern(3 * 1024 * 1024));
    ASSERT_TRUE(QDir(dir.path()).mkdir("target"));
    write("target/books.db", "the old backup");
    // The callback answers calls++ < cancelAt. With 0 the very first report is refused; with 1 the
    // first passes and the second, 1 < 1, is refused.
    for (int cancelAt : {0, 1}) {  // before any data, and part-way
        int calls = 0;
        const auto result = forms::copyFileAtomically(path("books.db"), path("target/books.db"),
                                                      [&](qint64, qint64) { return calls++ < cancelAt; });
        EXPECT_EQ(result.status, forms::CopyStatus::Cancelled);
        EXPECT_EQ(read("target/books.db"), QByteArray("the old backup"));
        EXPECT_EQ(entries("target"), QStringList{"books.db"});
    }
}

TEST_F(FileCopyTest, RefusesWhatCannotBeCopied) {
    write("books.db", "content");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        const char* name;
        QString source, target;
    };
    // The last case names the source by a second spelling, so comparing the two path strings would
    // not be enough to notice that they are one file.
    const Case cases[] = {
        {"missing source", path("none.db"), path("folder/none.db")},
        {"source is a folder", path("folder"), path("copy.db")},
        {"missing target folder", path("books.db"), path("nowhere/books.db")},
        {"target is a folder", path("books.db"), path("folder")},
        {"empty target", path("books.db"), QString()},
        {"the same file", path("books.db"), path("folder/../books.db")},
    };
    for (const Case& c : cases) {
        const auto result = forms::copyFileAtomically(c.source, c.target);
        EXPECT_EQ(result.status, forms::CopyStatus::Failed) << c.name;
        EXPECT_FALSE(result.error.isEmpty()) << c.name;
    }
    // Guards the case of the same file above all: opening the target for writing would have
    // emptied the source.
    EXPECT_EQ(read("books.db"), QByteArray("content"));
    EXPECT_TRUE(entries("folder").isEmpty());
}

TEST_F(FileCopyTest, AFailedWriteNamesTheSystemsCause) {
    write("books.db", pattern(3 * 1024 * 1024));
    ASSERT_TRUE(QDir(dir.path()).mkdir("target"));
    write("target/books.db", "the old backup");
    // Not a whole number of pieces: the first write that fails is a short one.
    for (rlim_t limit : {rlim_t(1024 * 1024 + 1000), rlim_t(0)}) {
        forms::CopyResult result;
        {
            // The limit holds just for this inner scope, so it is lifted before the results are
            // read. That is why result is declared outside it.
            testing_support::FileSizeLimit full(limit);
            result = forms::copyFileAtomically(path("books.db"), path("target/books.db"));
        }
        EXPECT_EQ(result.status, forms::CopyStatus::Failed) << limit;
        // The message must end with the system's own text for a file that is too large, not merely
        // say that writing failed.
        EXPECT_TRUE(result.error.endsWith(QStringLiteral("：文件太大")))
            << limit << ": " << result.error.toStdString();
        EXPECT_EQ(read("target/books.db"), QByteArray("the old backup"));
        EXPECT_EQ(entries("target"), QStringList{"books.db"});
    }
}


TEST_F(FileCopyTest, ACopyThatFailsItsCheckLeavesTheTargetAsItWas) {
    write("books.db", "new content");
    ASSERT_TRUE(QDir(dir.path()).mkdir("target"));
    write("target/books.db", "the old backup");
    QString checked;
    // The check gets the path of the finished temporary copy and answers with an error text. A
    // non-empty answer stops the replacement and becomes part of the reported error.
    const auto refuse = [&](const QString& temporary) {
        checked = temporary;
        QFile f(temporary);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("new content"));  // the whole copy is what is checked
        return QStringLiteral("damaged");
    };
    const auto result = forms::copyFileAtomically(path("books.db"), path("target/books.db"), {}, refuse);
    EXPECT_EQ(result.status, forms::CopyStatus::Failed);
    EXPECT_TRUE(result.error.contains("damaged")) << result.error.toStdString();
    // The temporary copy has to lie in the target's own folder, because a rename is atomic only
    // within one file system.
    EXPECT_TRUE(QFileInfo(checked).absolutePath() == QFileInfo(path("target/books.db")).absolutePath());
    EXPECT_EQ(read("target/books.db"), QByteArray("the old backup"));
    EXPECT_EQ(entries("target"), QStringList{"books.db"});

    // The same copy with a check that returns no error goes through, so it was the check's answer
    // that held it back before.
    const auto accepted = forms::copyFileAtomically(path("books.db"), path("target/books.db"), {},
                                                    [](const QString&) { return QString(); });
    ASSERT_TRUE(accepted.ok()) << accepted.error.toStdString();
    EXPECT_EQ(read("target/books.db"), QByteArray("new content"));
}

TEST_F(FileCopyTest, WrittenContentReplacesTheTargetOnlyWhenWhole) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("target"));
    write("target/books.db", "the old backup");
    const struct {
        const char* name;
        forms::CopyStatus outcome;
    } cases[] = {{"cancelled", forms::CopyStatus::Cancelled}, {"failed", forms::CopyStatus::Failed}};
    for (const auto& c : cases) {
        // Here the caller writes the temporary file, and the status it returns decides what
        // follows. For anything but Copied the half-written file is removed, the target stays, and
        // the status is passed on.
        const auto result = forms::writeFileAtomically(
            path("target/books.db"),
            [&](const QString& temporary) {
                QFile f(temporary);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("half");
                return forms::CopyResult{c.outcome, "stopped"};
            },
            QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(result.status, c.outcome) << c.name;
        EXPECT_EQ(read("target/books.db"), QByteArray("the old backup")) << c.name;
        EXPECT_EQ(entries("target"), QStringList{"books.db"}) << c.name;
    }
    const auto result = forms::writeFileAtomically(
        path("target/new.db"),
        [](const QString& temporary) {
            QFile f(temporary);
            f.open(QIODevice::WriteOnly);
            f.write("whole");
            return forms::CopyResult{forms::CopyStatus::Copied, QString()};
        },
        QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(read("target/new.db"), QByteArray("whole"));
    // The mode given in the call applies to a new target, which has no earlier mode to keep.
    EXPECT_EQ(QFile::permissions(path("target/new.db")) & 0x0077, 0);
}

TEST_F(FileCopyTest, AReplacedFileKeepsItsModeUnlessOneIsChosen) {
    write("new.db", "new content");
    // The target is read-only even to its owner. Replacing it by a rename needs write access to
    // the folder, not to the file.
    write("target.db", "old content", QFile::ReadOwner | QFile::ReadGroup);
    forms::Replacing replacing;
    // A mode set here takes the place of the old file's own: group read is gone afterwards and
    // owner write is added.
    replacing.permissions = QFile::ReadOwner | QFile::WriteOwner;
    const forms::CopyResult chosen = forms::copyFileAtomically(path("new.db"), path("target.db"), {}, {}, replacing);
    ASSERT_TRUE(chosen.ok()) << chosen.error.toStdString();
    EXPECT_EQ(read("target.db"), QByteArray("new content"));
    EXPECT_EQ(QFile::permissions(path("target.db")) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

    // Puts the read-only mode back for the second half. The file can be opened for writing here
    // because the first copy left it writable to its owner.
    write("target.db", "old content", QFile::ReadOwner | QFile::ReadGroup);
    const forms::CopyResult plain = forms::copyFileAtomically(path("new.db"), path("target.db"));
    ASSERT_TRUE(plain.ok()) << plain.error.toStdString();
    // Without a chosen mode, the result has the old target's permissions and not those of the
    // source, which its owner can write.
    EXPECT_EQ(QFile::permissions(path("target.db")) & 0x7077, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_EQ(entries(QString()), (QStringList{"new.db", "target.db"}));
}

// The checked copy is handed to the caller in place of the rename, locked as a copy at work, and
// removed afterwards whatever the caller made of it.
TEST_F(FileCopyTest, ACheckedCopyIsHandedOnAndRemovedAfterwards) {
    write("backup.db", "new content");
    write("books.db", "old content");
    // Tries to take the lock through a second open of the file. An flock lock belongs to the open
    // file and not to the process, so the attempt conflicts even though the copy is held by this
    // same process. LOCK_NB makes it fail at once with EWOULDBLOCK instead of waiting, and a lock
    // it does obtain goes again with close().
    const auto lockedElsewhere = [](const QString& file) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            ::close(fd);
        return locked;
    };
    const auto accept = [](const QString&) { return QString(); };
    // Whatever the callback returns comes back as the result, and the temporary copy is removed in
    // all three cases.
    for (const forms::CopyStatus outcome : {forms::CopyStatus::Copied, forms::CopyStatus::Cancelled, forms::CopyStatus::Failed}) {
        SCOPED_TRACE(int(outcome));
        QString handed;
        const forms::CopyResult result =
            forms::copyFileThrough(path("backup.db"), path("books.db"), {}, accept, [&](const QString& copy) {
                handed = copy;
                QFile f(copy);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), QByteArray("new content"));
                // The copy lies beside the target, so a callback could still move it into place
                // within one file system.
                EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(path("books.db")).absolutePath());
                EXPECT_TRUE(lockedElsewhere(copy));
                return forms::CopyResult{outcome, "told"};
            });
        EXPECT_EQ(result.status, outcome);
        EXPECT_FALSE(handed.isEmpty());
        // Holds for Copied as well: the callback here only reads the copy, and copyFileThrough()
        // does not touch the target itself.
        EXPECT_EQ(read("books.db"), QByteArray("old content"));
        EXPECT_EQ(entries(QString()), (QStringList{"backup.db", "books.db"}));
    }
    // A copy refused by its check, or cancelled, is handed to nobody.
    bool handed = false;
    // Would report success if it were called, so handed is what shows that neither call below got
    // that far.
    const auto place = [&](const QString&) {
        handed = true;
        return forms::CopyResult{forms::CopyStatus::Copied, QString()};
    };
    // The copy is complete here, but the check refuses it, which ends in Failed before the
    // hand-over.
    EXPECT_EQ(forms::copyFileThrough(path("backup.db"), path("books.db"), {},
                                     [](const QString&) { return QStringLiteral("damaged"); }, place)
                  .status,
              forms::CopyStatus::Failed);
    // The check would accept, but the first progress report cancels the copy, so the outcome is
    // Cancelled and not Failed.
    EXPECT_EQ(forms::copyFileThrough(path("backup.db"), path("books.db"), [](qint64, qint64) { return false; }, accept,
                                     place)
                  .status,
              forms::CopyStatus::Cancelled);
    EXPECT_FALSE(handed);
    EXPECT_EQ(entries(QString()), (QStringList{"backup.db", "books.db"}));
}
