/*
 * Shows a page of drawings as a sheet of paper on a grey ground inside a scroll area. Drawing
 * calls fill the page of the Surface base in twips, and the inner sheet widget replays it through
 * RenderPage on every paint, so zooming needs no new drawing. StartDoc sets zoom and paper and
 * blanks the page; Redraw fits the sheet widget to them and asks for a repaint.
 */
#include "platform/preview/ctlPreViewPrint.h"

#include "platform/forms/Twips.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace preview {

namespace {
constexpr int kMargin = 12;  // grey around the sheet, pixels
constexpr int kShadow = 4;
const QColor kSurround(128, 128, 128);
}  // namespace

// The sheet inside the scroll area: white paper with a shadow, the page drawn on it.
class ctlPreViewPrint::Sheet : public QWidget {
public:
    explicit Sheet(ctlPreViewPrint* owner) : QWidget(nullptr), owner_(owner) {
        // Qt then skips erasing the background, so paintEvent has to fill all of the exposed area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), kSurround);
        const double scale = owner_->twipsToPixels();
        const QSizeF paper(owner_->PaperWidth() * scale, owner_->PaperHeight() * scale);
        const QRectF sheet(QPointF(kMargin, kMargin), paper);
        // The paper is painted over the shadow, leaving a strip of it at the right and bottom.
        painter.fillRect(sheet.translated(kShadow, kShadow), Qt::black);
        painter.fillRect(sheet, Qt::white);
        // Keeps drawings that run past the paper off the grey. It is set before the translation
        // because the rectangle is in widget coordinates.
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        RenderPage(painter, owner_->page(), scale);
    }

private:
    ctlPreViewPrint* owner_;
};

ctlPreViewPrint::ctlPreViewPrint(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setFrameShape(QFrame::NoFrame);
    sheet_ = new Sheet(this);
    // The scroll area takes ownership of the sheet, which is why it is created without a parent.
    scroll_->setWidget(sheet_);
    layout->addWidget(scroll_);
    updateSheetSize();
}

ctlPreViewPrint::~ctlPreViewPrint() = default;

// At 96 dpi and zoom 2 an inch of 1440 twips takes 192 pixels.
double ctlPreViewPrint::twipsToPixels() const { return forms::logicalDpi() / forms::kTwipsPerInch * zoom_; }

void ctlPreViewPrint::StartDoc(double zoom, std::optional<double> paperWidth, std::optional<double> paperHeight) {
    // The size drawn with stays as it is; the property reads it back at the new zoom.
    zoom_ = zoom > 0 ? zoom : 1;
    if (paperWidth && *paperWidth > 0) {
        page_.paperWidth = *paperWidth;
        // The usable width is only ever reduced: on paper 10000 wide with a left edge of 300, a
        // width of 11000 becomes 9700 and one of 9000 stays.
        if (ScaleWidth() > *paperWidth - page_.usableLeft)
            setScaleWidth(*paperWidth - page_.usableLeft);
    }
    if (paperHeight && *paperHeight > 0) {
        page_.paperHeight = *paperHeight;
        if (ScaleHeight() > *paperHeight - page_.usableTop)
            setScaleHeight(*paperHeight - page_.usableTop);
    }
    // Comes last, as it also resizes the sheet widget to the new zoom and paper.
    Cls();
}

double ctlPreViewPrint::FontSize() const { return Surface::FontSize() * zoom_; }

// Stored without the zoom, since the scale given to RenderPage already contains it. StartDoc keeps
// zoom_ above 0, so the division holds.
void ctlPreViewPrint::setFontSize(double size) { Surface::setFontSize(size / zoom_); }

void ctlPreViewPrint::Redraw() {
    updateSheetSize();
    sheet_->update();
}

QSize ctlPreViewPrint::fullSize() const {
    const double scale = twipsToPixels();
    // Rounded up so that no part of a pixel is cut: 793.7 gives 794 + 24 + 4 = 822.
    return QSize(static_cast<int>(std::ceil(PaperWidth() * scale)) + 2 * kMargin + kShadow,
                 static_cast<int>(std::ceil(PaperHeight() * scale)) + 2 * kMargin + kShadow);
}

void ctlPreViewPrint::Cls() {
    Surface::Cls();
    Redraw();
}

QImage ctlPreViewPrint::renderSheet() const {
    const double scale = twipsToPixels();
    // At least one pixel each way, because a QImage without area is null and cannot be painted on.
    // The grey margin and the shadow are left out.
    QImage image(std::max(1, static_cast<int>(std::ceil(PaperWidth() * scale))),
                 std::max(1, static_cast<int>(std::ceil(PaperHeight() * scale))), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderPage(painter, page(), scale);
    return image;
}

void ctlPreViewPrint::updateSheetSize() {
    const QSize size = fullSize();
    if (sheet_->size() != size)
        sheet_->resize(size);
}

void ctlPreViewPrint::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), kSurround);
}

}  // namespace preview
