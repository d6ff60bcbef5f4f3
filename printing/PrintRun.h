#pragma once
// What every printed report shares: the page constants of the print windows and the print loop
// that sends sheet after sheet to the system printer (a printer job or a PDF file per sheet),
// asking before each one.
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>

class CPreViewPrint;

namespace printing {

inline constexpr double kCm = 566.9291;  // one centimetre in twips, to four decimals
inline constexpr double kMargin = 283;   // top and left margin: half a centimetre
inline const QString kTitleFont = QStringLiteral("Arial");
inline constexpr double kTitleSize = 18;
inline const QString kBodyFont = QStringLiteral("Times New Roman");
inline constexpr double kBodySize = 12;

// Today's date in the short form of the program's Chinese desktop.
QString TodayText();

// "共有2张打印第1张否?"
QString SheetQuestion(int sheet, int count);

// The question before a sheet: true prints it.
using AcceptSheet = std::function<bool(int sheet, int count)>;

struct SheetRun {
    QString report;          // names the job, and the PDF files
    bool landscape = false;
    double zoom = 1;
    std::function<int()> count;               // sheets, measured on the printer once bound
    AcceptSheet accept;
    std::function<QString(int sheet, int count)> pageText;  // the page text a sheet shows
    std::function<void(const QString& pageText)> pageShown; // hears it before the sheet is drawn
    std::function<void(int sheet, int count, const QString& pageText)> draw;  // one sheet on the bound printer
};

struct PrintResult {
    int printed = 0;         // sheets sent
    QList<int> sheets;       // their numbers, in the order sent
    QStringList files;       // PDF files written
    QString written;         // "已打印到文件：..." when files were written
    QString error;           // the description of the failure that stopped the run
    bool failed() const { return !error.isEmpty(); }
};

// What a run that stopped says after "Error in application:": the cause, the sheets sent before
// it ("已打印第1、2张" or "未打印任何一张") and where their files are.
QString FailureText(const PrintResult& result);

// Binds `engine` to the system printer for a new run and prints the sheets the question accepts,
// each sent on its own. A failure stops the run; the sheets sent before it stay sent.
PrintResult PrintSheets(CPreViewPrint& engine, const SheetRun& run);

}  // namespace printing
