/*
 * Gives report code one set of drawing operations that work alike on the preview control and on
 * the printer. PrintStartDoc binds a target and InitPrn prepares it; before that, operations that
 * need a target throw. Paper size and orientation are read while binding, so they have to be set
 * first. Plain operations go straight to the bound surface, while page changes, EndDoc and font
 * sizes depend on which kind it is. Tables are built from cells that leave the pen at their right
 * edge, and NewLineBG then starts the next row.
 */
#include "printing/CPreViewPrint.h"

#include "platform/engine/NumberedError.h"
#include "platform/preview/SystemPrinter.h"
#include "platform/preview/ctlPreViewPrint.h"

#include <QRegularExpression>
#include <utility>

namespace {

// In twips, the short side first: 148 mm is about 8391 and 210 mm about 11906.
constexpr double kA5Width = 8392;
constexpr double kA5Height = 11907;
// A figure that does not fit its cell is printed smaller, never cut.
constexpr double kShrinkStep = 0.5;
// Shrinking stops here even if the figure is still too wide; it is then printed whole and runs
// over its cell.
constexpr double kSmallestSize = 4;

// A date, a voucher number or an amount, in figures or in capitals after its label: cutting it
// would print a wrong amount on a document that is signed.
bool isFigure(const QString& text) {
    // At least one digit, and otherwise only signs, blanks, separators and date marks: "-1,234.50"
    // and "5月3日" match, "No.12" does not.
    static const QRegularExpression figure(QStringLiteral("^[-+0-9 ,.:/年月日]*[0-9][-+0-9 ,.:/年月日]*$"));
    // An optional label of up to four characters with its colon, then nothing but capital numerals
    // and units: "合计：壹佰元整" matches.
    static const QRegularExpression capitals(
        QStringLiteral("^([^：\\s]{1,4}：\\s*)?负?币?[零壹贰叁肆伍陆柒捌玖拾佰仟万亿元角分整]+$"));
    return figure.match(text).hasMatch() || capitals.match(text).hasMatch();
}

void dropLastCharacter(QString& text) {
    const qsizetype n = text.size();
    // A character outside the basic plane takes two units, and both go together so that no half of
    // it is left in the text.
    text.chop(n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate() ? 2 : 1);
}

}  // namespace

// --- Font object -----------------------------------------------------------------------------------

QString CPreViewPrint::FontObject::Name() const { return target_->FontName(); }
void CPreViewPrint::FontObject::setName(const QString& name) { target_->setFontName(name); }
// Read from the font itself, because the preview's FontSize() multiplies by its zoom.
double CPreViewPrint::FontObject::Size() const { return target_->Font().size; }
void CPreViewPrint::FontObject::setSize(double size) {
    // The whole font is copied and put back, so name, weight and style stay as they were.
    preview::FontSpec font = target_->Font();
    font.size = size;
    target_->setFont(font);
}
bool CPreViewPrint::FontObject::Bold() const { return target_->FontBold(); }
void CPreViewPrint::FontObject::setBold(bool on) { target_->setFontBold(on); }

// --- Binding -----------------------------------------------------------------------------------------

preview::Surface& CPreViewPrint::target() const {
    // Checked in one place for every operation that goes to the bound surface.
    if (!target_)
        throw NumberedError(preview::preview_error::ObjectNotSet, QStringLiteral("CPreViewPrint"),
                            QStringLiteral("对象变量没有设置。"));
    return *target_;
}

void CPreViewPrint::PrintStartDoc(preview::ctlPreViewPrint* objPrn, double zmratio) {
    zoom_ = zmratio;
    InitPrn(objPrn);
}

void CPreViewPrint::PrintStartDoc(preview::SystemPrinter* objPrn, double zmratio) {
    // The ratio is only kept: FontSize and setFontSize do not use it while a printer is bound.
    zoom_ = zmratio;
    InitPrn(objPrn);
}

void CPreViewPrint::InitPrn(preview::Surface* objPrn) {
    if (!objPrn)
        throw NumberedError(preview::preview_error::ObjectNotSet, QStringLiteral("CPreViewPrint::PrintStartDoc"),
                            QStringLiteral("对象变量没有设置。"));
    target_ = objPrn;
    cellGap_ = 10;
    if (objPrn->isPrinter()) {
        // The printer takes only the orientation from here. Its paper size comes from
        // SystemPrinter, and the margins stay as they were, so a report that needs its own calls
        // CenterPrn.
        printer_ = true;
        // Nothing is sent yet: the printer opens a sheet with the first drawing.
        static_cast<preview::SystemPrinter*>(objPrn)->setLandscape(landscape_);
        return;
    }
    printer_ = false;
    // The cast holds because InitPrn is reached only through the two PrintStartDoc overloads, and
    // the printer has been dealt with above.
    auto* surface = static_cast<preview::ctlPreViewPrint*>(objPrn);
    // An area as wide as the surface leaves nothing to share out, so the left margin becomes 0.
    CenterPrn(surface->ScaleWidth());
    topMargin_ = 50;

    // The preview takes over the printer's sheet and usable area, so that the layout on the screen
    // agrees with the printed one.
    preview::SystemPrinter& printer = preview::Printer();
    if (printer.hasPrinter()) {
        const auto sheet = printer.sheetSize(landscape_);
        surface->setPaperWidth(sheet.paperWidth);
        surface->setPaperHeight(sheet.paperHeight);
        surface->setScaleHeight(sheet.usableHeight);
        surface->setScaleWidth(sheet.usableWidth);
        surface->setUsableOrigin(sheet.usableLeft, sheet.usableTop);
        surface->setScaleMode(1);
    } else {
        // The A4 default is stored, so later binds pass it to StartDoc as well.
        if (paperWidth_ == 0 || paperHeight_ == 0) {
            paperWidth_ = preview::kA4Width;
            paperHeight_ = preview::kA4Height;
        }
        auto [w, h] = sheetSides(paperWidth_, paperHeight_);
        surface->setPaperWidth(w);
        surface->setScaleWidth(w);
        surface->setPaperHeight(h);
        surface->setScaleHeight(h);
        surface->setUsableOrigin(0, 0);
    }

    // FontSize divides by zoom_, so it must not stay at 0.
    if (zoom_ <= 0)
        zoom_ = 1;
    surface->Cls();
    std::optional<double> width, height;
    // A size set by the report overrides the printer's paper, and StartDoc trims the usable area
    // to fit it. With no size set, StartDoc receives none and the printer's sheet stays.
    if (paperWidth_ > 0 && paperHeight_ > 0) {
        auto [w, h] = sheetSides(paperWidth_, paperHeight_);
        width = w;
        height = h;
    }
    surface->StartDoc(zoom_, width, height);
}

std::pair<double, double> CPreViewPrint::sheetSides(double width, double height) const {
    // In landscape 8392 by 11907 becomes 11907 by 8392; sides already in the right order are left
    // alone.
    if (landscape_ ? width < height : width > height)
        std::swap(width, height);
    return {width, height};
}

// --- Layout ------------------------------------------------------------------------------------------

void CPreViewPrint::NewLine() {
    preview::Surface& t = target();
    // The step is measured on a fixed sample, so it depends on the current font and not on the
    // text just printed.
    t.setCurrentY(t.CurrentY() + t.TextHeight(QStringLiteral("AA")));
    t.setCurrentX(leftMargin_);
}

void CPreViewPrint::NewLineBG(double TSpace) {
    preview::Surface& t = target();
    // Adds the padding that the cells add to their height, so pass the TSpace of the row just
    // drawn: with text 200 high, a gap of 10 and TSpace 40 the pen moves down 250.
    t.setCurrentY(t.CurrentY() + t.TextHeight(QStringLiteral("AA")) + cellGap_ + TSpace);
    t.setCurrentX(leftMargin_);
}

// Sets the left margin that later new lines return to, and moves the pen to the top of the page.
// An area of 0 or less asks for the fixed margin of 50.
void CPreViewPrint::CenterPrn(double LeftArea) {
    preview::Surface& t = target();
    if (LeftArea > 0) {
        // Half of what is left over: a usable width of 11000 and an area of 9000 give 1000. An
        // area wider than the surface starts at 0 instead of off the sheet.
        const double left = (t.ScaleWidth() - LeftArea) / 2;
        leftMargin_ = left > 0 ? left : 0;
    } else {
        leftMargin_ = 50;
    }
    t.setCurrentX(leftMargin_);
    t.setCurrentY(topMargin_);
}

void CPreViewPrint::PrintSetPsize(const QString& PStr, double width, double height) {
    // Case does not matter, and for the named sizes width and height are ignored. The result is
    // used by the next preview bind; binding a printer does not read it.
    const QString size = PStr.toUpper();
    if (size == QLatin1String("A4")) {
        paperWidth_ = preview::kA4Width;
        paperHeight_ = preview::kA4Height;
    } else if (size == QLatin1String("A5")) {
        paperWidth_ = kA5Width;
        paperHeight_ = kA5Height;
    } else {
        paperWidth_ = width;
        paperHeight_ = height;
    }
}

// --- Drawing -----------------------------------------------------------------------------------------

void CPreViewPrint::PrintSet(double x, double y, const QColor& color) { target().PsetA(x, y, color); }
double CPreViewPrint::TextWidth(const QString& str) const { return target().TextWidth(str); }
double CPreViewPrint::TextHeight(const QString& str) const { return target().TextHeight(str); }
void CPreViewPrint::PrintPrint(const QString& PrintVar) { target().PrintA(PrintVar); }
void CPreViewPrint::PrintLine(double bLeft0, double bTop0, double bLeft1, double bTop1) {
    target().LineA(bLeft0, bTop0, bLeft1, bTop1);
}
void CPreViewPrint::PrintBox(double bLeft, double bTop, double bLeft1, double bTop1) {
    target().BoxA(bLeft, bTop, bLeft1, bTop1);
}
void CPreViewPrint::PrintFilledBox(double bLeft, double bTop, double bLeft1, double bTop1, const QColor& color) {
    target().BoxF(bLeft, bTop, bLeft1, bTop1, color);
}
void CPreViewPrint::PrintCircle(double bLeft, double bTop, double bRadius) { target().CircleA(bLeft, bTop, bRadius); }

// The printer queues the sheet for its job; the preview has a single page, so its drawing is
// wiped.
void CPreViewPrint::NewPage() {
    preview::Surface& t = target();
    if (printer_)
        static_cast<preview::SystemPrinter&>(t).NewPage();
    else
        t.Cls();
}

void CPreViewPrint::PrintPicture(const QImage& pic, double pLeft, double pTop, double pWidth, double pHeight) {
    target().PaintPicture(pic, pLeft, pTop, pWidth, pHeight);
}

// Does nothing on a preview, whose page stays on view.
void CPreViewPrint::EndDoc() {
    preview::Surface& t = target();
    if (printer_)
        static_cast<preview::SystemPrinter&>(t).EndDoc();
}

// --- Properties ----------------------------------------------------------------------------------------

double CPreViewPrint::CurrentX() const { return target().CurrentX(); }
void CPreViewPrint::setCurrentX(double x) { target().setCurrentX(x); }
double CPreViewPrint::CurrentY() const { return target().CurrentY(); }
void CPreViewPrint::setCurrentY(double y) { target().setCurrentY(y); }
QColor CPreViewPrint::BackColor() const { return target().BackColor(); }
void CPreViewPrint::setBackColor(const QColor& c) { target().setBackColor(c); }
QColor CPreViewPrint::ForeColor() const { return target().ForeColor(); }
void CPreViewPrint::setForeColor(const QColor& c) { target().setForeColor(c); }
// The object keeps pointing at the surface bound now; a later bind does not redirect it.
CPreViewPrint::FontObject CPreViewPrint::Font() const { return FontObject(&target()); }
void CPreViewPrint::setFont(const preview::FontSpec& font) { target().setFont(font); }
void CPreViewPrint::setFontName(const QString& pFontName) { target().setFontName(pFontName); }

double CPreViewPrint::FontSize() const {
    const preview::Surface& t = target();
    // The preview reports its size times the zoom; dividing gives back the size the report set.
    return printer_ ? t.FontSize() : t.FontSize() / zoom_;
}

void CPreViewPrint::setFontSize(double size) {
    preview::Surface& t = target();
    // The preview divides by its zoom again: at zoom 2 a size of 12 is passed as 24 and stored as
    // 12, so report code uses the same sizes on both targets.
    t.setFontSize(printer_ ? size : zoom_ * size);
}

bool CPreViewPrint::FontBold() const { return target().FontBold(); }
void CPreViewPrint::setFontBold(bool on) { target().setFontBold(on); }
bool CPreViewPrint::FontItalic() const { return target().FontItalic(); }
void CPreViewPrint::setFontItalic(bool on) { target().setFontItalic(on); }
double CPreViewPrint::DrawWidth() const { return target().DrawWidth(); }
void CPreViewPrint::setDrawWidth(double w) { target().setDrawWidth(w); }
int CPreViewPrint::DrawStyle() const { return target().DrawStyle(); }
void CPreViewPrint::setDrawStyle(int s) { target().setDrawStyle(s); }
int CPreViewPrint::DrawMode() const { return target().DrawMode(); }
void CPreViewPrint::setDrawMode(int m) { target().setDrawMode(m); }
bool CPreViewPrint::FontStrikethru() const { return target().FontStrikethru(); }
void CPreViewPrint::setFontStrikethru(bool on) { target().setFontStrikethru(on); }
bool CPreViewPrint::FontUnderline() const { return target().FontUnderline(); }
void CPreViewPrint::setFontUnderline(bool on) { target().setFontUnderline(on); }
double CPreViewPrint::PaperHeight() const { return target().ScaleHeight(); }
void CPreViewPrint::setPaperHeight(double h) { target().setPaperHeight(h); }
void CPreViewPrint::setPaperWidth(double w) { target().setPaperWidth(w); }
double CPreViewPrint::PaperWidth() const { return target().ScaleWidth(); }

// --- Table cells ---------------------------------------------------------------------------------------

void CPreViewPrint::BoxOut(QString& str1, double len1, const QString& A1, double TSpace, const QString& Bord) {
    preview::Surface& t = target();
    const double x0 = t.CurrentX();
    const double y0 = t.CurrentY();
    const double p = cellGap_;
    // Measured on a fixed sample of Latin and Chinese characters, so all cells of a row get the
    // same height whatever they hold, even nothing.
    const double h = t.TextHeight(QStringLiteral("XX的"));
    // With len1 1000, a gap of 10, TSpace 40 and text 200 high the cell is 1010 wide and 250 high.
    const double x1 = x0 + len1 + p;
    const double y1 = y0 + h + TSpace + p;

    const double penWidth = t.DrawWidth();
    // In the order of the digits in Bord: left, top, right, bottom.
    const std::pair<double, double> edges[4][2] = {
        {{x0, y0}, {x0, y1}}, {{x0, y0}, {x1, y0}}, {{x1, y0}, {x1, y1}}, {{x0, y1}, {x1, y1}}};
    for (int edge = 0; edge < 4; ++edge) {
        // A missing or non-numeric digit means no line, so "1" draws only the left edge and "1020"
        // the left one in width 1 and the right one in width 2.
        const QChar digit = edge < Bord.size() ? Bord.at(edge) : QChar();
        const int width = digit.isDigit() ? digit.digitValue() : 0;
        if (width > 0) {
            t.setDrawWidth(width);
            PrintLine(edges[edge][0].first, edges[edge][0].second, edges[edge][1].first, edges[edge][1].second);
        }
    }
    // Put back so that the edge widths do not carry over to later lines.
    t.setDrawWidth(penWidth);

    // The corner saved at the start is handed on, so the text does not depend on where the lines
    // left the pen. An alignment other than R or C means left.
    printCellText(str1, len1, A1.toUpper() == QLatin1String("R"), A1.toUpper() == QLatin1String("C"), TSpace, x0, y0);
    // The pen stops at the top of the right edge, where the next cell of the row begins; the two
    // share that line.
    t.setCurrentX(x1);
    t.setCurrentY(y0);
}

// Uses the same cell measures as BoxOut, so both kinds can stand in one row.
void CPreViewPrint::BoxOutA(QString& str1, double len1, const QString& A1, double TSpace) {
    preview::Surface& t = target();
    const double x0 = t.CurrentX();
    const double y0 = t.CurrentY();
    const double p = cellGap_;
    const double h = t.TextHeight(QStringLiteral("XX的"));
    const double x1 = x0 + len1 + p;
    const double y1 = y0 + h + TSpace + p;

    const double penWidth = t.DrawWidth();
    t.setDrawWidth(1);
    PrintBox(x0, y0, x1, y1);
    t.setDrawWidth(penWidth);

    const bool right = A1 == QLatin1String("R") || A1 == QLatin1String("r");
    const bool centre = A1 == QLatin1String("C") || A1 == QLatin1String("c");
    printCellText(str1, len1, right, centre, TSpace, x0, y0);
    t.setCurrentX(x1);
    t.setCurrentY(y0);
}

void CPreViewPrint::printCellText(QString& text, double len1, bool right, bool centre, double TSpace, double x0,
                                  double y0) {
    preview::Surface& t = target();
    const double p = cellGap_;
    // Kept so that shrinking affects this cell alone; it is set again after printing.
    const preview::FontSpec font = t.Font();
    double lift = 0;
    // A width of 0 or less switches the fitting off, and the text is printed as it is.
    if (len1 > 0 && t.TextWidth(text) > len1) {
        if (isFigure(text)) {
            // Smaller type, centred on the line the cell was made for.
            const double lineHeight = t.TextHeight(text);
            preview::FontSpec smaller = font;
            // Goes down half a point at a time and measures again: from 10 to 9.5, then 9, until
            // the text fits or the next step would fall below the limit.
            while (smaller.size - kShrinkStep >= kSmallestSize && t.TextWidth(text) > len1) {
                smaller.size -= kShrinkStep;
                t.setFont(smaller);
            }
            // Half of the height lost: a line of 200 that shrinks to 160 is printed 20 lower,
            // level with its neighbours.
            lift = (lineHeight - t.TextHeight(text)) / 2;
        } else {
            // Other text loses characters from its end, possibly all of them if the cell is very
            // narrow. The caller's string is shortened too.
            while (!text.isEmpty() && t.TextWidth(text) > len1)
                dropLastCharacter(text);
        }
    }
    // Measured after fitting, since both the font and the text may have changed.
    const double width = t.TextWidth(text);
    // Left-aligned text starts one gap inside the left edge; right-aligned text ends at x0 + len1,
    // one gap before the right edge.
    double x = x0 + p;
    if (right)
        x = x0 + len1 - width;
    else if (centre)
        x = x0 + (len1 - width) / 2;
    t.setCurrentX(x);
    // The spare height is split evenly above and below: TSpace 40 and a gap of 10 put the text 25
    // under the top edge.
    t.setCurrentY(y0 + (TSpace + p) / 2 + lift);
    PrintPrint(text);
    t.setFont(font);
}
