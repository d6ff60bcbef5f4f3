#pragma once
// A drawing surface in twips, with the pen, font and page properties of a printer. The preview
// control and the system printer are both surfaces: each records the page drawn on it as a list
// of items, so that the page on screen and the page on paper (or PDF) come from one renderer.
#include <QColor>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

class QFont;
class QPainter;

namespace preview {

// Numbers of the failures the surfaces raise (NumberedError).
namespace preview_error {
constexpr qint64 FileAccess = 75;             // a PDF sheet cannot be written
constexpr qint64 ObjectNotSet = 91;           // drawing through an engine that is not bound
constexpr qint64 InvalidPropertyValue = 380;  // e.g. a pen width below 1
constexpr qint64 PrinterError = 482;          // the printer refused the job
}  // namespace preview_error

// Maps the font names of the reports ("宋体", "Arial", ...) to installed fonts with Chinese
// glyphs; called by the first use of any surface, harmless to call again.
void InstallFontSubstitutes();

constexpr double kA4Width = 11907;   // twips
constexpr double kA4Height = 16832;

struct FontSpec {
    QString name = QStringLiteral("宋体");
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// The font of `spec` sized in twips (pixels of a device of 1440 dots per inch), the unit every
// surface measures and draws text in.
QFont TwipsFont(const FontSpec& spec);

// One item of a page; coordinates in twips from the top-left of the usable area.
struct PageItem {
    enum Kind { Text, Line, Box, FilledBox, Circle, Point, Picture } kind = Text;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Text: top-left in x1, y1; Circle: centre and radius in x2
    QString text;
    FontSpec font;
    QColor color;      // the fore colour, or the fill colour of FilledBox and Point
    double width = 1;  // pen width (DrawWidth), in pixels of the screen at 100%
    int style = 0;     // pen style (DrawStyle): 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
    QImage picture;    // Picture: painted into the rectangle (x1, y1)-(x2, y2)
};

struct Page {
    double paperWidth = kA4Width;    // the whole sheet, twips
    double paperHeight = kA4Height;
    double usableLeft = 0;           // where the usable area begins on the sheet, twips
    double usableTop = 0;
    std::vector<PageItem> items;
};

// Paints `page` with `twipsToDevice` device units per twip; the painter's origin is the
// top-left corner of the sheet.
void RenderPage(QPainter& painter, const Page& page, double twipsToDevice);

// Text measurement in twips, the same for every surface (a device of 1440 dots per inch).
double MeasureTextWidth(const FontSpec& font, const QString& text);
double MeasureTextHeight(const FontSpec& font, const QString& text);

class Surface {
public:
    virtual ~Surface();

    virtual bool isPrinter() const { return false; }

    // The pen.
    double CurrentX() const { return x_; }
    void setCurrentX(double x) { x_ = x; }
    double CurrentY() const { return y_; }
    void setCurrentY(double y) { y_ = y; }

    // The font object: sizes set here are taken as they are.
    FontSpec Font() const { return font_; }
    void setFont(const FontSpec& font) { font_ = font; }
    QString FontName() const { return font_.name; }
    void setFontName(const QString& name) { font_.name = name; }
    // The size property; the preview control keeps sizes set here divided by its zoom.
    virtual double FontSize() const { return font_.size; }
    virtual void setFontSize(double size) { font_.size = size; }
    bool FontBold() const { return font_.bold; }
    void setFontBold(bool on) { font_.bold = on; }
    bool FontItalic() const { return font_.italic; }
    void setFontItalic(bool on) { font_.italic = on; }
    bool FontUnderline() const { return font_.underline; }
    void setFontUnderline(bool on) { font_.underline = on; }
    bool FontStrikethru() const { return font_.strikethru; }
    void setFontStrikethru(bool on) { font_.strikethru = on; }

    QColor ForeColor() const { return fore_; }
    void setForeColor(const QColor& c) { fore_ = c; }
    QColor BackColor() const { return back_; }
    void setBackColor(const QColor& c) { back_ = c; }
    double DrawWidth() const { return drawWidth_; }
    void setDrawWidth(double w);  // below 1 raises NumberedError (invalid property value)
    int DrawStyle() const { return drawStyle_; }
    void setDrawStyle(int s) { drawStyle_ = s; }
    int DrawMode() const { return drawMode_; }
    void setDrawMode(int m) { drawMode_ = m; }

    // The whole sheet and its usable area, twips.
    double PaperWidth() const { return page_.paperWidth; }
    virtual void setPaperWidth(double w) { page_.paperWidth = w; }
    double PaperHeight() const { return page_.paperHeight; }
    virtual void setPaperHeight(double h) { page_.paperHeight = h; }
    // Where the usable area begins on the sheet, twips: a printer's unprintable margins.
    double UsableLeft() const { return page_.usableLeft; }
    double UsableTop() const { return page_.usableTop; }
    void setUsableOrigin(double left, double top) {
        page_.usableLeft = left;
        page_.usableTop = top;
    }
    double ScaleWidth() const { return scaleWidth_; }
    void setScaleWidth(double w) { scaleWidth_ = w; }
    double ScaleHeight() const { return scaleHeight_; }
    void setScaleHeight(double h) { scaleHeight_ = h; }
    int ScaleMode() const { return scaleMode_; }  // 1: twips, the only unit drawn in
    void setScaleMode(int m) { scaleMode_ = m; }

    double TextWidth(const QString& text) const { return MeasureTextWidth(font_, text); }
    double TextHeight(const QString& text) const { return MeasureTextHeight(font_, text); }

    // Drawing on the current page. PrintA puts the text's top-left corner at the pen and leaves
    // the pen at the start of the next line (x 0, y below the text), as a printer's Print does.
    void PrintA(const QString& text);
    void LineA(double x1, double y1, double x2, double y2);
    void BoxA(double x1, double y1, double x2, double y2);
    void BoxF(double x1, double y1, double x2, double y2, const QColor& color);
    void CircleA(double x, double y, double radius);
    void PsetA(double x, double y, const QColor& color);
    void PaintPicture(const QImage& picture, double x, double y, double width, double height);

    // The page is blank afterwards.
    virtual void Cls();
    const Page& page() const { return page_; }

protected:
    Surface();
    Page page_;

private:
    void recordShape(PageItem::Kind kind, double x1, double y1, double x2, double y2, double penX, double penY,
                     const QColor& color);

private:
    double x_ = 0, y_ = 0;
    FontSpec font_;
    QColor fore_{Qt::black};
    QColor back_{Qt::white};
    double drawWidth_ = 1;
    int drawStyle_ = 0;
    int drawMode_ = 13;
    double scaleWidth_ = kA4Width;
    double scaleHeight_ = kA4Height;
    int scaleMode_ = 1;
};

}  // namespace preview
