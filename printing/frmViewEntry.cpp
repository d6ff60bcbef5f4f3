#include "printing/frmViewEntry.h"

#include "app/WindowRegistry.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "platform/preview/ctlPreViewPrint.h"
#include "vouchers/frmEntry.h"

#include <QDateEdit>
#include <QLabel>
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

frmEntry* frmViewEntry::source() const {
    if (auto* owner = qobject_cast<frmEntry*>(parentWidget()))
        return owner;
    return qobject_cast<frmEntry*>(WindowRegistry::Existing(QStringLiteral("frmEntry")));
}

printing::VoucherSheet frmViewEntry::sheet() const {
    printing::VoucherSheet s;
    const frmEntry* entry = source();
    if (!entry)
        return s;
    auto caption = [entry](const char* name) {
        const QLabel* label = entry->label(QString::fromLatin1(name));
        return label ? label->text() : QString();
    };
    s.title = caption("Label1");
    s.number = entry->voucherNumber()->text();
    const QDateEdit* date = entry->dateEdit();
    // The blank date shows as the box's empty special value.
    if (date->date() != date->minimumDate() || date->specialValueText().isEmpty())
        s.date = date->date();
    const forms::FlexGrid* g = entry->grid();
    auto line = [g](int r) {
        return printing::VoucherSheetLine{g->textMatrix(r, frmEntry::ColCode), g->textMatrix(r, frmEntry::ColAccount),
                                          g->textMatrix(r, frmEntry::ColSummary), g->textMatrix(r, frmEntry::ColDebit),
                                          g->textMatrix(r, frmEntry::ColCredit)};
    };
    if (g->rows() > 0)
        s.titles = line(0);
    for (int r = 1; r < g->rows(); ++r)
        s.lines << line(r);
    s.capitals = caption("lblDx");
    s.debitTotal = caption("lblJf");
    s.creditTotal = caption("lblDf");
    s.auditor = caption("lblsh");
    s.poster = caption("lblgz");
    s.maker = caption("lblzd");
    return s;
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
    const printing::VoucherSheet s = sheet();
    RunPrintLoop([&](CPreViewPrint& engine, const printing::AcceptSheet& accept,
                     const std::function<void(const QString&)>& pageShown) {
        return printing::PrintVoucherSheets(engine, s, zoom_, accept, pageShown);
    });
}
