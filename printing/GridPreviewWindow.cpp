#include "printing/GridPreviewWindow.h"

#include "app/WindowRegistry.h"
#include "app/modMain.h"
#include "platform/forms/FlexGrid.h"
#include "platform/preview/ctlPreViewPrint.h"

#include <QLabel>
#include <QLineEdit>

GridPreviewWindow::GridPreviewWindow(const QString& caption, Source source, QWidget* parent)
    : PrintPreviewWindow(caption, parent), source_(std::move(source)) {
    setWindowState(windowState() | Qt::WindowMaximized);
}

printing::GridSheet GridPreviewWindow::sheet() const {
    printing::GridSheet s;
    s.hasSubtitle = !source_.subtitleLabel.isEmpty();
    s.rightColumns = source_.rightColumns;
    s.company = modMain::gCompany;
    s.user = modMain::gUserName;
    QWidget* window = WindowRegistry::Existing(source_.window);
    if (!window)
        return s;
    if (auto* title = window->findChild<QLabel*>(QStringLiteral("Label1")))
        s.title = title->text();
    if (s.hasSubtitle)
        if (auto* subtitle = window->findChild<QLabel*>(source_.subtitleLabel))
            s.subtitle = subtitle->text();
    s.grid = window->findChild<forms::FlexGrid*>(QStringLiteral("grdInitData"));
    return s;
}

void GridPreviewWindow::ShowPreview() {
    const printing::GridSheet s = sheet();
    engine_.setLandscape(printing::GridNeedsLandscape(s.grid));
    engine_.PrintStartDoc(surface(), zoom_);
    gridLine_ = printing::GridLineOf(engine_);
    pageCount_ = printing::GridPageCount(s.grid ? s.grid->rows() : 0, gridLine_);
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
    : GridPreviewWindow(QStringLiteral("打印预览"), {QStringLiteral("frmAll"), QStringLiteral("lblInfo"), {4, 5, 7}},
                        parent) {}

frmViewPart::frmViewPart(QWidget* parent)
    : GridPreviewWindow(QStringLiteral("打印预览"), {QStringLiteral("frmPart"), QStringLiteral("lblKmname"), {4, 5, 7}},
                        parent) {}

frmViewPrint::frmViewPrint(QWidget* parent)
    : GridPreviewWindow(QStringLiteral("凭证查询打印"), {QStringLiteral("frmView"), QString(), {9, 10}}, parent) {}
