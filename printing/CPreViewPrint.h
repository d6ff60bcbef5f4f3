#pragma once
// The drawing layer of every printed report: one set of operations in twips over two
// interchangeable targets, the preview control of a print window and the system printer. A print
// window draws a page through it bound to its preview to show it and bound to the printer to
// print it; the page code does not know which it draws on.
#include "platform/preview/Surface.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <utility>

namespace preview {
class ctlPreViewPrint;
class SystemPrinter;
}

class CPreViewPrint {
public:
    // The font object of the target: sizes set on it are not zoomed.
    class FontObject {
    public:
        QString Name() const;
        void setName(const QString& name);
        double Size() const;
        void setSize(double size);
        bool Bold() const;
        void setBold(bool on);

    private:
        friend class CPreViewPrint;
        explicit FontObject(preview::Surface* target) : target_(target) {}
        preview::Surface* target_;
    };

    void NewLine();
    void NewLineBG(double TSpace);
    void CenterPrn(double LeftArea);
    void PrintSetPsize(const QString& PStr, double width, double height);
    // Binds the preview control (cleared, a new page started at the zoom) or the printer.
    void PrintStartDoc(preview::ctlPreViewPrint* objPrn, double zmratio);
    void PrintStartDoc(preview::SystemPrinter* objPrn, double zmratio);
    void PrintSet(double x, double y, const QColor& color);
    double TextWidth(const QString& str) const;
    double TextHeight(const QString& str) const;
    void PrintPrint(const QString& PrintVar);
    void PrintLine(double bLeft0, double bTop0, double bLeft1, double bTop1);
    void PrintBox(double bLeft, double bTop, double bLeft1, double bTop1);
    void PrintFilledBox(double bLeft, double bTop, double bLeft1, double bTop1, const QColor& color);
    void PrintCircle(double bLeft, double bTop, double bRadius);
    void NewPage();
    void PrintPicture(const QImage& pic, double pLeft, double pTop, double pWidth, double pHeight);
    void EndDoc();
    double CurrentX() const;
    void setCurrentX(double x);
    double CurrentY() const;
    void setCurrentY(double y);
    QColor BackColor() const;
    void setBackColor(const QColor& c);
    QColor ForeColor() const;
    void setForeColor(const QColor& c);
    FontObject Font() const;
    void setFont(const preview::FontSpec& font);
    void setFontName(const QString& pFontName);
    double FontSize() const;
    void setFontSize(double size);
    bool FontBold() const;
    void setFontBold(bool on);
    bool FontItalic() const;
    void setFontItalic(bool on);
    double DrawWidth() const;
    void setDrawWidth(double w);
    int DrawStyle() const;
    void setDrawStyle(int s);
    int DrawMode() const;
    void setDrawMode(int m);
    bool FontStrikethru() const;
    void setFontStrikethru(bool on);
    bool FontUnderline() const;
    void setFontUnderline(bool on);
    // Get: the usable height of the target; set: its sheet height.
    double PaperHeight() const;
    void setPaperHeight(double h);
    // Set: the sheet width of the target; get: its usable width.
    void setPaperWidth(double w);
    double PaperWidth() const;
    // One ruled table cell at the pen; `str1` keeps the text as drawn. `Bord`: a digit per edge
    // (left, top, right, bottom), the pen width of that edge, 0 for none. A date, number or amount
    // is never cut: its font shrinks until it fits.
    void BoxOut(QString& str1, double len1, const QString& A1, double TSpace, const QString& Bord);
    // One cell with its whole outline in pen width 1.
    void BoxOutA(QString& str1, double len1, const QString& A1, double TSpace);

    // Lays the sheets of the next binds out in landscape (the preview's page and the printer's).
    void setLandscape(bool on) { landscape_ = on; }
    bool landscape() const { return landscape_; }

    bool isBound() const { return target_ != nullptr; }
    bool isPrinter() const { return printer_; }

private:
    void InitPrn(preview::Surface* objPrn);
    preview::Surface& target() const;  // raises NumberedError when unbound
    // The engine's paper size in the orientation of the sheets (landscape: the long side across).
    std::pair<double, double> sheetSides(double width, double height) const;
    // Fits the text of the cell at (x0, y0) to its width, aligns it and prints it.
    void printCellText(QString& text, double len1, bool right, bool centre, double TSpace, double x0, double y0);

    preview::Surface* target_ = nullptr;
    bool printer_ = false;
    double zoom_ = 0;
    double cellGap_ = 0;
    double leftMargin_ = 0;
    double topMargin_ = 0;
    double paperWidth_ = 0;   // 0: unset
    double paperHeight_ = 0;
    bool landscape_ = false;
};
