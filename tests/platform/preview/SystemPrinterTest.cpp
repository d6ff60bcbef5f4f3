/*
 * Draws sheets on a SystemPrinter, ends them and inspects the PDF files that appear in a temporary
 * folder. Print-to-file mode and the target folder are static settings, so the fixture sets them
 * before a test and resets the folder afterwards. BeginRun starts a run and supplies the report
 * name used in the file names. EndDoc then turns what was drawn since the previous sheet into one
 * PDF, or raises a NumberedError when the file cannot be written. The list of written files and
 * the message built from it belong to the current run.
 */
#include "platform/engine/NumberedError.h"
#include "platform/preview/SystemPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using preview::SystemPrinter;

namespace {

// Sheets go to PDF files in a folder of the test's own.
class PrintToFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SystemPrinter::SetPrintToFile(true);
        SystemPrinter::SetPrintFolder(folder.path());
    }
    // The folder setting is static, so without this reset it would go on naming a directory that
    // QTemporaryDir deletes when the fixture is destroyed.
    void TearDown() override { SystemPrinter::SetPrintFolder(QString()); }

    QStringList pdfs() const { return QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name); }

    static void drawSomething(SystemPrinter& p) {
        p.setCurrentX(1000);
        p.setCurrentY(1000);
        p.PrintA(QStringLiteral("总分类帐 1,234.56"));
        p.LineA(1000, 1500, 8000, 1500);
    }

    QTemporaryDir folder;
    SystemPrinter printer;
};

}  // namespace

TEST_F(PrintToFiles, OneFilePerSheetAndNoneWhenNothingWasDrawn) {
    EXPECT_FALSE(printer.hasPrinter());
    printer.BeginRun(QStringLiteral("总分类帐"), false);
    printer.EndDoc();  // nothing drawn: no sheet
    printer.PrintA(QString());  // an empty print opens no sheet either
    printer.EndDoc();
    EXPECT_TRUE(pdfs().isEmpty());
    EXPECT_TRUE(printer.WrittenMessage().isEmpty());

    drawSomething(printer);
    printer.EndDoc();
    // The caller sets the number, it is not counted from the files: the second file of this run
    // must carry 3, not 2.
    printer.SetSheetNumber(3);
    drawSomething(printer);
    printer.EndDoc();

    const QStringList files = printer.writtenFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(pdfs().size(), 2);
    // The one capture group is the sheet number. A name that does not match yields an empty
    // capture, so the two comparisons below check the whole name pattern as well.
    const QRegularExpression name(QStringLiteral("^总分类帐_\\d{8}_\\d{6}_第(\\d)张\\.pdf$"));
    EXPECT_EQ(name.match(QFileInfo(files[0]).fileName()).captured(1), QStringLiteral("1"));
    EXPECT_EQ(name.match(QFileInfo(files[1]).fileName()).captured(1), QStringLiteral("3"));
    for (const QString& f : files) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5) == "%PDF-") << f.toStdString();
    }
    // After a sheet the page is blank and ready for the next one.
    EXPECT_TRUE(printer.page().items.empty());
}

TEST_F(PrintToFiles, ASecondRunNeverOverwritesTheFirst) {
    for (int run = 0; run < 3; ++run) {
        printer.BeginRun(QStringLiteral("明细分类帐"), false);
        drawSomething(printer);
        printer.EndDoc();
    }
    // Three runs within the same second give three files: the later ones numbered.
    EXPECT_EQ(pdfs().size(), 3);
    EXPECT_EQ(printer.writtenFiles().size(), 1);  // a run lists only its own files
}

TEST_F(PrintToFiles, AFileNameKeepsTheReportWithoutBlanksOrSeparators) {
    // Blanks disappear, while the slash and the colon each become an underscore. One more
    // underscore separates the report name from what follows it.
    printer.BeginRun(QStringLiteral(" 记 帐 凭 证/a:b "), false);
    drawSomething(printer);
    printer.EndDoc();
    ASSERT_EQ(printer.writtenFiles().size(), 1);
    EXPECT_TRUE(QFileInfo(printer.writtenFiles().front()).fileName().startsWith(QStringLiteral("记帐凭证_a_b_")))
        << printer.writtenFiles().front().toStdString();
}

TEST_F(PrintToFiles, WrittenMessageNamesTheFileOrTheFolder) {
    printer.BeginRun(QStringLiteral("凭证"), false);
    drawSomething(printer);
    printer.EndDoc();
    EXPECT_EQ(printer.WrittenMessage(), QStringLiteral("已打印到文件：") + QDir::toNativeSeparators(printer.writtenFiles().front()));
    // No BeginRun in between, so this sheet joins the same run. With two files written, the
    // message names their folder instead of a single file.
    drawSomething(printer);
    printer.EndDoc();
    EXPECT_EQ(printer.WrittenMessage(), QStringLiteral("已打印到文件：") + QDir::toNativeSeparators(QDir(folder.path()).absolutePath()));
}

TEST_F(PrintToFiles, UnwritableFolderRaisesTheCauseAndReportsNoFile) {
    // A regular file where the folder should be: no folder can be made there, even as root.
    const QString blocker = folder.filePath(QStringLiteral("not-a-folder"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Replaces the folder chosen in SetUp. The path runs through a regular file, so creating "sub"
    // beneath it has to fail.
    SystemPrinter::SetPrintFolder(blocker + QStringLiteral("/sub"));
    printer.BeginRun(QStringLiteral("总分类帐"), false);
    drawSomething(printer);
    try {
        printer.EndDoc();
        ADD_FAILURE() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), preview::preview_error::FileAccess);
        EXPECT_TRUE(e.description().contains(QStringLiteral("not-a-folder"))) << e.what();
    }
    EXPECT_TRUE(printer.writtenFiles().isEmpty());
    EXPECT_TRUE(printer.WrittenMessage().isEmpty());
    EXPECT_TRUE(printer.page().items.empty());  // the failed sheet is not sent again with the next
}

TEST_F(PrintToFiles, SheetIsWholeA4AndLandscapeSwapsTheSides) {
    // One printer serves both cases, so the second also shows that BeginRun replaces the
    // orientation of the run before. The scale equals the paper size, with no margin taken off.
    const struct { bool landscape; double width, height; } cases[] = {
        {false, preview::kA4Width, preview::kA4Height},
        {true, preview::kA4Height, preview::kA4Width},
    };
    for (const auto& c : cases) {
        printer.BeginRun(QStringLiteral("总分类帐"), c.landscape);
        EXPECT_EQ(printer.PaperWidth(), c.width);
        EXPECT_EQ(printer.PaperHeight(), c.height);
        EXPECT_EQ(printer.ScaleWidth(), c.width);
        EXPECT_EQ(printer.ScaleHeight(), c.height);
    }
}
