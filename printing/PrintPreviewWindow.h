#pragma once
// What the print windows share: a toolbar of six keys ("first", "prev", "next", "last", "exit",
// "print"), the zoom box, the page text and the preview below them. A window shows one page at a
// time, redrawn from its source window's present contents at every page or zoom change, and
// prints sheet by sheet on the system printer. Each print opens a fresh window, deleted on close.
#include "printing/CPreViewPrint.h"
#include "printing/PrintRun.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
namespace preview {
class ctlPreViewPrint;
}

class PrintPreviewWindow : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString GridLine READ GridLine WRITE setGridLine)
    Q_PROPERTY(QString GridPage READ GridPage WRITE setGridPage)
public:
    ~PrintPreviewWindow() override;

    // The numbers as text; a text set is trimmed and read as a number.
    QString GridLine() const;
    void setGridLine(const QString& value);
    QString GridPage() const;
    void setGridPage(const QString& value);

    int page() const { return gridPage_; }
    int pageCount() const { return pageCount_; }
    double zoom() const { return zoom_; }

    // A toolbar key, as its button runs it; other keys do nothing.
    void ButtonClick(const QString& key);
    // An entry of the zoom list chosen: the same page at that zoom.
    void ZoomChosen(int index);

    QWidget* toolbar() const { return Toolbar1_; }
    QComboBox* zoomBox() const { return cboZoom_; }
    QLineEdit* information() const { return txtInformation_; }
    preview::ctlPreViewPrint* surface() const { return atlPreViewPrint1_; }
    CPreViewPrint& engine() { return engine_; }

protected:
    explicit PrintPreviewWindow(const QString& caption, QWidget* parent = nullptr);

    // Draws the current page on the preview; sets the page count and the page text.
    virtual void ShowPreview() = 0;
    // The print loop.
    virtual void PrintPages() = 0;

    // Runs a print loop: asks before each sheet, shows the page text of each sheet drawn, keeps the
    // page shown, and reports a failure or where the sheets were written.
    using PrintLoop = std::function<printing::PrintResult(CPreViewPrint&, const printing::AcceptSheet&,
                                                          const std::function<void(const QString&)>&)>;
    void RunPrintLoop(const PrintLoop& print);

    // Makes the window large enough to show the whole sheet, as far as the screen holds it, frame
    // included.
    void fitToSheet();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    CPreViewPrint engine_;
    int gridLine_ = 0;
    int gridPage_ = 1;
    int pageCount_ = 0;
    double zoom_ = 1;

private:
    void Load();
    void fitControls();

    QWidget* Toolbar1_ = nullptr;
    QComboBox* cboZoom_ = nullptr;
    QLineEdit* txtInformation_ = nullptr;
    preview::ctlPreViewPrint* atlPreViewPrint1_ = nullptr;
    bool loaded_ = false;
};
