// The installation settings file: values read as written, by hand or by save().
#include "app/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Every test gets its own empty directory, so no settings file exists until write() or save()
// makes one. Reading and writing go through raw bytes, which keeps the line endings exactly as the
// test states them.
class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QString::fromLatin1(InstallationSettings::kFileName)); }
    void write(const QByteArray& text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A file that cannot be opened reads as empty text, so the comparisons on its contents fail
    // instead.
    QString read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    InstallationSettings load() const { return InstallationSettings::load(dir.path()); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SettingsFile, HandWrittenValuesAreReadToTheEndOfTheirLine) {
    // A comment sign counts only at the start of a line; inside a value ";", "#", "=" and "," are
    // plain text. Blanks around a value are dropped, so "\t;#=, 密码 ;" reads as ";#=, 密码 ;". Quotes
    // are taken off only when they enclose the whole value, which is why "东城"站 keeps its own.
    write("; written by hand\r\n"
          "[Connection]\r\n"
          "WorkgroupUser = 管理员 甲 \r\n"
          "WorkgroupPassword=a;b,c=d#e \"f\" g\r\n"
          "DatabasePassword=\t;#=, 密码 ;\r\n"
          "\r\n"
          "[Program]\n"
          "# the log of this desk\n"
          "EventLogFile=/var/log/quorvex events;1.log\n"
          "Organisation=\"东城\"站\n"
          "SysInfoCommand=\n"
          "MinimumHashCost=true\n");
    const InstallationSettings s = load();
    EXPECT_EQ(s.workgroupUser, "管理员 甲");
    EXPECT_EQ(s.workgroupPassword, "a;b,c=d#e \"f\" g");
    EXPECT_EQ(s.databasePassword, ";#=, 密码 ;");
    EXPECT_EQ(s.eventLogFile, "/var/log/quorvex events;1.log");
    EXPECT_EQ(s.organisation, "\"东城\"站");
    // A key with nothing after "=" and a key that is absent, as for pdfFolder, both read as empty
    // here.
    EXPECT_EQ(s.sysInfoCommand, "");
    EXPECT_EQ(s.pdfFolder, "");
    EXPECT_TRUE(s.minimumHashCost);
}

TEST_F(SettingsFile, MissingFileOrKeysGiveTheDefaults) {
    const InstallationSettings none = load();
    EXPECT_EQ(none.workgroupPassword, "q7#Lw&Zp+3;Rd%");
    EXPECT_FALSE(none.minimumHashCost);
    // The key under [Other] has a known name but the wrong section, so it must not replace the
    // default.
    write("[Connection]\nWorkgroupUser=甲\n[Other]\nWorkgroupPassword=not ours\n");
    const InstallationSettings some = load();
    EXPECT_EQ(some.workgroupUser, "甲");
    EXPECT_EQ(some.workgroupPassword, "q7#Lw&Zp+3;Rd%");
    EXPECT_EQ(some.databasePassword, none.databasePassword);
}

TEST_F(SettingsFile, EverySecretComesBackFromSaveAndReadsPlainInTheFile) {
    // A value stands plain unless reading it back would change it. Quotes are needed when it is
    // itself enclosed in quotes, has blanks at an end, or holds control characters or a line
    // separator. A single quote sign encloses nothing and stays plain, but a value of two quote
    // signs would read back as empty. The literal "\x01" "1f" is split because a hex escape would
    // otherwise swallow the digits that follow.
    const struct {
        QString value;
        const char* line;  // as it stands in the file; null: quoted
    } cases[] = {
        {"q7#Lw&Zp+3;Rd%", "q7#Lw&Zp+3;Rd%"},
        {"a,b;c=d", "a,b;c=d"},
        {"say \"hi\" twice", "say \"hi\" twice"},
        {"#hash ;semi", "#hash ;semi"},
        {"中文 密码；", "中文 密码；"},
        {"back\\slash\\n", "back\\slash\\n"},
        {"@at", "@at"},
        {"\"", "\""},
        {"", ""},
        {"\"whole\"", nullptr},
        {"\"\"", nullptr},
        {"@\"x\"", "@\"x\""},
        {"\"@x\"", nullptr},
        {"  spaced  ", nullptr},
        {"line\nbreak\r\tx\x01" "1f", nullptr},
        {QStringLiteral("x\u2028y"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // From the second case on, this loads what the previous case saved, so each save has to
        // replace existing lines.
        InstallationSettings s = load();
        s.workgroupPassword = c.value;
        s.databasePassword = c.value;
        s.organisation = c.value;
        s.save(dir.path());
        const InstallationSettings back = load();
        EXPECT_EQ(back.workgroupPassword, c.value);
        EXPECT_EQ(back.databasePassword, c.value);
        EXPECT_EQ(back.organisation, c.value);
        EXPECT_EQ(back.workgroupUser, s.workgroupUser);
        const QStringList lines = read().split(u'\n');
        // Exactly one line may hold the key: a save that appended instead of replacing would leave
        // two after the second case.
        EXPECT_EQ(lines.filter(QRegularExpression("^WorkgroupPassword=")).size(), 1);
        if (c.line)
            EXPECT_TRUE(lines.contains("WorkgroupPassword=" + QString::fromUtf8(c.line)));
        else
            EXPECT_TRUE(lines.filter(QRegularExpression("^WorkgroupPassword=\".*\"$")).size() == 1);
    }
    // The file holds passwords, so once the owner's read and write bits are masked out nothing may
    // remain: no access for group or others, and no execute bit. Qt reports the rights of the
    // current user separately, hence the User flags.
    EXPECT_EQ(QFile::permissions(path()) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST_F(SettingsFile, QuotedValuesOfEarlierVersionsStillRead) {
    // As earlier versions wrote them: quoted when holding ";", "," or "=", or blanks at an end.
    write("[Connection]\n"
          "DatabasePassword=\"a=b\"\n"
          "WorkgroupPassword=\"q7#Lw&Zp+3;Rd%\"\n"
          "WorkgroupUser=\"  spaced  \"\n"
          "\n"
          "[Program]\n"
          "EventLogFile=\"x\\\\y;\"\n"
          "MinimumHashCost=false\n"
          "Organisation=\"@@at;\\\"x\\\"\"\n"
          "SysInfoCommand=\" x\\x1y\\x1f\\x31z,\\t\"\n");
    const InstallationSettings s = load();
    EXPECT_EQ(s.databasePassword, "a=b");
    EXPECT_EQ(s.workgroupPassword, "q7#Lw&Zp+3;Rd%");
    EXPECT_EQ(s.workgroupUser, "  spaced  ");
    EXPECT_EQ(s.eventLogFile, "x\\y;");
    EXPECT_FALSE(s.minimumHashCost);
    EXPECT_EQ(s.organisation, "@at;\"x\"");
    EXPECT_EQ(s.sysInfoCommand, QStringLiteral(" x\x01y\x1f" "1z,\t"));
}

TEST_F(SettingsFile, SaveChangesOnlyItsOwnLines) {
    write("; kept\n"
          "[Connection]\n"
          "WorkgroupUser=old\n"
          "Extra=someone else's; value\n"
          "\n"
          "[Elsewhere]\n"
          "Key=v\n");
    InstallationSettings s = load();
    s.workgroupUser = "new";
    s.eventLogFile = "/tmp/events.log";
    s.save(dir.path());
    const QString text = read();
    // A key already present is changed where it stands, and lines the program does not know stay
    // in place. Missing keys of a section go after its last line, before the blank line that ends
    // it.
    EXPECT_TRUE(text.startsWith("; kept\n[Connection]\nWorkgroupUser=new\nExtra=someone else's; value\n"
                                "WorkgroupPassword=q7#Lw&Zp+3;Rd%\nDatabasePassword="))
        << text.toStdString();
    // A section that is missing altogether is added at the end of the file, set off by a blank
    // line.
    EXPECT_TRUE(text.contains("\n\n[Elsewhere]\nKey=v\n\n[Program]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nEventLogFile=/tmp/events.log\n")) << text.toStdString();
    EXPECT_EQ(load().eventLogFile, "/tmp/events.log");
}
