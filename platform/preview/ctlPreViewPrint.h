#pragma once
// The preview surface: shows the page drawn on it, scaled by the zoom, on a white sheet with a
// shadow, inside the control's area (scroll bars when the sheet is larger).
#include "platform/preview/Surface.h"

#include <QWidget>

class QScrollArea;

namespace preview {

class ctlPreViewPrint : public QWidget, public Surface {
    Q_OBJECT
public:
    explicit ctlPreViewPrint(QWidget* parent = nullptr);
    ~ctlPreViewPrint() override;

    // Starts a new page at `zoom` (0 or less: 1). Unset sizes keep the page size set through
    // setPaperWidth and setPaperHeight. The page is blank afterwards.
    void StartDoc(double zoom, std::optional<double> paperWidth, std::optional<double> paperHeight);
    double zoom() const { return zoom_; }

    // Both bases name a font setter: the widget's (QFont) and the surface's (FontSpec).
    using QWidget::setFont;
    using Surface::setFont;

    // Sizes through the property are zoomed: setFontSize(24) at zoom 2 draws 12-point text and
    // FontSize() reads 24 back.
    double FontSize() const override;
    void setFontSize(double size) override;

    // Paints the page again at the control's present size.
    void Redraw();
    // The size that shows the whole sheet at the present zoom without scrolling, pixels.
    QSize fullSize() const;

    void Cls() override;

    // Device pixels per twip at the present zoom (the screen's resolution times the zoom).
    double twipsToPixels() const;
    // The sheet as painted, in the control's own pixels (tests and the print windows' pictures).
    QImage renderSheet() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Sheet;
    void updateSheetSize();

    double zoom_ = 1;
    QScrollArea* scroll_ = nullptr;
    Sheet* sheet_ = nullptr;
};

}  // namespace preview
