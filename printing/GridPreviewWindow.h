#pragma once
// The print previews of the general ledger (frmViewAll), the detail ledger (frmViewPart) and the
// journal (frmViewPrint). Each asks its source window for the sheet it prints (the window's
// PrintSheet, through the window registry) every time it draws, so it needs nothing of the source
// but that it is open and offers its sheet.
#include "printing/GridSheet.h"
#include "printing/PrintPreviewWindow.h"

class GridPreviewWindow : public PrintPreviewWindow {
    Q_OBJECT
public:
    struct Source {
        QString window;  // registered name of the source window
    };

    // The sheet as the source window shows it now; an empty one when the source is gone.
    printing::GridSheet sheet() const;

protected:
    GridPreviewWindow(const QString& caption, Source source, QWidget* parent);

    void ShowPreview() override;
    void PrintPages() override;

private:
    Source source_;
};

class frmViewAll : public GridPreviewWindow {
    Q_OBJECT
public:
    explicit frmViewAll(QWidget* parent = nullptr);
};

class frmViewPart : public GridPreviewWindow {
    Q_OBJECT
public:
    explicit frmViewPart(QWidget* parent = nullptr);
};

class frmViewPrint : public GridPreviewWindow {
    Q_OBJECT
public:
    explicit frmViewPrint(QWidget* parent = nullptr);
};
