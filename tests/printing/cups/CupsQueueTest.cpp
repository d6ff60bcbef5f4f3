// Printing through a real CUPS queue: a private cupsd (its own configuration, spool and socket in a
// temporary folder) with a cups-pdf printer whose sheet has unprintable margins, as most printers'
// have. A general-ledger sheet and a voucher sheet are printed through it: the job the queue
// receives must hold every text where the preview shows it, and the PDF the queue writes the same
// ink at the same places. Skips, saying why, where no CUPS daemon can run.
#include "platform/preview/SystemPrinter.h"
#include "platform/preview/ctlPreViewPrint.h"
#include "printing/CPreViewPrint.h"
#include "printing/GridSheet.h"
#include "printing/VoucherSheet.h"
#include "tests/printing/PageReading.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTransform>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace printing;

namespace {

constexpr double kTwipsPerPoint = 20;
// The test printer's unprintable margins on an A4 sheet, points: left, bottom, right, top.
constexpr double kMarginLeft = 18, kMarginBottom = 24, kMarginRight = 18, kMarginTop = 30;
// How far a word on paper may lie from where the preview puts it (font metrics of the PDF
// differ slightly from the screen's), points.
constexpr double kTolerance = 3;

QString tool(const char* name) {
    QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QString::fromLatin1(name), {"/usr/sbin", "/sbin"});
    return path;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Runs a command-line tool to its end (at most 30 s); its output, or empty with `ok` false.
QString run(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(30000);
    if (!done) {
        p.kill();
        p.waitForFinished(2000);
    }
    if (ok)
        *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAll());
}

// A private CUPS scheduler and its one queue, the default printer of this process.
class PrivateCups {
public:
    // Empty when it runs; otherwise why it cannot.
    QString start() {
        if (geteuid() != 0)
            return QStringLiteral("a cups-pdf queue needs root (its backend runs as root only)");
        cupsd_ = tool("cupsd");
        lpadmin_ = tool("lpadmin");
        lpstat_ = tool("lpstat");
        pdftotext_ = tool("pdftotext");
        pdftoppm_ = tool("pdftoppm");
        for (const auto& [path, what] :
             {std::pair{cupsd_, "cupsd (package cups)"}, {lpadmin_, "lpadmin"}, {lpstat_, "lpstat"},
              {pdftotext_, "pdftotext (package poppler-utils)"}, {pdftoppm_, "pdftoppm (package poppler-utils)"}})
            if (path.isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(what));
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")) || !QFileInfo::exists(kPpd))
            return QStringLiteral("the cups-pdf printer (package printer-driver-cups-pdf) is not installed");
        if (!dir_.isValid())
            return QStringLiteral("no temporary folder");
        // Filters run as the lp user: the folders must be reachable.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QDir d(dir_.path());
        for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "out"})
            d.mkpath(QString::fromLatin1(sub));
        socket_ = d.filePath(QStringLiteral("cups.sock"));
        const QString conf = d.filePath(QStringLiteral("etc/cupsd.conf"));
        const QString files = d.filePath(QStringLiteral("etc/cups-files.conf"));
        writeFile(conf, QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\n"
                                       "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                       "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                       "  </Limit>\n</Policy>\n")
                            .arg(socket_)
                            .toUtf8());
        writeFile(files, QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                        "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                                        "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                             .arg(dir_.path())
                             .toUtf8());

        // The backend reads its settings only from /etc/cups: one file of its own, named after
        // the queue's device, sends this queue's PDF files into the temporary folder.
        instance_ = QStringLiteral("quorvex-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        instanceConf_ = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(instance_);
        if (!writeFile(instanceConf_, QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/pdfspool\n"
                                                     "Log %1/log\nGrp lp\n")
                                          .arg(dir_.path())
                                          .toUtf8())) {
            instanceConf_.clear();
            return QStringLiteral("cannot write the cups-pdf settings into /etc/cups");
        }

        // A4 with margins: the sheet's usable area does not begin at its corner.
        QFile ppdIn(kPpd);
        if (!ppdIn.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1").arg(kPpd);
        QString ppd = QString::fromLatin1(ppdIn.readAll());
        const QString area = QStringLiteral("*ImageableArea A4/A4: \"0 0 595 842\"");
        if (!ppd.contains(area))
            return QStringLiteral("the cups-pdf printer description has no whole A4 sheet");
        ppd.replace(area, QStringLiteral("*ImageableArea A4/A4: \"%1 %2 %3 %4\"")
                              .arg(kMarginLeft)
                              .arg(kMarginBottom)
                              .arg(595 - kMarginRight)
                              .arg(842 - kMarginTop));
        const QString ppdPath = d.filePath(QStringLiteral("margins.ppd"));
        writeFile(ppdPath, ppd.toLatin1());

        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.start(cupsd_, {"-f", "-c", conf, "-s", files});
        if (!daemon_.waitForStarted(10000))
            return QStringLiteral("cupsd does not start: %1").arg(daemon_.errorString());

        qputenv("CUPS_SERVER", socket_.toUtf8());
        // The user's own choices (lpoptions, LPDEST) must not pick another printer.
        qputenv("HOME", dir_.path().toUtf8());
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");

        QDeadlineTimer deadline(20000);
        bool running = false;
        while (!deadline.hasExpired() && daemon_.state() == QProcess::Running) {
            if (run(lpstat_, {"-r"}).contains(QLatin1String("scheduler is running"))) {
                running = true;
                break;
            }
            QThread::msleep(100);
        }
        if (!running)
            return QStringLiteral("cupsd does not answer: %1 %2").arg(QString::fromUtf8(daemon_.readAll()), log());
        bool ok = false;
        const QString added =
            run(lpadmin_, {"-p", kQueue, "-E", "-v", QStringLiteral("cups-pdf:/") + instance_, "-P", ppdPath}, &ok);
        if (!ok)
            return QStringLiteral("lpadmin cannot add the queue: %1").arg(added);
        const QString defaulted = run(lpadmin_, {"-d", kQueue}, &ok);
        if (!ok)
            return QStringLiteral("lpadmin cannot make the queue the default: %1").arg(defaulted);
        return {};
    }

    ~PrivateCups() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
        if (!instanceConf_.isEmpty())
            QFile::remove(instanceConf_);
    }

    // Waits until the queue has sent every job and returns the PDF file the last one wrote; empty
    // when none came in time.
    QString waitForNewFile() {
        QDeadlineTimer deadline(90000);
        const QDir out(dir_.filePath(QStringLiteral("out")));
        while (!deadline.hasExpired()) {
            const QStringList files = out.entryList({"*.pdf"}, QDir::Files);
            if (files.size() > seen_.size() && run(lpstat_, {"-o", kQueue}).trimmed().isEmpty()) {
                for (const QString& f : files)
                    if (!seen_.contains(f)) {
                        seen_ << f;
                        return out.filePath(f);
                    }
            }
            QThread::msleep(200);
        }
        return {};
    }

    QString log() const {
        QFile f(dir_.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(3000)) : QString();
    }

    // The document the queue received for job `job` (the scheduler keeps it in its spool).
    QString jobDocument(int job) const {
        return dir_.filePath(QStringLiteral("spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
    }

    // The first page of a PDF file as an image of one pixel per point.
    QImage pageImage(const QString& pdf) const {
        const QString base = dir_.filePath(QStringLiteral("page"));
        QFile::remove(base + QStringLiteral(".png"));
        run(pdftoppm_, {"-r", "72", "-gray", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, base});
        return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    }

    QString pdftotext() const { return pdftotext_; }
    QString folder() const { return dir_.path(); }

private:
    static inline const QString kQueue = QStringLiteral("QuorvexTest");
    static inline const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    QTemporaryDir dir_{QStringLiteral("/tmp/qvcups-XXXXXX")};
    QString cupsd_, lpadmin_, lpstat_, pdftotext_, pdftoppm_;
    QString socket_, instance_, instanceConf_;
    QStringList seen_;
    QProcess daemon_;
};

struct Word {
    QString text;
    double x = 0, y = 0;  // top-left, points from the sheet's top-left corner
    double right = 0;
};

struct PaperPage {
    double width = 0, height = 0;  // points
    std::vector<Word> words;
};

// The first page of a PDF file as poppler reads it: its size and every word with its place.
PaperPage readPaper(const QString& pdftotext, const QString& pdf) {
    bool ok = false;
    const QString html = run(pdftotext, {"-bbox", "-f", "1", "-l", "1", pdf, "-"}, &ok);
    PaperPage page;
    static const QRegularExpression size(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"[-0-9.]+\">([^<]*)</word>"));
    if (const auto m = size.match(html); m.hasMatch()) {
        page.width = m.captured(1).toDouble();
        page.height = m.captured(2).toDouble();
    }
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(4);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        page.words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return page;
}

// The first word of every text the preview shows, with its place on the sheet (the usable area's
// origin added), points.
std::vector<Word> previewWords(const preview::Page& page) {
    std::vector<Word> words;
    for (const preview::PageItem& item : page.items) {
        if (item.kind != preview::PageItem::Text)
            continue;
        const QString first = item.text.simplified().section(QLatin1Char(' '), 0, 0);
        if (!first.isEmpty())
            words.push_back({first, (page.usableLeft + item.x1) / kTwipsPerPoint,
                             (page.usableTop + item.y1) / kTwipsPerPoint});
    }
    return words;
}

// True when `got` on paper shows `want` at its place. The reader joins texts that touch
// ("贷方" and "向" of two narrow cells) and parts texts where the font changes ("凭证号" "17"),
// so a word may begin the text, or hold it within its width on the same line.
bool shows(const Word& got, const Word& want) {
    if (std::abs(got.y - want.y) > kTolerance)
        return false;
    if (std::abs(got.x - want.x) <= kTolerance)
        return got.text.startsWith(want.text) || want.text.startsWith(got.text);
    return got.x < want.x && want.x < got.right && got.text.contains(want.text);
}

// Every preview word that does not stand on paper where the preview shows it, with where the
// same text stands on paper, if anywhere.
QStringList misplaced(const std::vector<Word>& expected, const PaperPage& paper) {
    QStringList wrong;
    for (const Word& want : expected) {
        if (std::any_of(paper.words.begin(), paper.words.end(), [&](const Word& got) { return shows(got, want); }))
            continue;
        QString where;
        for (const Word& got : paper.words)
            if (got.text.contains(want.text) || want.text.startsWith(got.text))
                where += QStringLiteral(" (%1, %2)").arg(got.x, 0, 'f', 1).arg(got.y, 0, 'f', 1);
        wrong << QStringLiteral("%1 at (%2, %3) in the preview, on paper:%4")
                     .arg(want.text)
                     .arg(want.x, 0, 'f', 1)
                     .arg(want.y, 0, 'f', 1)
                     .arg(where.isEmpty() ? QStringLiteral(" nowhere") : where);
    }
    return wrong;
}

// The preview's page as the preview paints it, one pixel per point.
QImage previewImage(const preview::Page& page) {
    QImage image(int(std::lround(page.paperWidth / kTwipsPerPoint)), int(std::lround(page.paperHeight / kTwipsPerPoint)),
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    preview::RenderPage(painter, page, 1 / kTwipsPerPoint);
    return image;
}

// The share of `a`'s ink that has ink of `b` within `reach` pixels.
double inkCovered(const QImage& a, const QImage& b, int reach) {
    const int w = b.width(), h = b.height();
    auto ink = [](const QImage& image, int x, int y) { return image.constScanLine(y)[x] < 160; };
    // b's ink grown by `reach` in every direction: rows first, then columns.
    std::vector<char> rows(size_t(w) * h, 0), grown(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(b, x, y))
                for (int d = std::max(0, x - reach); d <= std::min(w - 1, x + reach); ++d)
                    rows[size_t(y) * w + d] = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[size_t(y) * w + x])
                for (int d = std::max(0, y - reach); d <= std::min(h - 1, y + reach); ++d)
                    grown[size_t(d) * w + x] = 1;
    long inked = 0, covered = 0;
    for (int y = 0; y < std::min(a.height(), h); ++y)
        for (int x = 0; x < std::min(a.width(), w); ++x)
            if (ink(a, x, y)) {
                ++inked;
                covered += grown[size_t(y) * w + x];
            }
    return inked ? double(covered) / inked : 0;
}

// How well the sheet on paper and the preview cover each other's ink: the smaller share. A sheet
// the printer turned (landscape on a portrait sheet) is turned back the way that fits best.
double inkMatch(const QImage& paper, const QImage& shown) {
    QList<QImage> candidates{paper};
    if (paper.size() == shown.size().transposed())
        candidates = {paper.transformed(QTransform().rotate(90)), paper.transformed(QTransform().rotate(-90))};
    double best = 0;
    for (const QImage& p : candidates)
        if (p.size() == shown.size())
            best = std::max(best, std::min(inkCovered(p, shown, 2), inkCovered(shown, p, 2)));
    return best;
}

// Three rows in the general ledger's columns: wider together than a portrait sheet.
ReportSheet ledgerRows() {
    const QList<int> widths = {1500, 2000, 2000, 2000, 2000, 300, 2000};
    const QStringList titles = {"日期", "凭证号", "摘要", "借方", "贷方", "向", "余额"};
    QList<ReportColumn> columns;
    for (int c = 0; c < widths.size(); ++c) {
        const bool amount = c == 3 || c == 4 || c == 6;
        columns.append({titles[c], widths[c], amount, amount || c < 2, QString()});
    }
    return SheetOfRows(QStringLiteral("总分类帐"), columns, std::vector<int>{1, 2, 3}, [](int r) {
        return QStringList{QStringLiteral("2024-01-%1").arg(r, 2, 10, QLatin1Char('0')), QString::number(r),
                           QStringLiteral("Sum%1").arg(r), QStringLiteral("%1000.00").arg(r), "0.00", "J",
                           QStringLiteral("%1500.25").arg(r)};
    });
}

VoucherSheet voucher() {
    VoucherSheet s;
    s.number = QStringLiteral("17");
    s.date = QDate(2024, 1, 5);
    s.lines = {{"101", "Cash", "Draw1", "300.00", ""}, {"10201", "Bank", "Draw2", "", "300.00"}};
    s.capitals = QStringLiteral("叁佰元整");
    s.debitTotal = s.creditTotal = QStringLiteral("300.00");
    s.auditor = QStringLiteral("Deng");
    s.poster = QStringLiteral("He");
    s.maker = QStringLiteral("Xu");
    return s;
}

}  // namespace

TEST(CupsQueue, LedgerAndVoucherSheetsStandOnPaperWhereThePreviewShowsThem) {
    PrivateCups cups;
    if (const QString why = cups.start(); !why.isEmpty())
        GTEST_SKIP() << "no CUPS daemon here: " << why.toStdString();
    preview::SystemPrinter& printer = preview::Printer();
    ASSERT_TRUE(printer.hasPrinter()) << cups.log().toStdString();

    GridSheet ledger;
    static_cast<ReportSheet&>(ledger) = ledgerRows();
    ledger.subtitle = QStringLiteral("2024年1月");
    ledger.company = QStringLiteral("Northern");
    ledger.user = QStringLiteral("Xu");
    const VoucherSheet entry = voucher();

    const struct Report {
        const char* what;
        std::function<void(CPreViewPrint&)> preview;
        std::function<PrintResult(CPreViewPrint&)> print;
        bool landscape;
    } reports[] = {
        {"general ledger",
         [&](CPreViewPrint& e) {
             const int gridLine = GridLineOf(e);
             DrawGridPage(e, ledger, 1, gridLine, GridPageText(1, GridPageCount(ledger.rows, gridLine)));
         },
         [&](CPreViewPrint& e) { return PrintGridSheets(e, ledger, 1, [](int, int) { return true; }); },
         GridNeedsLandscape(ledger)},
        {"voucher",
         [&](CPreViewPrint& e) { DrawVoucherSheet(e, entry, 1, 1, VoucherPageText(1, 1)); },
         [&](CPreViewPrint& e) { return PrintVoucherSheets(e, entry, 1, [](int, int) { return true; }); }, false},
    };

    int sent = 0;
    for (const Report& report : reports) {
        SCOPED_TRACE(report.what);
        // The preview, as the print window shows it.
        preview::ctlPreViewPrint surface;
        CPreViewPrint shown;
        shown.setLandscape(report.landscape);
        shown.PrintStartDoc(&surface, 1);
        report.preview(shown);
        const preview::Page page = surface.page();
        // The preview's sheet is the printer's: its size and where its usable area begins.
        const preview::SystemPrinter::SheetSize sheet = printer.sheetSize(report.landscape);
        EXPECT_DOUBLE_EQ(page.usableLeft, sheet.usableLeft);
        EXPECT_DOUBLE_EQ(page.usableTop, sheet.usableTop);
        if (!report.landscape) {
            EXPECT_NEAR(page.usableLeft / kTwipsPerPoint, kMarginLeft, 0.5);
            EXPECT_NEAR(page.usableTop / kTwipsPerPoint, kMarginTop, 0.5);
        }

        CPreViewPrint engine;
        const PrintResult result = report.print(engine);
        ASSERT_FALSE(result.failed()) << result.error.toStdString();
        ASSERT_EQ(result.printed, 1);
        EXPECT_TRUE(result.files.isEmpty()) << "the sheet went to a file, not to the queue";
        ++sent;

        const QString written = cups.waitForNewFile();
        ASSERT_FALSE(written.isEmpty()) << "the queue wrote no PDF file in time\n" << cups.log().toStdString();

        // The job the queue received: every text of the preview, at the preview's place.
        const PaperPage job = readPaper(cups.pdftotext(), cups.jobDocument(sent));
        EXPECT_NEAR(job.width, page.paperWidth / kTwipsPerPoint, 1);
        EXPECT_NEAR(job.height, page.paperHeight / kTwipsPerPoint, 1);
        const std::vector<Word> expected = previewWords(page);
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(misplaced(expected, job), QStringList());

        // What the queue wrote (its PostScript path keeps no text to read back): the same ink at
        // the same places as the preview, within two points.
        const QImage paper = cups.pageImage(written);
        ASSERT_FALSE(paper.isNull()) << written.toStdString();
        EXPECT_GT(inkMatch(paper, previewImage(page)), 0.9);
    }
}
