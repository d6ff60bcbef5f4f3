/*
 * Records drawing calls as a list of page items in twips and paints such a list later on a painter
 * of any resolution. The drawing methods copy the current font, colour and pen settings into each
 * item that uses them, so later changes of those properties leave recorded items alone. RenderPage
 * replays the items in order, a later one covering an earlier one. Measuring and painting share
 * one set of font metrics and one way of splitting lines, so the height by which PrintA moves the
 * pen matches what is painted.
 */
#include "platform/preview/Surface.h"

#include "platform/engine/NumberedError.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <cmath>

namespace preview {

namespace {

constexpr double kTwipsPerPoint = 20;
// DrawWidth counts pixels of a 96-dpi screen at 100%: 15 twips each.
constexpr double kTwipsPerPenUnit = 15;

// The order counts: Latin letters come from the first face, and the second supplies the glyphs it
// lacks.
QStringList substitutesFor(const QString& name) {
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    if (name == QLatin1String("Times New Roman"))
        return {QStringLiteral("DejaVu Serif"), cjk};
    if (name == QLatin1String("Arial"))
        return {QStringLiteral("DejaVu Sans"), cjk};
    // 宋体, 楷体_GB2312 and any other Chinese face.
    return {cjk, QStringLiteral("DejaVu Sans")};
}

Qt::PenStyle penStyle(int drawStyle) {
    switch (drawStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// An empty text gives one empty line, and a closing line break adds one: "a\r\n" counts as two
// lines. A lone carriage return does not split.
QStringList linesOf(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}

}  // namespace

void InstallFontSubstitutes() {
    // The static initialiser runs once per process; insertSubstitutions appends, so repeated runs
    // would add to the lists needlessly.
    static const bool done = [] {
        for (const char* name : {"宋体", "楷体_GB2312", "黑体", "仿宋_GB2312", "Arial", "Times New Roman"}) {
            const QString family = QString::fromUtf8(name);
            QFont::insertSubstitutions(family, substitutesFor(family));
        }
        return true;
    }();
    (void)done;
}

QFont TwipsFont(const FontSpec& spec) {
    InstallFontSubstitutes();
    QFont font;
    QStringList families{spec.name};
    families += substitutesFor(spec.name);
    font.setFamilies(families);
    // One pixel stands for one twip: 9 points give 180 pixels, which the painter's scale later
    // shrinks to device size. Qt refuses a pixel size of 0, hence the floor of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.size * kTwipsPerPoint))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikethru);
    // Layout in twips must not depend on the screen's hinting.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

// A page measures hundreds of texts in two or three fonts: keep their metrics at hand.
const QFontMetricsF& metricsOf(const FontSpec& spec) {
    struct Entry {
        FontSpec spec;
        QFontMetricsF metrics;
    };
    // The returned reference points into this vector, and a call with another spec may erase or
    // reallocate entries. Use it up before asking for the next font's metrics.
    static std::vector<Entry> cache;
    for (const Entry& e : cache)
        if (e.spec == spec)
            return e.metrics;
    // At 16 entries the one added first is dropped, however recently it was used.
    if (cache.size() >= 16)
        cache.erase(cache.begin());
    cache.push_back({spec, QFontMetricsF(TwipsFont(spec))});
    return cache.back().metrics;
}

}  // namespace

double MeasureTextWidth(const FontSpec& font, const QString& text) {
    const QFontMetricsF& metrics = metricsOf(font);
    double widest = 0;
    for (const QString& line : linesOf(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

double MeasureTextHeight(const FontSpec& font, const QString& text) {
    // An empty text measures one line, as a printer's does.
    const QFontMetricsF& metrics = metricsOf(font);
    return metrics.height() * linesOf(text).size();
}

void RenderPage(QPainter& painter, const Page& page, double twipsToDevice) {
    painter.save();
    painter.scale(twipsToDevice, twipsToDevice);
    // Called after scale(), so the offsets are given in twips like the item coordinates that
    // follow.
    painter.translate(page.usableLeft, page.usableTop);
    painter.setBackgroundMode(Qt::TransparentMode);
    // A cosmetic pen ignores the painter's scale, so its width is worked out in device pixels
    // here. Width 1 is 15 twips: one pixel at 96 dpi (1/15 pixel per twip), 6.25 at 600 dpi.
    auto pen = [&](const PageItem& item) {
        // A cosmetic pen of at least one device pixel, so thin rules survive small zooms.
        QPen p(item.color, std::max(1.0, item.width * kTwipsPerPenUnit * twipsToDevice), penStyle(item.style),
               Qt::SquareCap, Qt::MiterJoin);
        p.setCosmetic(true);
        return p;
    };
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Text: {
            painter.setPen(item.color);
            painter.setFont(TwipsFont(item.font));
            const QFontMetricsF& metrics = metricsOf(item.font);
            double y = item.y1;
            for (const QString& line : linesOf(item.text)) {
                // drawText places the baseline, while the item holds the top of the text; the
                // ascent bridges the two.
                painter.drawText(QPointF(item.x1, y + metrics.ascent()), line);
                y += metrics.height();
            }
            break;
        }
        case PageItem::Line:
            painter.setPen(pen(item));
            painter.drawLine(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2));
            break;
        case PageItem::Box:
            painter.setPen(pen(item));
            painter.setBrush(Qt::NoBrush);
            // normalized() lets the two corners come in any order; a negative width or height
            // would otherwise reach the painter.
            painter.drawRect(QRectF(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2)).normalized());
            break;
        case PageItem::FilledBox:
            painter.fillRect(QRectF(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2)).normalized(), item.color);
            break;
        case PageItem::Circle:
            painter.setPen(pen(item));
            painter.setBrush(Qt::NoBrush);
            // x2 carries the radius, used for both half-axes; y2 is unused.
            painter.drawEllipse(QPointF(item.x1, item.y1), item.x2, item.x2);
            break;
        case PageItem::Point: {
            // The square is centred on the point and at least one device pixel wide. At 1/30 pixel
            // per twip a pixel is 30 twips, so width 1 grows from 15 to 30.
            const double side = std::max(kTwipsPerPenUnit * item.width, 1.0 / twipsToDevice);
            painter.fillRect(QRectF(item.x1 - side / 2, item.y1 - side / 2, side, side), item.color);
            break;
        }
        case PageItem::Picture:
            painter.drawImage(QRectF(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2)).normalized(), item.picture);
            break;
        }
    }
    painter.restore();
}

Surface::Surface() { InstallFontSubstitutes(); }

Surface::~Surface() = default;

void Surface::setDrawWidth(double w) {
    // Written as a negated comparison so that NaN is refused too. The throw comes before the
    // assignment, so the old width stays in force.
    if (!(w >= 1))
        throw NumberedError(preview_error::InvalidPropertyValue, QStringLiteral("Surface::DrawWidth"),
                            QStringLiteral("属性值无效。"));
    drawWidth_ = w;
}

void Surface::PrintA(const QString& text) {
    PageItem item;
    item.kind = PageItem::Text;
    item.x1 = x_;
    item.y1 = y_;
    item.text = text;
    item.font = font_;
    item.color = fore_;
    const double height = TextHeight(text);
    // An empty text draws nothing but still moves the pen (it opens a printer's sheet elsewhere).
    if (!text.isEmpty())
        page_.items.push_back(std::move(item));
    x_ = 0;
    y_ += height;
}

// Records a drawn shape in the pen's colour, width and style, and leaves the pen at (penX, penY).
void Surface::recordShape(PageItem::Kind kind, double x1, double y1, double x2, double y2, double penX,
                          double penY, const QColor& color) {
    PageItem item;
    item.kind = kind;
    item.x1 = x1, item.y1 = y1, item.x2 = x2, item.y2 = y2;
    item.color = color;
    item.width = drawWidth_;
    item.style = drawStyle_;
    page_.items.push_back(std::move(item));
    x_ = penX;
    y_ = penY;
}

void Surface::LineA(double x1, double y1, double x2, double y2) {
    recordShape(PageItem::Line, x1, y1, x2, y2, x2, y2, fore_);
}

void Surface::BoxA(double x1, double y1, double x2, double y2) {
    recordShape(PageItem::Box, x1, y1, x2, y2, x2, y2, fore_);
}

// Recorded with the pen's width and style like the other shapes, but painted as a plain fill
// without an outline.
void Surface::BoxF(double x1, double y1, double x2, double y2, const QColor& color) {
    recordShape(PageItem::FilledBox, x1, y1, x2, y2, x2, y2, color);
}

// The radius travels in x2, where RenderPage reads it, and the pen ends at the centre.
void Surface::CircleA(double x, double y, double radius) {
    recordShape(PageItem::Circle, x, y, radius, 0, x, y, fore_);
}

void Surface::PsetA(double x, double y, const QColor& color) {
    recordShape(PageItem::Point, x, y, 0, 0, x, y, color);
}

// Unlike the shapes, a picture leaves the pen where it was. The far corner is stored rather than
// the size.
void Surface::PaintPicture(const QImage& picture, double x, double y, double width, double height) {
    PageItem item;
    item.kind = PageItem::Picture;
    item.x1 = x, item.y1 = y, item.x2 = x + width, item.y2 = y + height;
    item.picture = picture;
    page_.items.push_back(std::move(item));
}

// Only the items go; the pen position, font, colours and paper size carry over to the next
// drawing.
void Surface::Cls() { page_.items.clear(); }

}  // namespace preview
