/*
 * Builds the frame that the print windows share and turns its keys, zoom box and show events into
 * calls of two methods that derived classes supply. The first showing resets page and zoom and
 * draws; after that, paging and zooming change gridPage_ or zoom_ and call ShowPreview, which must
 * leave pageCount_ current for the next paging check. Printing passes through RunPrintLoop, which
 * borrows gridPage_ for the sheet being asked about and then restores it.
 */
#include "printing/PrintPreviewWindow.h"

#include "app/AppErrors.h"
#include "app/modFunction.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ScreenFit.h"
#include "platform/forms/Twips.h"
#include "platform/preview/ctlPreViewPrint.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

const QStringList kZoomList = {QStringLiteral(" 25%"), QStringLiteral(" 50%"), QStringLiteral("100%"),
                               QStringLiteral("200%"), QStringLiteral("300%")};

// The zoom box fills its list anew each time it drops down.
class ZoomBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        // Refilling the list disturbs the edit text, so the text shown, perhaps a typed one such
        // as 75%, is saved first and put back afterwards.
        const QString shown = currentText();
        clear();
        addItems(kZoomList);
        setEditText(shown);
        QComboBox::showPopup();
    }
};

// The keys' pictures, drawn rather than shipped.
QIcon keyIcon(const QString& key) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 0x80);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The tip lies at half height and the base is upright, so a tipX below baseX points left:
    // triangle(4, 12) is "prev" and triangle(12, 4) is "next".
    auto triangle = [&](double tipX, double baseX) {
        QPainterPath path;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 3);
        path.lineTo(baseX, 13);
        path.closeSubpath();
        p.drawPath(path);
    };
    // A key that matches no branch leaves the pixmap transparent, which gives a blank button.
    if (key == QLatin1String("first")) {
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle(6, 13);
    } else if (key == QLatin1String("prev")) {
        triangle(4, 12);
    } else if (key == QLatin1String("next")) {
        triangle(12, 4);
    } else if (key == QLatin1String("last")) {
        triangle(10, 3);
        p.drawRect(QRectF(11, 3, 2, 10));
    } else if (key == QLatin1String("exit")) {
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else if (key == QLatin1String("print")) {
        // Half-pixel coordinates keep the thin outlines crisp. The outgoing paper is drawn last
        // because it overlaps the body, which reaches down to 11.5 while the paper starts at 10.5.
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));      // paper in
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(QRectF(1.5, 6.5, 13, 5));     // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));     // paper out
    }
    return QIcon(pixmap);
}

}  // namespace

PrintPreviewWindow::PrintPreviewWindow(const QString& caption, QWidget* parent) : QDialog(parent) {
    // Closing deletes the window, so it must be created with new, and a pointer to it must not be
    // used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    Toolbar1_ = new QWidget(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    const struct {
        const char* key;
        QString tip;
    } keys[] = {
        {"first", QStringLiteral("第一页")}, {"prev", QStringLiteral("上一页")}, {"next", QStringLiteral("下一页")},
        {"last", QStringLiteral("最后一页")}, {"exit", QStringLiteral("退出")},   {"print", QStringLiteral("打印")},
    };
    // Positions are in twips. Six keys of 285 from 30 onwards end at 1740, just short of the zoom
    // box at 1800; a wider or further key would need the box moved.
    int left = 30;
    for (const auto& k : keys) {
        auto* button = new QToolButton(Toolbar1_);
        const QString key = QString::fromLatin1(k.key);
        button->setObjectName(key);
        button->setToolTip(k.tip);
        button->setIcon(keyIcon(key));
        button->setAutoRaise(true);
        forms::setGeometryTwips(button, left, 15, 285, 390);
        // The key is captured by value because the handler outlives the loop. The same string
        // names the button, picks its picture and selects the branch in ButtonClick.
        connect(button, &QToolButton::clicked, this, [this, key] { ButtonClick(key); });
        left += 285;
    }

    cboZoom_ = new ZoomBox(Toolbar1_);
    cboZoom_->setObjectName(QStringLiteral("cboZoom"));
    cboZoom_->setEditable(true);
    cboZoom_->setInsertPolicy(QComboBox::NoInsert);
    cboZoom_->addItems(kZoomList);
    cboZoom_->setEditText(QStringLiteral("100%"));
    forms::setGeometryTwips(cboZoom_, 1800, 50, 975, 315);
    connect(cboZoom_, &QComboBox::activated, this, &PrintPreviewWindow::ZoomChosen);

    txtInformation_ = new QLineEdit(Toolbar1_);
    txtInformation_->setObjectName(QStringLiteral("txtInformation"));
    txtInformation_->setFrame(false);
    txtInformation_->setReadOnly(true);
    txtInformation_->setFocusPolicy(Qt::NoFocus);
    QPalette menu = txtInformation_->palette();
    // The field takes the button colour as its background, so that the read-only page text looks
    // like part of the toolbar.
    menu.setColor(QPalette::Base, menu.color(QPalette::Button));
    txtInformation_->setPalette(menu);
    forms::setGeometryTwips(txtInformation_, 8160, 50, 1815, 495);

    atlPreViewPrint1_ = new preview::ctlPreViewPrint(this);
    atlPreViewPrint1_->setObjectName(QStringLiteral("atlPreViewPrint1"));
    forms::setGeometryTwips(atlPreViewPrint1_, 0, 480, 4800, 3600);
}

PrintPreviewWindow::~PrintPreviewWindow() = default;

QString PrintPreviewWindow::GridLine() const { return QString::number(gridLine_); }

QString PrintPreviewWindow::GridPage() const { return QString::number(gridPage_); }

namespace {
int storedNumber(const QString& value) {
    // Rounds to the nearest whole number, halves away from zero, and holds it within the 16-bit
    // signed range: 2.5 becomes 3 and 40000 becomes 32767. A value that is not finite becomes 0.
    const double n = Val(ProperCase(value.trimmed()));
    return std::isfinite(n) ? int(std::clamp(std::round(n), -32768.0, 32767.0)) : 0;
}
}  // namespace

void PrintPreviewWindow::setGridLine(const QString& value) { gridLine_ = storedNumber(value); }

// Setting the page does not redraw; the next ShowPreview uses it. Load puts 1 in its place on the
// first showing.
void PrintPreviewWindow::setGridPage(const QString& value) { gridPage_ = storedNumber(value); }

void PrintPreviewWindow::Load() {
    gridPage_ = 1;
    // Matches the "100%" that the constructor puts into the zoom box.
    zoom_ = 1;
    ShowPreview();
}

void PrintPreviewWindow::showEvent(QShowEvent* event) {
    // Loading waits for the first show because ShowPreview is pure virtual here and cannot reach
    // the derived class from this constructor. The flag is set before the call, so a nested show
    // event does not load again, and a later hide and show keeps page and zoom.
    if (!loaded_) {
        loaded_ = true;
        Load();
    }
    QDialog::showEvent(event);
    fitControls();
}

void PrintPreviewWindow::fitToSheet() {
    // The preview stands below the toolbar and keeps as much room below it (its designed place).
    const int below = 2 * forms::twipsToPixels(480);
    // Room for the scroll bar that a sheet taller than the screen brings.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize wanted = atlPreViewPrint1_->fullSize() + QSize(bar, below);
    // The window only grows here, each dimension by itself: a wanted 800 x 600 against a present
    // 1000 x 500 gives 1000 x 600. Fitting to the screen comes last, so that it has the final word
    // on the size.
    resize(wanted.expandedTo(size()));
    forms::fitOnScreen(this);
}

void PrintPreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitControls();
}

// Lays out toolbar and preview in twips from the present window size, on show and on every resize.
// A window 6000 high leaves the preview 6000 - 2 * 480 = 5040; the lower bound of 0 covers a
// window smaller than the margins. It calls Redraw and not ShowPreview, so resizing does not ask
// the source for its contents again.
void PrintPreviewWindow::fitControls() {
    const int width = forms::pixelsToTwips(this->width());
    const int height = forms::pixelsToTwips(this->height());
    forms::setGeometryTwips(Toolbar1_, 0, 0, std::max(width, 0), 420);
    const int left = 0, top = 480;  // the preview's designed place
    forms::setGeometryTwips(atlPreViewPrint1_, left, top, std::max(width - 2 * left, 0),
                            std::max(height - 2 * top, 0));
    atlPreViewPrint1_->Redraw();
}

void PrintPreviewWindow::ButtonClick(const QString& key) {
    // With no page at all (a voucher without lines) there is no page beyond the first either.
    const bool atFirst = gridPage_ <= 1;
    // pageCount_ dates from the last ShowPreview, so the check goes by the pages counted then.
    const bool atLast = gridPage_ >= pageCount_;
    if (key == QLatin1String("first") || key == QLatin1String("prev")) {
        if (atFirst) {
            forms::msgBox(QStringLiteral("已到第一页！"));
            return;
        }
        gridPage_ = key == QLatin1String("first") ? 1 : gridPage_ - 1;
        ShowPreview();
    } else if (key == QLatin1String("next") || key == QLatin1String("last")) {
        if (atLast) {
            forms::msgBox(QStringLiteral("已到最后一页！"));
            return;
        }
        // From page 2 of 5, "next" gives 3 and "last" gives 5. The check above keeps "next" from
        // passing pageCount_.
        gridPage_ = key == QLatin1String("next") ? gridPage_ + 1 : pageCount_;
        ShowPreview();
    } else if (key == QLatin1String("exit")) {
        close();
    } else if (key == QLatin1String("print")) {
        PrintPages();
    }
}

void PrintPreviewWindow::ZoomChosen(int index) {
    // An index outside the list is no error: the text standing in the box is then read as it is.
    if (index >= 0 && index < cboZoom_->count())
        cboZoom_->setEditText(cboZoom_->itemText(index));
    const double percent = Val(cboZoom_->currentText());
    // Written as a negated test so that zero, negative and non-finite values all end here, with
    // zoom_ and the drawing unchanged. An entry of 200% goes on and sets zoom_ to 2.
    if (!(std::isfinite(percent) && percent > 0))
        return;
    zoom_ = percent / 100.0;
    ShowPreview();
}

void PrintPreviewWindow::RunPrintLoop(const PrintLoop& print) {
    const int shown = gridPage_;
    // The loop works on the same engine_ as the preview. A run through PrintSheets binds it to the
    // printer, so ShowPreview has to start its own document before it draws again.
    const printing::PrintResult result = print(
        engine_,
        [this](int sheet, int count) {
            // While the question is open, page() and GridPage report the sheet being asked about;
            // the page shown before is put back once the loop returns.
            gridPage_ = sheet;
            return forms::msgBox(printing::SheetQuestion(sheet, count), forms::Icon::Information,
                                 forms::Buttons::YesNo) == forms::Answer::Yes;
        },
        [this](const QString& pageText) { information()->setText(pageText); });
    gridPage_ = shown;
    if (result.failed())
        ShowAppError(printing::FailureText(result));
    else if (!result.written.isEmpty())
        forms::msgBox(result.written, forms::Icon::Information);
}
