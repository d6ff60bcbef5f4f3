// Backing up the books into a folder the user chooses.
#include "app/frmBackUp.h"
#include "app/modMain.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class BackupTest : public ::testing::Test {
protected:
    QString backupFile() const { return QDir(target.path()).filePath("samples.mdb"); }
    TempProgramFolder folder;
    QTemporaryDir target;
    MessageRecorder recorder;
};

}  // namespace

TEST_F(BackupTest, CopiesTheBooksIntoTheTypedFolder) {
    frmBackUp w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据备份"));
    // It starts at the program folder, whose files it lists.
    EXPECT_EQ(QDir(w.txtPath()->text()), QDir(folder.path()));
    EXPECT_FALSE(w.fileList()->findItems("samples.mdb", Qt::MatchExactly).isEmpty());

    // Browsing moves the path; typed text after browsing is what the copy uses.
    w.showFolder(QDir::tempPath());
    EXPECT_EQ(QDir(w.txtPath()->text()), QDir(QDir::tempPath()));
    w.txtPath()->setText(target.path());
    w.startButton()->click();

    EXPECT_EQ(bytes(backupFile()), bytes(folder.dbPath()));
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("备份完成，请妥善保存备份数据！"));
    EXPECT_EQ(recorder.messages[0].icon, forms::Icon::None);
}

TEST_F(BackupTest, AnExistingBackupIsReplacedOnlyAfterYes) {
    {
        QFile old(backupFile());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old backup");
    }
    frmBackUp w;
    w.txtPath()->setText(target.path() + "/");

    recorder.answers = {forms::Answer::No};
    w.startButton()->click();
    EXPECT_EQ(bytes(backupFile()), QByteArray("the old backup"));
    ASSERT_EQ(recorder.messages.size(), 1);  // the question, and no completion
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("文件已存在，是否替换？"));
    EXPECT_EQ(recorder.messages[0].buttons, forms::Buttons::YesNo);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"samples.mdb"});

    recorder.answers = {forms::Answer::Yes};
    w.startButton()->click();
    EXPECT_EQ(bytes(backupFile()), bytes(folder.dbPath()));
    EXPECT_EQ(recorder.last(), QStringLiteral("备份完成，请妥善保存备份数据！"));
}

TEST_F(BackupTest, AFolderThatCannotTakeTheCopyIsReported) {
    const QByteArray books = bytes(folder.dbPath());
    for (const QString& typed : {QString(), QStringLiteral("relative/folder"),
                                 QStringLiteral("/nonexistent/folder"), folder.path()}) {
        recorder.messages.clear();
        frmBackUp w;
        w.txtPath()->setText(typed);
        w.startButton()->click();
        ASSERT_EQ(recorder.messages.size(), 1) << typed.toStdString();
        EXPECT_TRUE(recorder.messages[0].text.startsWith("Error in application:")) << typed.toStdString();
    }
    EXPECT_EQ(bytes(folder.dbPath()), books);
}
