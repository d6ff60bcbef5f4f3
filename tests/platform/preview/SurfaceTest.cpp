/*
 * Checks how preview pages are recorded, measured and painted. Drawing calls on a Surface add
 * items in twips to its page, with the pen and font set at that moment, and RenderPage later
 * paints the page at a scale in pixels per twip. The painting tests count dark pixels where ink
 * must be and where none may be. ctlPreViewPrint adds a zoom, which StartDoc sets before anything
 * is drawn. Tests that override the shared resolution set it back to 0 at their end.
 */
#include "platform/engine/NumberedError.h"
#include "platform/forms/Twips.h"
#include "platform/preview/Surface.h"
#include "platform/preview/ctlPreViewPrint.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using preview::PageItem;

namespace {

// Adds nothing to Surface; it is an object to draw on whose page can be read back.
struct Recorder : preview::Surface {};

// Dark pixels of `image` inside `area`.
int darkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    // Cut to the image because callers pass areas that run past its edge. An area wholly outside
    // becomes an empty rectangle, which runs neither loop and counts 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

QImage render(const preview::Page& page, double scale) {
    // The conversion to int drops the fraction; the extra pixel keeps the far edge of the paper
    // inside the image.
    QImage image(int(page.paperWidth * scale) + 1, int(page.paperHeight * scale) + 1, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, which would spoil the dark counts.
    image.fill(Qt::white);
    QPainter painter(&image);
    preview::RenderPage(painter, page, scale);
    return image;
}

}  // namespace

TEST(Surface, RecordsEachDrawingWithThePenAndFontOfTheMoment) {
    Recorder s;
    s.setForeColor(Qt::red);
    s.setDrawWidth(2);
    s.setDrawStyle(1);
    s.LineA(10, 20, 300, 20);
    s.BoxA(0, 0, 100, 50);
    s.BoxF(5, 6, 7, 8, Qt::blue);
    s.CircleA(500, 600, 70);
    s.PsetA(1, 2, Qt::green);
    s.PaintPicture(QImage(4, 4, QImage::Format_RGB32), 100, 200, 40, 30);
    s.setFontName(QStringLiteral("Arial"));
    s.setFontSize(18);
    s.setFontBold(true);
    s.setCurrentX(120);
    s.setCurrentY(240);
    s.PrintA(QStringLiteral("总分类帐"));

    const auto& items = s.page().items;
    // Stops on a wrong count, since the loop below indexes expected by the position in items.
    ASSERT_EQ(items.size(), 7u);
    struct Expect { PageItem::Kind kind; double x1, y1, x2, y2; };
    // In the order of the calls above. What x2 and y2 hold depends on the kind: a line keeps its
    // end point, a circle its radius in x2, and a picture its far corner, 100 + 40 = 140 and 200 +
    // 30 = 230. Points and texts leave both at 0.
    const Expect expected[] = {
        {PageItem::Line, 10, 20, 300, 20},     {PageItem::Box, 0, 0, 100, 50},
        {PageItem::FilledBox, 5, 6, 7, 8},     {PageItem::Circle, 500, 600, 70, 0},
        {PageItem::Point, 1, 2, 0, 0},         {PageItem::Picture, 100, 200, 140, 230},
        {PageItem::Text, 120, 240, 0, 0},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].kind, expected[i].kind);
        EXPECT_DOUBLE_EQ(items[i].x1, expected[i].x1);
        EXPECT_DOUBLE_EQ(items[i].y1, expected[i].y1);
        EXPECT_DOUBLE_EQ(items[i].x2, expected[i].x2);
        EXPECT_DOUBLE_EQ(items[i].y2, expected[i].y2);
    }
    EXPECT_EQ(items[0].color, QColor(Qt::red));
    EXPECT_EQ(items[0].width, 2);
    EXPECT_EQ(items[0].style, 1);
    // The colour passed to BoxF counts, not the red set as fore colour.
    EXPECT_EQ(items[2].color, QColor(Qt::blue));
    EXPECT_EQ(items[6].text, QStringLiteral("总分类帐"));
    EXPECT_EQ(items[6].font, (preview::FontSpec{QStringLiteral("Arial"), 18, true}));

    // Print leaves the pen at the start of the next line.
    EXPECT_EQ(s.CurrentX(), 0);
    EXPECT_DOUBLE_EQ(s.CurrentY(), 240 + s.TextHeight(QStringLiteral("总分类帐")));

    s.Cls();
    EXPECT_TRUE(s.page().items.empty());
}

TEST(Surface, PenWidthBelowOneIsRefused) {
    Recorder s;
    for (double bad : {0.0, 0.5, -1.0}) {
        try {
            s.setDrawWidth(bad);
            // Reached only when the bad width was accepted without an exception.
            ADD_FAILURE() << bad;
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), preview::preview_error::InvalidPropertyValue);
        }
    }
    // A refused width leaves the former one, here the 1 a new surface starts with.
    EXPECT_EQ(s.DrawWidth(), 1);
}

TEST(Surface, MeasuresInTwipsIndependentlyOfTheScreen) {
    const preview::FontSpec body{QStringLiteral("Times New Roman"), 12};
    const double width = preview::MeasureTextWidth(body, QStringLiteral("总分类帐"));
    const double height = preview::MeasureTextHeight(body, QStringLiteral("AA"));
    // A 12-point line is about 12 points (240 twips) and a bit high; four CJK glyphs about 4 ems wide.
    EXPECT_GT(height, 240);
    EXPECT_LT(height, 400);
    // An em at 12 points is 12 * 20 = 240 twips; the slack is half an em.
    EXPECT_NEAR(width, 4 * 240, 120);
    // Twice the size measures twice as much, one line whatever the sample text, the same on any resolution.
    const preview::FontSpec twice{QStringLiteral("Times New Roman"), 24};
    EXPECT_NEAR(preview::MeasureTextWidth(twice, QStringLiteral("总分类帐")), 2 * width, 20);
    EXPECT_DOUBLE_EQ(preview::MeasureTextHeight(body, QStringLiteral("XX的")), height);
    // Empty text still measures one line high.
    EXPECT_DOUBLE_EQ(preview::MeasureTextHeight(body, QString()), height);
    // At 144 dpi a pixel is 10 twips instead of 15, so a width that went through screen pixels
    // could change here.
    forms::setLogicalDpiOverride(144);
    EXPECT_DOUBLE_EQ(preview::MeasureTextWidth(body, QStringLiteral("总分类帐")), width);
    forms::setLogicalDpiOverride(0);
}

TEST(Surface, ReportFontsMapToInstalledFontsWithChineseGlyphs) {
    const struct { const char* name; const char* family; } cases[] = {
        {"宋体", "WenQuanYi Micro Hei"},
        {"楷体_GB2312", "WenQuanYi Micro Hei"},
        {"Arial", "DejaVu Sans"},
        {"Times New Roman", "DejaVu Serif"},
    };
    for (const auto& c : cases) {
        const QFont font = preview::TwipsFont({QString::fromUtf8(c.name), 12});
        // QFontInfo tells the family Qt really picked, where QFont would repeat the one asked for.
        // The expected names therefore need these fonts installed.
        EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(c.family)) << c.name;
        // Chinese text in a Latin face falls back to the CJK face instead of drawing boxes.
        EXPECT_TRUE(font.families().contains(QStringLiteral("WenQuanYi Micro Hei"))) << c.name;
    }
}

TEST(Surface, RenderedLineShowsWhereItWasDrawnAtEveryScale) {
    Recorder s;
    s.LineA(1500, 3000, 6000, 3000);  // 100 to 400 px across at 100%, 200 px down
    // At 1/15 a pixel is 15 twips, as at 96 dpi; the other two are 200% and 25%.
    for (double scale : {1.0 / 15, 2.0 / 15, 0.25 / 15}) {
        SCOPED_TRACE(scale);
        const QImage image = render(s.page(), scale);
        const int y = int(3000 * scale);
        const int from = int(1500 * scale), to = int(6000 * scale);
        // Three rows are searched because the pen may land a row off y, and two pixels may be
        // lacking at the ends.
        EXPECT_GE(darkPixels(image, QRect(from, y - 1, to - from, 3)), to - from - 2);
        EXPECT_EQ(darkPixels(image, QRect(0, 0, image.width(), y - 3)), 0);
        EXPECT_EQ(darkPixels(image, QRect(0, y + 3, image.width(), image.height())), 0);
    }
}

TEST(Surface, RenderedTextSitsBelowThePenAndUsableAreaIsOffset) {
    Recorder s;
    s.setFontSize(12);
    s.setCurrentX(1500);
    s.setCurrentY(1500);
    s.PrintA(QStringLiteral("总账"));
    // A copy, so the margin set below does not touch the recorder's page.
    preview::Page page = s.page();
    const double scale = 1.0 / 15;
    const double w = s.TextWidth(QStringLiteral("总账")) * scale, h = s.TextHeight(QStringLiteral("总账")) * scale;
    QImage image = render(page, scale);
    EXPECT_GT(darkPixels(image, QRect(100, 100, int(w), int(h))), 20);
    // The pen at 1500 twips is row 100. It marks the top of the text, not its baseline, so nothing
    // may be dark above.
    EXPECT_EQ(darkPixels(image, QRect(0, 0, image.width(), 99)), 0);

    page.usableLeft = 1500;  // the sheet's unprintable margin shifts everything
    image = render(page, scale);
    // 1500 of margin and 1500 of pen position make 3000 twips, so the text now starts at column
    // 200.
    EXPECT_EQ(darkPixels(image, QRect(0, 0, 199, image.height())), 0);
    EXPECT_GT(darkPixels(image, QRect(200, 100, int(w), int(h))), 20);
}

TEST(PreviewControl, FontSizeThroughThePropertyIsZoomed) {
    // The property takes the zoomed size and the font keeps it divided by the zoom: 24 at zoom 2
    // is kept as 12, and FontSize() gives 24 again. With a zoom of 0 or below the size stays as
    // set.
    const struct { double zoom, set, drawn; } cases[] = {
        {1, 12, 12}, {2, 24, 12}, {0.5, 6, 12}, {0, 9, 9}, {-1, 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        preview::ctlPreViewPrint ctl;
        ctl.StartDoc(c.zoom, std::nullopt, std::nullopt);
        ctl.setFontSize(c.set);
        EXPECT_DOUBLE_EQ(ctl.Font().size, c.drawn);
        EXPECT_DOUBLE_EQ(ctl.FontSize(), c.set);
        // Sizes set on the font itself are not zoomed.
        preview::FontSpec f = ctl.Font();
        f.size = 10;
        ctl.setFont(f);
        EXPECT_DOUBLE_EQ(ctl.Font().size, 10);
    }
}

TEST(PreviewControl, StartDocClearsTheSheetAndKeepsUnsetSizes) {
    preview::ctlPreViewPrint ctl;
    ctl.setPaperWidth(9000);
    ctl.setPaperHeight(12000);
    ctl.LineA(0, 0, 100, 100);
    ctl.StartDoc(2, std::nullopt, std::nullopt);
    EXPECT_TRUE(ctl.page().items.empty());
    EXPECT_EQ(ctl.zoom(), 2);
    // The paper sizes are kept in unzoomed twips, so a zoom of 2 leaves 9000 as it is.
    EXPECT_EQ(ctl.PaperWidth(), 9000);
    EXPECT_EQ(ctl.PaperHeight(), 12000);
    ctl.StartDoc(1, 8392.0, 11907.0);
    EXPECT_EQ(ctl.PaperWidth(), 8392);
    EXPECT_EQ(ctl.PaperHeight(), 11907);
}

TEST(PreviewControl, PaintsThePageScaledByTheZoomOnAWhiteSheet) {
    forms::setLogicalDpiOverride(96);
    preview::ctlPreViewPrint ctl;
    ctl.resize(600, 400);
    ctl.setPaperWidth(preview::kA4Width);
    ctl.setPaperHeight(preview::kA4Height);
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        // Also clears the line drawn in the round before.
        ctl.StartDoc(zoom, std::nullopt, std::nullopt);
        ctl.LineA(0, 1500, 3000, 1500);
        const QImage sheet = ctl.renderSheet();
        EXPECT_NEAR(sheet.width(), preview::kA4Width / 15 * zoom, 1);
        // 1500 twips are 100 px at zoom 1, and the line of 3000 twips is 200 px long; zoom 2
        // doubles both.
        const int y = int(100 * zoom);
        EXPECT_GE(darkPixels(sheet, QRect(0, y - 1, int(200 * zoom), 3)), int(200 * zoom) - 2);
        EXPECT_EQ(darkPixels(sheet, QRect(0, y + 3, sheet.width(), sheet.height())), 0);

        // On screen: the same line on the sheet, which lies a little inside the grey surround.
        ctl.show();
        const QImage shown = ctl.grab().toImage();
        // At zoom 2 the line ends at 12 + 400 = 412 across and lies 12 + 200 = 212 down, still
        // inside the 600 by 400 control.
        const int margin = 12;
        EXPECT_GE(darkPixels(shown, QRect(margin, margin + y - 1, int(200 * zoom), 3)), int(200 * zoom) - 2);
        // Column 6 is halfway into the margin, left of the sheet.
        EXPECT_EQ(qGray(shown.pixel(margin / 2, margin + y)), 128);
    }
    forms::setLogicalDpiOverride(0);
}
