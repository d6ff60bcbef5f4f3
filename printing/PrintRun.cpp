/*
 * Runs a print job sheet by sheet on the system printer and words the texts around it. PrintSheets
 * calls the callbacks of a SheetRun in a fixed order, count once and then accept, pageText,
 * pageShown and draw for each sheet, and gathers the outcome in a PrintResult that FailureText can
 * put into words.
 */
#include "printing/PrintRun.h"

#include "platform/engine/NumberedError.h"
#include "platform/preview/SystemPrinter.h"
#include "printing/CPreViewPrint.h"

#include <QDate>
#include <QLocale>

namespace printing {

QString TodayText() {
    return QLocale(QLocale::Chinese, QLocale::China).toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString SheetQuestion(int sheet, int count) {
    return QStringLiteral("共有") + QString::number(count) + QStringLiteral("张") + QStringLiteral("打印第") +
           QString::number(sheet) + QStringLiteral("张否?");
}

PrintResult PrintSheets(CPreViewPrint& engine, const SheetRun& run) {
    PrintResult result;
    preview::SystemPrinter& printer = preview::Printer();
    try {
        engine.setLandscape(run.landscape);
        printer.BeginRun(run.report, run.landscape);
        engine.PrintStartDoc(&printer, run.zoom);
        // Counted only after PrintStartDoc, since a callback may measure the printer's page, as
        // the grid's does to fix its rows per page.
        const int count = run.count ? run.count() : 0;
        for (int sheet = 1; sheet <= count; ++sheet) {
            // A refusal skips one sheet and the run goes on: refusing 2 of 3 leaves sheets 1 and 3
            // in the result.
            if (run.accept && !run.accept(sheet, count))
                continue;
            printer.SetSheetNumber(sheet);
            const QString text = run.pageText ? run.pageText(sheet, count) : QString();
            if (run.pageShown)
                run.pageShown(text);
            if (run.draw)
                run.draw(sheet, count, text);
            engine.EndDoc();
            // Recorded only after EndDoc, so a sheet that throws is not counted as printed.
            ++result.printed;
            result.sheets << sheet;
        }
    } catch (const NumberedError& e) {
        result.error = e.description();
    }
    // A failure part-way leaves the sheets sent before it sent.
    result.files = printer.writtenFiles();
    result.written = printer.WrittenMessage();
    return result;
}

QString FailureText(const PrintResult& result) {
    QString text = result.error + u'\n';
    if (result.sheets.isEmpty()) {
        text += QStringLiteral("未打印任何一张");
    } else {
        QStringList numbers;
        for (int sheet : result.sheets)
            numbers << QString::number(sheet);
        // After sheets 1 and 2 this reads "已打印第1、2张".
        text += QStringLiteral("已打印第") + numbers.join(QStringLiteral("、")) + QStringLiteral("张");
    }
    if (!result.written.isEmpty())
        text += u'\n' + result.written;
    return text;
}

}  // namespace printing
