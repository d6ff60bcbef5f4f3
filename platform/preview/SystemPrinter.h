#pragma once
// The system printer. With a printer installed (and printing to files not chosen) every sheet goes
// to it as a job of its own; without one every sheet is written as a PDF file of its own into the
// print folder. A sheet is opened by the first
// drawing after a bind or an EndDoc, so a run in which nothing is drawn makes no job and no file.
#include "platform/preview/Surface.h"

#include <QString>
#include <QStringList>

namespace preview {

class SystemPrinter : public Surface {
public:
    SystemPrinter();
    ~SystemPrinter() override;

    bool isPrinter() const override { return true; }

    // True when a system printer receives the sheets; false when they are written to PDF files.
    bool hasPrinter() const;

    // A new run: the name of the report (part of each PDF file's name), the orientation of its
    // sheets, and an empty list of written files. Sets the page and usable area: the printer's,
    // or a whole A4 sheet (landscape: its sides swapped) for PDF files.
    void BeginRun(const QString& reportName, bool landscape);

    // Lays the following sheets out in landscape or portrait (the page and usable area change
    // when no sheet is being drawn).
    void setLandscape(bool on);
    bool landscape() const;

    // The sheet and its usable area in twips: the printer's, or a whole A4 sheet for PDF files.
    struct SheetSize {
        double paperWidth = kA4Width, paperHeight = kA4Height;
        double usableLeft = 0, usableTop = 0;
        double usableWidth = kA4Width, usableHeight = kA4Height;
    };
    SheetSize sheetSize(bool landscape) const;

    // The number of the sheet about to be drawn, for the PDF file's name (default: one more than
    // the last sheet sent).
    void SetSheetNumber(int sheet);

    // Starts a new sheet (the drawing so far is sent as one sheet of the same job).
    void NewPage();
    // Sends the sheet drawn since the last EndDoc, if any: a printer job, or one PDF file named
    // after the report, the date, the time and the sheet number, never overwriting a file.
    // Raises NumberedError naming the cause when the file cannot be written or the job is refused.
    void EndDoc();

    // The PDF files written since BeginRun.
    QStringList writtenFiles() const;
    // "已打印到文件：" followed by the one file or, for several, their folder; empty when none.
    QString WrittenMessage() const;

    // The folder PDF sheets go to: the one the program was given (its installation settings),
    // else the user's documents folder; created when missing.
    static QString PrintFolder();
    static void SetPrintFolder(const QString& folder);
    // True makes even an installed printer's sheets PDF files (tests).
    static void SetPrintToFile(bool on);

private:
    struct Impl;
    Impl* d_;
};

// The one printer object of the program.
SystemPrinter& Printer();

}  // namespace preview
