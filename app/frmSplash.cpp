/*
 * Builds and paints a small frameless window that shows title, version, platform and company
 * beside a drawn ledger book. The constructor lays the labels out once from sizes in twips;
 * paintEvent draws the background, on which the labels lie as child widgets. Display shows the
 * window and forces the painting through, so it also works while no event loop is running yet.
 * Layout and painting both measure from the same band width, which keeps the texts clear of the
 * picture.
 */
#include "app/frmSplash.h"

#include "Version.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/Twips.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

constexpr int kWidthTwips = 7200;
constexpr int kHeightTwips = 4200;
constexpr int kBandTwips = 2100;  // the dark band with the emblem at the left

QString platformText() {
    QString kernel = QSysInfo::kernelType();
    // An empty text has no first character to index, hence the test; "linux" comes out as "
    // Linux".
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    return QStringLiteral(" ") + kernel;
}

}  // namespace

QString frmSplash::VersionText() {
    return QStringLiteral("标准版 V%1.%2%3 for ").arg(QV_VERSION_MAJOR).arg(QV_VERSION_MINOR).arg(QV_VERSION_PATCH);
}

// Create it with new only: closing deletes the object, which a window on the stack would not
// survive.
frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);  // closing discards it: a later showing starts afresh
    setWindowTitle(QStringLiteral(QV_APP_TITLE));
    setFixedSize(forms::twipsToPixels(QSize(kWidthTwips, kHeightTwips)));

    lblProductName_ = new QLabel(QStringLiteral(QV_APP_TITLE), this);
    lblProductName_->setObjectName(QStringLiteral("lblProductName"));
    QFont big = lblProductName_->font();
    big.setPointSize(26);
    big.setBold(true);
    lblProductName_->setFont(big);
    lblProductName_->setStyleSheet(QStringLiteral("color: #c00000;"));

    lblVersion_ = new QLabel(VersionText(), this);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    lblPlatform_ = new QLabel(platformText(), this);
    lblPlatform_->setObjectName(QStringLiteral("lblPlatform"));
    QFont versionFont = lblVersion_->font();
    versionFont.setPointSize(12);
    lblVersion_->setFont(versionFont);
    lblPlatform_->setFont(versionFont);
    // Blanks at the joins are part of the texts and must not be eaten.
    lblVersion_->setTextFormat(Qt::PlainText);
    lblPlatform_->setTextFormat(Qt::PlainText);

    lblCompany_ = new QLabel(QStringLiteral(QV_COMPANY), this);
    lblCompany_->setObjectName(QStringLiteral("lblCompany"));
    lblCompany_->setStyleSheet(QStringLiteral("color: #404850;"));

    auto* versionLine = new QHBoxLayout;
    // With no spacing, only the blanks inside the two texts separate version and platform, so they
    // read as one line.
    versionLine->setSpacing(0);
    versionLine->addWidget(lblVersion_);
    versionLine->addWidget(lblPlatform_);
    versionLine->addStretch();

    auto* column = new QVBoxLayout(this);
    // The left margin clears the band: 2100 + 360 = 2460 twips, which leaves 4380 of the 7200 for
    // the texts after the right margin.
    column->setContentsMargins(forms::twipsToPixels(kBandTwips + 360), forms::twipsToPixels(600),
                               forms::twipsToPixels(360), forms::twipsToPixels(300));
    column->addWidget(lblProductName_);
    column->addSpacing(forms::twipsToPixels(120));
    column->addLayout(versionLine);
    column->addStretch();
    column->addWidget(lblCompany_);
}

void frmSplash::Display() {
    forms::centerOnScreen(this);
    show();
    raise();
    repaint();
    // Lets waiting window-system events through so that the window really appears; user input
    // stays queued, so no click or key is handled in the middle of the start.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all = rect();

    // Paper with faint ledger rules.
    p.fillRect(all, QColor(0xfb, 0xf8, 0xee));
    p.setPen(QPen(QColor(0xd9, 0xe4, 0xf0), 1));
    // The step must come to at least one pixel, or the loop would not end.
    for (int y = forms::twipsToPixels(360); y < height(); y += forms::twipsToPixels(300))
        p.drawLine(QPointF(forms::twipsToPixels(kBandTwips), y), QPointF(width(), y));
    p.setPen(QPen(QColor(0xf0, 0xb8, 0xb8), 1));
    const int margin = forms::twipsToPixels(kBandTwips + 240);
    p.drawLine(QPointF(margin, 0), QPointF(margin, height()));

    // The band with a ledger book.
    const qreal band = forms::twipsToPixels(kBandTwips);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0x1d, 0x4e, 0x5f));
    shade.setColorAt(1, QColor(0x0e, 0x2c, 0x38));
    p.fillRect(QRectF(0, 0, band, height()), shade);

    // The book is centred in the band and sized from its width alone: a band of 140 pixels gives a
    // book 78.4 wide and 98 high.
    const QPointF c(band / 2, height() / 2.0);
    const qreal w = band * 0.56;
    const qreal h = w * 1.25;
    const QRectF book(c.x() - w / 2, c.y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow goes first, shifted right and down, so that the cover painted next leaves just
    // its edge visible.
    p.drawRoundedRect(book.translated(4, 5), 4, 4);
    p.setBrush(QColor(0x9b, 0x1c, 0x1c));
    p.drawRoundedRect(book, 4, 4);
    p.setBrush(QColor(0xf6, 0xf1, 0xe2));
    p.drawRect(QRectF(book.right() - 5, book.top() + 4, 4, book.height() - 8));
    p.setBrush(QColor(0x6e, 0x10, 0x10));
    p.drawRect(QRectF(book.left(), book.top(), w * 0.16, h));
    p.setPen(QPen(QColor(0xe8, 0xc8, 0x6a), 1.5));
    p.setBrush(Qt::NoBrush);
    const QRectF label(book.left() + w * 0.3, book.top() + h * 0.18, w * 0.55, h * 0.28);
    p.drawRect(label);
    p.drawLine(QPointF(label.left() + 4, label.center().y()), QPointF(label.right() - 4, label.center().y()));

    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    // Drawn last, over paper and band. One pixel less each way, because a one-pixel outline of the
    // full rectangle would put its right and bottom lines outside the window.
    p.drawRect(all.adjusted(0, 0, -1, -1));
}
