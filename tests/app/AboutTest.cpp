// The about box: its texts, the owner and organisation, and the system-information program.
#include "Version.h"
#include "app/InstallationSettings.h"
#include "app/frmAbout.h"
#include "app/modMain.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Checks what the about box shows and what its system-information button does, against settings
// kept in a temporary program folder. The fixture points modMain at that folder before a test and
// resets it afterwards. A test writes its settings through configure() and then builds frmAbout,
// which is read by the object names of its labels or driven by a click or a direct call. Message
// boxes are caught by a MessageRecorder, so a test can count and compare them.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override { modMain::SetProgramFolder(dir.path()); }
    void TearDown() override { modMain::SetProgramFolder(QString()); }
    // Loads the settings before changing two of them, so the rest are saved back as they were
    // read.
    void configure(const QString& organisation, const QString& sysInfo) {
        InstallationSettings s = InstallationSettings::load(dir.path());
        s.organisation = organisation;
        s.sysInfoCommand = sysInfo;
        s.save(dir.path());
    }
    // An absent label yields "<missing>", so a renamed widget fails the comparison with a readable
    // text instead of dereferencing null.
    static QString label(const QWidget& w, const char* name) {
        const auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing>");
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(AboutTest, ShowsVersionInformationOwnerAndOrganisation) {
    configure(QStringLiteral("北方测试单位"), QString());
    frmAbout w;
    const QString title = QStringLiteral(QV_APP_TITLE);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("关于 ") + title);
    EXPECT_EQ(label(w, "lblTitle"), title);
    EXPECT_EQ(label(w, "lblVersion"), QStringLiteral("版本 ") + QStringLiteral(QV_VERSION_TEXT));
    EXPECT_EQ(label(w, "LblCompanyName"), QStringLiteral(QV_COMPANY));
    EXPECT_EQ(label(w, "lblDescription"), QStringLiteral(QV_LEGAL_NOTICE));
    EXPECT_EQ(label(w, "lblUerAndCorp"), QStringLiteral("此软件的使用权属于"));
    EXPECT_EQ(label(w, "lblUserCorp"), QStringLiteral("北方测试单位"));
    const QString owner = frmAbout::AccountOwnerName();
    // The account may have no owner name; the label then keeps its design text.
    EXPECT_EQ(label(w, "lblUserName"), owner.isEmpty() ? QStringLiteral("用户名称") : owner);
}

TEST_F(AboutTest, WithoutOrganisationTheDesignTextStays) {
    // An organisation of blanks alone counts as none.
    configure(QStringLiteral("   "), QString());
    frmAbout w;
    EXPECT_EQ(label(w, "lblUserCorp"), QStringLiteral("组织名称"));
}

TEST_F(AboutTest, SystemInformationUnavailable) {
    // No command at all and a command whose program does not exist must end in the same single
    // message.
    for (const QString& command : {QString(), QStringLiteral("/nonexistent/sysinfo --all")}) {
        configure(QString(), command);
        MessageRecorder recorder;
        frmAbout w;
        QTest::mouseClick(w.findChild<QPushButton*>("cmdSysInfo"), Qt::LeftButton);
        ASSERT_EQ(recorder.messages.size(), 1) << command.toStdString();
        EXPECT_EQ(recorder.messages[0].text, QStringLiteral("此时系统信息不可用"));
        EXPECT_EQ(recorder.messages[0].icon, forms::Icon::None);
    }
}

TEST_F(AboutTest, SystemInformationProgramStartsWithoutAShell) {
    // A shell would run the second touch and split "a b"; started directly, each argument
    // is one file name.
    const QString spaced = QDir(dir.path()).filePath("a b");
    const QString semicolon = QDir(dir.path()).filePath("c;touch d");
    // The quotes keep each path one argument. Both paths go into one arg() call, so a "%1" inside
    // the first could not be filled by the second.
    configure(QString(), QStringLiteral("touch \"%1\" \"%2\"").arg(spaced, semicolon));
    MessageRecorder recorder;
    frmAbout w;
    w.StartSysInfo();
    EXPECT_TRUE(recorder.messages.isEmpty());
    // The program runs on its own; wait for its files (a bound on waiting, not on speed).
    for (int i = 0; i < 1000 && !(QFileInfo::exists(spaced) && QFileInfo::exists(semicolon)); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(QFileInfo::exists(spaced));
    EXPECT_TRUE(QFileInfo::exists(semicolon));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("d")));
    // Splitting the first argument at its space would have created this file.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("a")));
}
