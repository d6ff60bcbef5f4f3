/*
 * Previews and prints a ledger grid that another open window supplies. ShowPreview and PrintPages
 * each fetch the sheet anew and leave the layout to the printing functions, while paging, zoom and
 * the toolbar come from the base class. The concrete windows at the end differ only in caption and
 * source window name.
 */
#include "printing/GridPreviewWindow.h"

#include "app/WindowRegistry.h"
#include "app/modMain.h"
#include "platform/preview/ctlPreViewPrint.h"

#include <QLineEdit>

GridPreviewWindow::GridPreviewWindow(const QString& caption, Source source, QWidget* parent)
    : PrintPreviewWindow(caption, parent), source_(std::move(source)) {
    setWindowState(windowState() | Qt::WindowMaximized);
}

printing::GridSheet GridPreviewWindow::sheet() const {
    printing::GridSheet s;
    const QVariant handed = WindowRegistry::Ask(WindowRegistry::Existing(source_.window), kPrintSheetOperation);
    // A reply that holds no ReportSheet leaves the report part of s at its defaults. The
    // assignment fills only the base part, so printDate keeps the day s was made.
    if (handed.canConvert<ReportSheet>())
        static_cast<ReportSheet&>(s) = handed.value<ReportSheet>();
    s.company = modMain::gCompany;
    s.user = modMain::gUserName;
    return s;
}

void GridPreviewWindow::ShowPreview() {
    const printing::GridSheet s = sheet();
    // Orientation and PrintStartDoc must come before GridLineOf, which reads the paper height and
    // measures text on the engine's current target.
    engine_.setLandscape(printing::GridNeedsLandscape(s));
    engine_.PrintStartDoc(surface(), zoom_);
    gridLine_ = printing::GridLineOf(engine_);
    pageCount_ = printing::GridPageCount(s.rows, gridLine_);
    information()->setText(printing::GridPageText(gridPage_, pageCount_));
    printing::DrawGridPage(engine_, s, gridPage_, gridLine_, information()->text());
    engine_.EndDoc();
    surface()->Redraw();
}

void GridPreviewWindow::PrintPages() {
    const printing::GridSheet s = sheet();
    RunPrintLoop([&](CPreViewPrint& engine, const printing::AcceptSheet& accept,
                     const std::function<void(const QString&)>& pageShown) {
        return printing::PrintGridSheets(engine, s, zoom_, accept, pageShown);
    });
}

frmViewAll::frmViewAll(QWidget* parent)
    : GridPreviewWindow(QStringLiteral("打印预览"), {QStringLiteral("frmAll")},
                        parent) {}

frmViewPart::frmViewPart(QWidget* parent)
    : GridPreviewWindow(QStringLiteral("打印预览"), {QStringLiteral("frmPart")},
                        parent) {}

frmViewPrint::frmViewPrint(QWidget* parent)
    : GridPreviewWindow(QStringLiteral("凭证查询打印"), {QStringLiteral("frmView")}, parent) {}
