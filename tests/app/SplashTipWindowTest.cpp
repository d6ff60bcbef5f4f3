// The splash window and the tip of the day.
#include "Version.h"
#include "app/frmSplash.h"
#include "app/frmTip.h"
#include "app/modMain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Each test process keeps its own per-user settings, so that tests running side by side never
// meet in the same settings file.
void isolateUserSettings() {
    // The static directory is made on the first call and lives until the process ends, so later
    // calls set the same paths again.
    static QTemporaryDir dir;
    // setPath does not affect QSettings objects that already exist, so this has to run before a
    // test touches the settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// A label that is not found gives "<missing>", so the comparison fails with a readable text
// instead of the test crashing on a null pointer.
QString labelText(QWidget* w, const char* name) {
    QLabel* label = w->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

class TipTest : public ::testing::Test {
protected:
    // The settings are redirected before SetStartupSetting writes anything. Starting from "0" lets
    // a test see that opening the window is what changes the setting to "1".
    void SetUp() override {
        isolateUserSettings();
        modMain::SetProgramFolder(folder.path());
        frmTip::SetStartupSetting("0");
    }
    void TearDown() override {
        modMain::SetProgramFolder(QString());
        // The settings directory outlives the single test, unlike folder, so the group is removed
        // here to keep one test's values from reaching the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "quorvex").remove("Options");
    }
    // WriteOnly empties an existing file, so each case replaces the one before. The file is closed
    // on return, which puts the bytes on disk before a frmTip reads them. A failed ASSERT leaves
    // only this helper, not the calling test.
    void writeTips(const QByteArray& bytes) {
        QFile f(QDir(folder.path()).filePath("TIPOFDAY.TXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir folder;
};

}  // namespace

TEST(SplashTest, ShowsTitleVersionAndCompanyAndIsDiscardedWhenClosed) {
    QPointer<frmSplash> splash = new frmSplash;
    EXPECT_EQ(labelText(splash, "lblProductName"), QStringLiteral(QV_APP_TITLE));
    EXPECT_EQ(labelText(splash, "lblVersion"), QStringLiteral("标准版 V1.02 for "));
    EXPECT_EQ(labelText(splash, "lblCompany"), QStringLiteral(QV_COMPANY));
    EXPECT_TRUE(labelText(splash, "lblPlatform").startsWith(' '));
    splash->Display();
    EXPECT_TRUE(splash->isVisible());
    splash->close();
    // No event loop runs here, so the deletion that close() posted is delivered by hand; only then
    // does the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

TEST_F(TipTest, WithoutTipsFileExplainsAndStillTurnsTipsOn) {
    auto* tip = new frmTip;
    EXPECT_EQ(frmTip::StartupSetting(), "1");
    EXPECT_TRUE(tip->findChild<QCheckBox*>("chkLoadTipsAtStartup")->isChecked());
    const QString explanation = tip->TipText();
    EXPECT_EQ(explanation, QStringLiteral("文件 TIPOFDAY.TXT 没有被找到吗? \n\n创建文本文件名为 TIPOFDAY.TXT "
                                          "使用记事本每行写一条提示。 然后将它存放在应用程序所在的目录 "));
    // With no tips loaded there is nothing to step to, so the button has to leave the explanation
    // standing.
    tip->findChild<QPushButton*>("cmdNextTip")->click();
    EXPECT_EQ(tip->TipText(), explanation);
    EXPECT_FALSE(tip->LoadTips(QString()));
    delete tip;
}

// All three line endings split tips. A break at the end closes the last tip and adds no empty one,
// while an empty line in between counts: "a\n\nb\n" gives "a", "" and "b".
TEST_F(TipTest, EveryLineIsATip) {
    const struct {
        QByteArray file;
        QStringList tips;
    } cases[] = {
        {"only one", {"only one"}},
        {"first\nlast without break", {"first", "last without break"}},
        {"first\r\nsecond\r\n", {"first", "second"}},
        {"first\rsecond\r", {"first", "second"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"", {}},
        {"记账凭证\n过帐", {"记账凭证", "过帐"}},
    };
    for (const auto& c : cases) {
        writeTips(c.file);
        frmTip tip;
        EXPECT_EQ(tip.Tips(), c.tips) << c.file.constData();
        // Which tip comes first is left open, so the shown text only has to be one of the list. An
        // empty file has no list to compare with and is skipped.
        if (!c.tips.isEmpty()) {
            EXPECT_TRUE(c.tips.contains(tip.TipText())) << c.file.constData();
        }
    }
}

TEST_F(TipTest, ChineseCodePageFileIsRead) {
    QStringEncoder gb("GB18030");
    // Whether this encoding is available depends on the Qt build, so the test stops here rather
    // than writing a meaningless file.
    ASSERT_TRUE(gb.isValid());
    // The first character is encoded as the bytes B0 B4, which cannot begin UTF-8 text, so reading
    // the file as UTF-8 would not return this tip.
    writeTips(gb.encode(QStringLiteral("按凭证录入开始记帐。")));
    frmTip tip;
    EXPECT_EQ(tip.Tips(), QStringList{"按凭证录入开始记帐。"});
}

TEST_F(TipTest, OneTipAlwaysComesBackAndUntickingTurnsTipsOff) {
    writeTips("the only tip\n");
    auto* tip = new frmTip;
    for (int i = 0; i < 5; ++i) {
        tip->findChild<QPushButton*>("cmdNextTip")->click();
        EXPECT_EQ(tip->TipText(), "the only tip");
    }
    // The box is ticked when the window opens, so one click unticks it. The setting is checked
    // before cmdOk is pressed: it is stored by the click itself.
    tip->findChild<QCheckBox*>("chkLoadTipsAtStartup")->click();
    EXPECT_EQ(frmTip::StartupSetting(), "0");
    QPointer<frmTip> guard(tip);
    tip->findChild<QPushButton*>("cmdOk")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Closing must not write the setting again, or the user's choice would be lost.
    EXPECT_EQ(frmTip::StartupSetting(), "0");

    // Opening it again (from the menu) turns them back on.
    frmTip again;
    EXPECT_EQ(frmTip::StartupSetting(), "1");
}
