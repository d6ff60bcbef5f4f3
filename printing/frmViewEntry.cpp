/*
 * Previews and prints the voucher that another window is showing. ShowPreview and PrintReport both
 * fetch it through sheet(), which asks the window found by source(), so no voucher is kept here
 * between drawings. The preview draws one page on the window's surface; printing goes through
 * RunPrintLoop.
 */
#include "printing/frmViewEntry.h"

#include "app/ReportSheet.h"
#include "app/WindowRegistry.h"
#include "platform/forms/Twips.h"
#include "platform/preview/ctlPreViewPrint.h"
#include "vouchers/Voucher.h"

#include <QLineEdit>
#include <utility>

frmViewEntry::frmViewEntry(QWidget* parent) : PrintPreviewWindow(QStringLiteral("凭证打印"), parent) {
    resize(forms::twipsToPixels(QSize(7260, 5580)));  // normal size, placed by the window system
}

void frmViewEntry::showEvent(QShowEvent* event) {
    PrintPreviewWindow::showEvent(event);
    // Its designed size shows a corner of the sheet only.
    if (!std::exchange(fitted_, true))
        fitToSheet();
}

QWidget* frmViewEntry::source() const {
    QWidget* owner = parentWidget();
    // A parent counts as the source if its meta-object knows PrintSheet(); with another parent, or
    // none, the registered entry window is asked.
    if (owner && owner->metaObject()->indexOfMethod("PrintSheet()") >= 0)
        return owner;
    return WindowRegistry::Existing(QStringLiteral("frmEntry"));
}

printing::VoucherSheet frmViewEntry::sheet() const {
    const QVariant handed = WindowRegistry::Ask(source(), kPrintSheetOperation);
    // No usable answer gives a sheet without lines, hence a page count of 0.
    if (!handed.canConvert<vouchers::Voucher>())
        return {};
    return printing::VoucherSheetOf(handed.value<vouchers::Voucher>());
}

void frmViewEntry::ShowPreview() {
    const printing::VoucherSheet s = sheet();
    engine_.setLandscape(false);
    engine_.PrintStartDoc(surface(), zoom_);
    gridLine_ = printing::kVoucherLinesPerSheet;
    pageCount_ = printing::VoucherSheetCount(int(s.lines.size()));
    information()->setText(printing::VoucherPageText(gridPage_, pageCount_));
    printing::DrawVoucherSheet(engine_, s, gridPage_, pageCount_, information()->text());
    engine_.EndDoc();
    surface()->Redraw();
}

void frmViewEntry::PrintReport() {
    gridLine_ = printing::kVoucherLinesPerSheet;
    // Fetched once before the loop, so the sheets of one run show the same voucher even if entry
    // changes between questions.
    const printing::VoucherSheet s = sheet();
    RunPrintLoop([&](CPreViewPrint& engine, const printing::AcceptSheet& accept,
                     const std::function<void(const QString&)>& pageShown) {
        return printing::PrintVoucherSheets(engine, s, zoom_, accept, pageShown);
    });
}
