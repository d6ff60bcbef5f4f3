/*
 * Collects drawn pages and turns them into printer jobs or PDF files. Drawing lands on the page
 * held by the Surface base; NewPage moves a copy of it into a pending list, and EndDoc plays that
 * list through RenderPage into a QPrinter or a QPdfWriter, whichever hasPrinter calls for. A run
 * starts with BeginRun, which resets the sheet number, the pending sheets and the list of written
 * files. The print folder and the print-to-file switch are statics shared by the whole process.
 */
#include "platform/preview/SystemPrinter.h"

#include "Version.h"
#include "platform/engine/NumberedError.h"
#include "platform/engine/SystemErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace preview {

namespace {

// An inch has 1440 twips and 72 points.
constexpr double kTwipsPerPoint = 20;

// Given by the program at start-up from its installation settings, and by tests.
QString& printFolderSetting() {
    // Built on the first call, so the folder can be set or read at any point of start-up.
    static QString folder;
    return folder;
}
bool& printToFileSetting() {
    static bool on = false;
    return on;
}

bool printToFile() { return printToFileSetting(); }

// A report name as part of a file name: no blanks, separators or characters file systems refuse.
QString fileNamePart(const QString& name) {
    // Titles are spaced out for the page ("记 帐 凭 证"); a file name reads better without.
    QString part = name.simplified().remove(QLatin1Char(' '));
    // simplified() has already turned tabs and line breaks into blanks, which are then removed;
    // "1/2 月" becomes "1_2月".
    for (QChar& c : part)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // A name made only of blanks ends up empty here, and the default keeps the file name readable.
    return part.isEmpty() ? QStringLiteral("打印") : part;
}

// A new file in `folder` for sheet `sheet`; "(2)", "(3)", ... keep existing files untouched.
QString freeFileName(const QString& folder, const QString& report, int sheet) {
    const QString base = QStringLiteral("%1_%2_第%3张")
                             .arg(fileNamePart(report), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")))
                             .arg(sheet);
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1(%2).pdf").arg(base).arg(n));
    return path;
}

// QPageSize is given the short side first and the orientation turns it: 16800 by 11900 twips
// becomes a 595 by 840 point size in landscape. A square sheet counts as portrait. The margins are
// zero because the page's coordinates cover the whole paper.
QPageLayout layoutOf(const Page& page) {
    const bool wide = page.paperWidth > page.paperHeight;
    const double shortSide = std::min(page.paperWidth, page.paperHeight) / kTwipsPerPoint;
    const double longSide = std::max(page.paperWidth, page.paperHeight) / kTwipsPerPoint;
    const QPageSize size(QSizeF(shortSide, longSide), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Does not return, so callers need no return after it.
[[noreturn]] void fileFailure(const QString& path, const QString& cause) {
    throw NumberedError(preview_error::FileAccess, QStringLiteral("SystemPrinter::EndDoc"),
                        QStringLiteral("文件“%1”不能写入：%2").arg(QDir::toNativeSeparators(path), cause));
}

}  // namespace

struct SystemPrinter::Impl {
    QString reportName;
    bool landscape = false;
    // The number of the first sheet of the next job; EndDoc moves it on by the sheets it takes.
    int nextSheet = 1;
    std::vector<Page> pending;  // sheets of the open job
    QStringList written;
};

SystemPrinter::SystemPrinter() : d_(new Impl) { setLandscape(false); }

// Sheets still pending are dropped here, not printed.
SystemPrinter::~SystemPrinter() { delete d_; }

bool SystemPrinter::hasPrinter() const {
    if (printToFile())
        return false;
    // A system may have printers without a default one, so either answer counts. The system is
    // asked on each call.
    return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinterNames().isEmpty();
}

SystemPrinter::SheetSize SystemPrinter::sheetSize(bool landscape) const {
    SheetSize size;
    if (hasPrinter()) {
        QPrinter printer(QPrinter::HighResolution);
        // The orientation is set before the layout is read, so the rectangles below come back
        // already turned.
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QPageLayout layout = printer.pageLayout();
        const QRectF full = layout.fullRect(QPageLayout::Point);
        const QRectF usable = layout.paintRect(QPageLayout::Point);
        size.paperWidth = full.width() * kTwipsPerPoint;
        size.paperHeight = full.height() * kTwipsPerPoint;
        size.usableLeft = usable.left() * kTwipsPerPoint;
        size.usableTop = usable.top() * kTwipsPerPoint;
        size.usableWidth = usable.width() * kTwipsPerPoint;
        size.usableHeight = usable.height() * kTwipsPerPoint;
    } else if (landscape) {
        // Portrait needs no branch: the defaults of SheetSize are an upright A4 sheet.
        size.paperWidth = size.usableWidth = kA4Height;
        size.paperHeight = size.usableHeight = kA4Width;
    }
    return size;
}

void SystemPrinter::setLandscape(bool on) {
    d_->landscape = on;
    // The orientation is remembered, but a job already begun keeps its page size. The new size
    // takes effect with the next call made while nothing is drawn or pending.
    if (!page_.items.empty() || !d_->pending.empty())
        return;
    const SheetSize size = sheetSize(on);
    page_.paperWidth = size.paperWidth;
    page_.paperHeight = size.paperHeight;
    page_.usableLeft = size.usableLeft;
    page_.usableTop = size.usableTop;
    setScaleWidth(size.usableWidth);
    setScaleHeight(size.usableHeight);
}

bool SystemPrinter::landscape() const { return d_->landscape; }

void SystemPrinter::BeginRun(const QString& reportName, bool landscape) {
    d_->reportName = reportName;
    d_->nextSheet = 1;
    d_->pending.clear();
    d_->written.clear();
    Surface::Cls();
    setCurrentX(0);
    setCurrentY(0);
    // Comes last because setLandscape leaves the page size alone while drawings or pending sheets
    // remain.
    setLandscape(landscape);
}

void SystemPrinter::SetSheetNumber(int sheet) { d_->nextSheet = sheet; }

void SystemPrinter::NewPage() {
    // An empty page is not queued, so two calls in a row give no blank sheet.
    if (page_.items.empty())
        return;
    d_->pending.push_back(page_);
    Surface::Cls();
    setCurrentX(0);
    setCurrentY(0);
}

void SystemPrinter::EndDoc() {
    // Queues the sheet still being drawn, so callers need no NewPage before EndDoc.
    NewPage();
    if (d_->pending.empty())
        return;
    // The job is over whatever happens to it below.
    std::vector<Page> sheets = std::move(d_->pending);
    // A moved-from vector has no guaranteed content, hence the clear. The list and the number are
    // settled before anything can throw, so a failed job is not sent again by the next EndDoc.
    d_->pending.clear();
    const int firstSheet = d_->nextSheet;
    // With nextSheet 4 and three sheets, the file is named after sheet 4 and the next job starts
    // at 7.
    d_->nextSheet += static_cast<int>(sheets.size());

    if (hasPrinter()) {
        QPrinter printer(QPrinter::HighResolution);
        // The first sheet sets the paper for the whole job.
        printer.setPageLayout(layoutOf(sheets.front()));
        // Positions then count from the corner of the paper, not of the printable area.
        printer.setFullPage(true);
        printer.setDocName(d_->reportName);
        QPainter painter;
        if (!painter.begin(&printer))
            throw NumberedError(preview_error::PrinterError, QStringLiteral("SystemPrinter::EndDoc"),
                                QStringLiteral("打印机“%1”拒绝了打印任务。").arg(printer.printerName()));
        // Twips to printer dots: at 600 dpi an inch of 1440 twips becomes 600 dots.
        const double scale = printer.resolution() / 1440.0;
        for (size_t i = 0; i < sheets.size(); ++i) {
            // begin() has already opened the first page; a call before it would eject a blank one.
            if (i > 0)
                printer.newPage();
            RenderPage(painter, sheets[i], scale);
        }
        painter.end();
        // A job can still fail after begin() succeeded, so the state is read once end() has closed
        // it.
        if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
            throw NumberedError(preview_error::PrinterError, QStringLiteral("SystemPrinter::EndDoc"),
                                QStringLiteral("打印机“%1”拒绝了打印任务。").arg(printer.printerName()));
        return;
    }

    const QString path = freeFileName(PrintFolder(), d_->reportName, firstSheet);
    QFile file(path);
    // NewOnly makes the open fail if a file of this name appeared after freeFileName looked,
    // instead of overwriting it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fileFailure(path, engine::fileErrorText(file));
    {
        // The inner block ends the writer's life before the file is flushed and checked.
        QPdfWriter writer(&file);
        // At 1440 dots an inch one unit is one twip, so RenderPage runs at scale 1.0.
        writer.setResolution(1440);
        writer.setPageLayout(layoutOf(sheets.front()));
        writer.setTitle(d_->reportName);
        writer.setCreator(QStringLiteral(QV_APP_TITLE));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.remove();
            fileFailure(path, engine::fileErrorText(file));
        }
        for (size_t i = 0; i < sheets.size(); ++i) {
            if (i > 0)
                writer.newPage();
            RenderPage(painter, sheets[i], 1.0);
        }
        painter.end();
    }
    // Write errors met while painting, such as a full disk, come to light here.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // Taken before remove(), which closes the file and can replace its error.
        const QString cause = engine::fileErrorText(file);
        file.remove();
        fileFailure(path, cause);
    }
    file.close();
    if (QFileInfo(path).size() <= 0) {
        QFile::remove(path);
        fileFailure(path, QStringLiteral("没有写入任何内容"));
    }
    // Reached only on success, so a failed file is not reported as written.
    d_->written << path;
}

QStringList SystemPrinter::writtenFiles() const { return d_->written; }

QString SystemPrinter::WrittenMessage() const {
    if (d_->written.isEmpty())
        return {};
    const QString where = d_->written.size() == 1 ? d_->written.front() : QFileInfo(d_->written.front()).absolutePath();
    return QStringLiteral("已打印到文件：") + QDir::toNativeSeparators(where);
}

QString SystemPrinter::PrintFolder() {
    QString folder = printFolderSetting().trimmed();
    // A setting of blanks counts as unset.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // A failure is not reported here; it shows when EndDoc cannot open its file.
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

void SystemPrinter::SetPrintFolder(const QString& folder) { printFolderSetting() = folder; }

void SystemPrinter::SetPrintToFile(bool on) { printToFileSetting() = on; }

// Built on the first call. The constructor asks for the installed printers, so that call belongs
// after the application object exists.
SystemPrinter& Printer() {
    static SystemPrinter printer;
    return printer;
}

}  // namespace preview
