/*
 * Turns a stored voucher into display texts and draws it, sheet by sheet, on a print engine.
 * VoucherSheetOf builds the texts, VoucherSheetCount splits the lines into sheets, and
 * DrawVoucherSheet draws one of them. The signature line goes where the table left the engine's
 * vertical position, so the drawing order matters. PrintVoucherSheets hands the same
 * DrawVoucherSheet to the shared print loop, so a direct caller and a print run get the same
 * sheet.
 */
#include "printing/VoucherSheet.h"

#include "app/modFunction.h"
#include "platform/engine/NumberedError.h"
#include "printing/CPreViewPrint.h"
#include "vouchers/Voucher.h"

#include <algorithm>

namespace printing {

namespace {

// Account, summary, debit and credit columns. They add up to 18 cm, the block width the title is
// centred on, and the first two make the 11 cm of the capitals cell.
constexpr double kWidths[4] = {6 * kCm, 5 * kCm, 3.5 * kCm, 3.5 * kCm};

void setFontObject(CPreViewPrint& e, const QString& name, double size, bool bold) {
    CPreViewPrint::FontObject font = e.Font();
    font.setName(name);
    font.setSize(size);
    font.setBold(bold);
}

void printHeader(CPreViewPrint& e, const VoucherSheet& sheet, const QString& pageText) {
    const double l = kMargin, t = kMargin;
    e.setCurrentX(l);
    e.setCurrentY(t);
    setFontObject(e, kTitleFont, kTitleSize, true);

    const double w = e.TextWidth(sheet.title.trimmed());
    // Centres the title between x = 0 and the table's right edge at l + 18 cm. A title 3000 twips
    // wide starts at (10204.7 + 283 - 3000) / 2, about 3744.
    const double x = (18 * kCm + l - w) / 2;
    e.setCurrentX(x);
    e.setCurrentY(t);
    e.PrintPrint(sheet.title);

    // Measured while the title font is still set, so the double underline clears the large
    // letters; its two strokes lie 30 twips apart and reach half a centimetre past the title on
    // both sides.
    const double h = e.TextHeight(QStringLiteral("总"));
    e.PrintLine(x - 0.5 * kCm, t + h, x + w + 0.5 * kCm, t + h);
    e.PrintLine(x - 0.5 * kCm, t + h + 30, x + w + 0.5 * kCm, t + h + 30);

    e.setCurrentX(l);
    e.setCurrentY(t + e.TextHeight(QString()) + 50);
    e.setFontSize(12);
    e.PrintPrint(QStringLiteral("凭证号") + sheet.number);

    // Back to the title size just for measuring, so the date gets the same top as the voucher
    // number, whose height was also taken at 18; both texts are then drawn at 12.
    e.setFontSize(18);
    e.setCurrentY(t + e.TextHeight(QString()) + 50);
    e.setFontSize(12);
    e.setCurrentX(7.7 * kCm);
    e.PrintPrint(VoucherDateText(sheet.date));

    e.setCurrentX(15.5 * kCm);
    e.setCurrentY(t + e.TextHeight(QString()) + 50);
    e.PrintPrint(pageText);
}

void printBody(CPreViewPrint& e, const VoucherSheet& sheet, int page, int count) {
    const QString ruled = QStringLiteral("1111");
    const QString left = QStringLiteral("l"), right = QStringLiteral("R");
    setFontObject(e, kBodyFont, kBodySize, false);
    // The table's start is fixed and does not depend on how tall the header came out.
    e.setCurrentY(2 * kCm);

    auto cell = [&](QString text, double width, const QString& align) { e.BoxOut(text, width, align, 200, ruled); };
    auto startRow = [&] {
        e.setCurrentX(kMargin);
        e.setCurrentY(e.CurrentY() + 200);
    };
    auto line = [&](const VoucherSheetLine& l) {
        startRow();
        // The title row has no code, so trimming also removes the three separating blanks and
        // leaves its name flush left.
        cell((l.code + QStringLiteral("   ") + l.name).trimmed(), kWidths[0], left);
        cell(l.summary.trimmed(), kWidths[1], left);
        cell(l.debit.trimmed(), kWidths[2], right);
        cell(l.credit.trimmed(), kWidths[3], right);
        e.NewLineBG(0);
    };

    line(sheet.titles);
    // Seven lines on page 2: first is 5, last is min(7, 10) = 7, so two lines are drawn and the
    // loop below adds three blank rows.
    const int first = kVoucherLinesPerSheet * (page - 1);
    const int last = std::min<int>(sheet.lines.size(), kVoucherLinesPerSheet * page);
    int printed = 0;
    for (int i = std::max(first, 0); i < last; ++i, ++printed)
        line(sheet.lines[i]);
    // Blank rows fill the sheet up to five, which keeps the totals row at the same place on a
    // part-filled sheet.
    for (; printed < kVoucherLinesPerSheet; ++printed) {
        startRow();
        for (double width : kWidths)
            cell(QString(), width, left);
        e.NewLineBG(0);
    }

    startRow();
    const QString capitals = QStringLiteral("大写： ");
    // A voucher without lines has a count of 0, so page 1 takes the other branch and shows an
    // empty totals row.
    if (page == count) {
        cell(capitals + sheet.capitals, 11 * kCm + 10, left);
        cell(sheet.debitTotal, 3.5 * kCm, right);
        cell(sheet.creditTotal, 3.5 * kCm, right);
    } else {
        cell(capitals, 11 * kCm + 10, left);
        cell(QString(), 3.5 * kCm, right);
        cell(QString(), 3.5 * kCm, right);
    }
    e.NewLineBG(0);
}

void printSignature(CPreViewPrint& e, const VoucherSheet& sheet) {
    e.NewLineBG(0);
    e.setCurrentX(kMargin);
    // The height is taken once and set again before each label, so the six labels share one line
    // wherever printing a text leaves the position.
    const double y = e.CurrentY();
    const struct {
        double x;
        QString text;
    } labels[] = {
        {kMargin, QStringLiteral("会计主管：")},
        {4 * kCm, QStringLiteral("复核：") + sheet.auditor},
        {7 * kCm, QStringLiteral("记帐：") + sheet.poster},
        {10 * kCm, QStringLiteral("出纳：")},
        {13 * kCm, QStringLiteral("经办：")},
        {16 * kCm, QStringLiteral("制单：") + sheet.maker},
    };
    for (const auto& label : labels) {
        e.setCurrentX(label.x);
        e.setCurrentY(y);
        e.PrintPrint(label.text);
    }
}

}  // namespace

int VoucherSheetCount(int lines) {
    // Rounds up in whole numbers: 5 lines give 9 / 5 = 1 sheet, 6 give 10 / 5 = 2.
    return lines <= 0 ? 0 : (lines + kVoucherLinesPerSheet - 1) / kVoucherLinesPerSheet;
}

QString VoucherPageText(int page, int count) {
    return QStringLiteral("第(  ") + QString::number(page) + u'/' + QString::number(count) + QStringLiteral(")页");
}

QString VoucherDateText(const QDate& date) {
    if (!date.isValid())
        return QString();
    return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month()) +
           QStringLiteral("月") + QString::number(date.day()) + QStringLiteral("日");
}

VoucherSheet VoucherSheetOf(const vouchers::Voucher& voucher) {
    VoucherSheet sheet;
    sheet.number = QString::number(voucher.id);
    sheet.date = voucher.date;
    for (const vouchers::VoucherLine& l : voucher.lines)
        sheet.lines << VoucherSheetLine{l.accountCode, l.accountName, l.summary, AmountCellText(l.debit),
                                        AmountCellText(l.credit)};
    // When TotalsOf throws, the totals and the capitals stay empty, but the voucher can still be
    // drawn. When the capitals throw, the two totals set before them remain.
    try {
        const vouchers::Totals totals = vouchers::TotalsOf(voucher.lines);
        sheet.debitTotal = AmountCellText(totals.debit);
        sheet.creditTotal = AmountCellText(totals.credit);
        sheet.capitals = totals.credit.isZero() ? QString() : AmountToCapital(totals.credit);
    } catch (const NumberedError&) {
        // Totals beyond the money range are not shown, as voucher entry does not show them.
    }
    sheet.auditor = voucher.auditor;
    sheet.poster = voucher.poster;
    sheet.maker = voucher.maker;
    return sheet;
}

void DrawVoucherSheet(CPreViewPrint& engine, const VoucherSheet& sheet, int page, int count, const QString& pageText) {
    printHeader(engine, sheet, pageText);
    printBody(engine, sheet, page, count);
    printSignature(engine, sheet);
}

PrintResult PrintVoucherSheets(CPreViewPrint& engine, const VoucherSheet& sheet, double zoom,
                               const AcceptSheet& accept, const std::function<void(const QString&)>& pageShown) {
    SheetRun run;
    run.report = sheet.title.trimmed();
    run.zoom = zoom;
    // The callbacks refer to the caller's sheet and engine instead of copying them, so run must
    // not outlive this call.
    run.count = [&] { return VoucherSheetCount(int(sheet.lines.size())); };
    run.accept = accept;
    run.pageText = VoucherPageText;
    run.pageShown = pageShown;
    run.draw = [&](int page, int count, const QString& text) { DrawVoucherSheet(engine, sheet, page, count, text); };
    return PrintSheets(engine, run);
}

}  // namespace printing
