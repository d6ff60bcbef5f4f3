/*
 * Drives CPreViewPrint, which lays out table cells on the surface given to PrintStartDoc: a
 * preview control that records page items, or the shared printer that writes PDF files. The
 * fixture binds the preview at zoom 1 with 12-point type, because an unbound engine refuses to
 * draw. A typical test places the pen, draws a cell and compares the recorded lines, boxes and
 * texts with coordinates rebuilt from the cell length, the text height and a gap of 10. The pen
 * position is checked too, since it carries the layout from one cell or row to the next.
 */
#include "printing/CPreViewPrint.h"

#include "platform/engine/NumberedError.h"
#include "platform/preview/SystemPrinter.h"
#include "platform/preview/ctlPreViewPrint.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using preview::PageItem;

namespace {

// No printer: sheets become PDF files in a folder of the test's own, previews an A4 page.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        preview::SystemPrinter::SetPrintToFile(true);
        preview::SystemPrinter::SetPrintFolder(folder.path());
        // The bind comes before the font: on an unbound engine font calls such as setFontSize
        // raise ObjectNotSet.
        engine.PrintStartDoc(&ctl, 1);
        engine.setFont({QStringLiteral("Times New Roman"), 12});
    }
    void TearDown() override { preview::SystemPrinter::SetPrintFolder(QString()); }

    const std::vector<PageItem>& items() const { return ctl.page().items; }
    // Gives copies in drawing order, so edges can be compared by index and stay valid when the
    // page is cleared or drawn on again.
    std::vector<PageItem> itemsOf(PageItem::Kind kind) const {
        std::vector<PageItem> found;
        for (const PageItem& i : items())
            if (i.kind == kind)
                found.push_back(i);
        return found;
    }
    int pdfCount() const { return QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(); }

    QTemporaryDir folder;
    // Declared before the engine, which receives a pointer to it, so the engine is destroyed
    // first.
    preview::ctlPreViewPrint ctl;
    CPreViewPrint engine;
};

// The pen position where test cells start, and the gap added to a cell's length and height. A cell
// of length 1000 therefore spans x from 300 to 1310.
constexpr double kX0 = 300, kY0 = 1000, kGap = 10;

}  // namespace

TEST_F(Engine, BindingThePreviewWithoutAPrinterGivesAWholeA4Page) {
    // A zoom of 0 or below falls back to 1, while 0.25 is kept. Landscape swaps the two sides of
    // the paper.
    const struct { double zoom, expectedZoom; bool landscape; double width, height; } cases[] = {
        {0, 1, false, 11907, 16832}, {-2, 1, false, 11907, 16832}, {2, 2, false, 11907, 16832},
        {0.25, 0.25, true, 16832, 11907},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        // Leaves an item on the page, so that the empty page checked below proves the bind clears
        // it.
        ctl.LineA(0, 0, 10, 10);
        engine.setLandscape(c.landscape);
        engine.PrintStartDoc(&ctl, c.zoom);
        EXPECT_EQ(ctl.zoom(), c.expectedZoom);
        EXPECT_TRUE(items().empty());
        EXPECT_EQ(ctl.PaperWidth(), c.width);
        EXPECT_EQ(ctl.PaperHeight(), c.height);
        EXPECT_EQ(engine.PaperWidth(), c.width);
        EXPECT_EQ(engine.PaperHeight(), c.height);
        // The left margin is 0 (centred on the whole width), the pen at the top margin of the last bind.
        EXPECT_EQ(engine.CurrentX(), 0);
        EXPECT_EQ(engine.CurrentY(), 50);
    }
}

TEST_F(Engine, PaperSizeTakesEffectAtTheNextBind) {
    // For "A4" the passed size of 1 by 1 has no effect, and the lower-case "a5" is recognised as
    // well. For "B5" the paper equals the passed figures.
    const struct { const char* name; double w, h, width, height; } cases[] = {
        {"a5", 0, 0, 8392, 11907}, {"A4", 1, 1, 11907, 16832}, {"B5", 10319, 14571, 10319, 14571},
    };
    for (const auto& c : cases) {
        engine.PrintSetPsize(QString::fromLatin1(c.name), c.w, c.h);
        engine.PrintStartDoc(&ctl, 1);
        EXPECT_EQ(engine.PaperWidth(), c.width) << c.name;
        EXPECT_EQ(engine.PaperHeight(), c.height) << c.name;
    }
}

TEST_F(Engine, FontSizeIsZoomedOnThePreviewOnly) {
    engine.PrintStartDoc(&ctl, 2);
    // At zoom 2 the engine still reports the requested 12 and the page font stays 12, while the
    // control's own FontSize becomes 24.
    engine.setFontSize(12);
    EXPECT_EQ(engine.FontSize(), 12);
    EXPECT_EQ(ctl.FontSize(), 24);
    EXPECT_EQ(ctl.Font().size, 12);  // the page is drawn at 12 points and shown at 200%
    engine.Font().setSize(10);       // not through the property: taken as it is
    EXPECT_EQ(ctl.Font().size, 10);
    EXPECT_EQ(engine.Font().Size(), 10);

    // Same zoom of 2, but on the printer 12 stays 12, because paper output must keep its true
    // size.
    engine.PrintStartDoc(&preview::Printer(), 2);
    engine.setFontSize(12);
    EXPECT_EQ(engine.FontSize(), 12);
    EXPECT_EQ(preview::Printer().Font().size, 12);
}

TEST_F(Engine, CenterPrnSetsTheLeftMarginForEveryRowStep) {
    // The margin is half of what the area leaves free: 5000 on a width of 11907 gives 3453.5. An
    // area wider than the paper is held at 0 instead of going negative, and an area of 0 or less
    // gives the default of 50.
    const struct { double leftArea, margin; } cases[] = {
        {5000, (11907 - 5000) / 2.0}, {11907, 0}, {20000, 0}, {0, 50}, {-5, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftArea);
        engine.CenterPrn(c.leftArea);
        EXPECT_DOUBLE_EQ(engine.CurrentX(), c.margin);
        EXPECT_EQ(engine.CurrentY(), 50);

        const double line = engine.TextHeight(QStringLiteral("AA"));
        // Moves the pen away from the margin, so that its return there after the row step can be
        // seen.
        engine.setCurrentX(4000);
        engine.setCurrentY(kY0);
        engine.NewLineBG(200);
        EXPECT_DOUBLE_EQ(engine.CurrentY(), kY0 + line + kGap + 200);
        EXPECT_DOUBLE_EQ(engine.CurrentX(), c.margin);
        engine.setCurrentX(4000);
        // NewLine adds just one text height, without the gap or extra height of NewLineBG, hence
        // two line heights but a single gap in the sum below.
        engine.NewLine();
        EXPECT_DOUBLE_EQ(engine.CurrentY(), kY0 + 2 * line + kGap + 200);
        EXPECT_DOUBLE_EQ(engine.CurrentX(), c.margin);
    }
}

TEST_F(Engine, BoxOutDrawsTheEdgesNamedByBordAndRestoresThePen) {
    struct Edge { double ax, ay, bx, by, width; };
    const double len = 1000;
    // The height of a cell comes from this sample of Latin and Chinese characters and not from the
    // cell's own text, so cells of one row come out equally high.
    const double h = engine.TextHeight(QStringLiteral("XX的"));
    // Right and bottom of the cell: 300 + 1000 + 10 = 1310, and 1000 + h + 200 + 10.
    const double x1 = kX0 + len + kGap, y1 = kY0 + h + 200 + kGap;
    // Left, top, right, bottom is both the order of the digits in the border string and the order
    // in which the lines are drawn; the comparison by index below depends on it.
    const Edge left{kX0, kY0, kX0, y1, 0}, top{kX0, kY0, x1, kY0, 0}, right{x1, kY0, x1, y1, 0}, bottom{kX0, y1, x1, y1, 0};
    // Takes the edge by value, so the four templates above keep their width of 0.
    auto with = [](Edge e, double w) { e.width = w; return e; };
    // A digit is the pen width of its edge, and 0 leaves the edge out. "0x39" thus gives two
    // lines: right in width 3 and bottom in width 9.
    const struct { const char* bord; std::vector<Edge> edges; } cases[] = {
        {"0000", {}},
        {"", {}},
        {"1111", {with(left, 1), with(top, 1), with(right, 1), with(bottom, 1)}},
        {"2000", {with(left, 2)}},
        {"0x39", {with(right, 3), with(bottom, 9)}},  // a character that is no digit counts as 0
        {"01", {with(top, 1)}},                        // missing edges count as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bord);
        ctl.Cls();
        // A width that differs from the cell's last edge in these cases, so the check after the
        // call shows that the pen was restored.
        engine.setDrawWidth(3);
        engine.setCurrentX(kX0);
        engine.setCurrentY(kY0);
        QString text = QStringLiteral("现金");
        engine.BoxOut(text, len, QStringLiteral("l"), 200, QString::fromLatin1(c.bord));
        const auto lines = itemsOf(PageItem::Line);
        // Stops the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(lines.size(), c.edges.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].x1, c.edges[i].ax);
            EXPECT_DOUBLE_EQ(lines[i].y1, c.edges[i].ay);
            EXPECT_DOUBLE_EQ(lines[i].x2, c.edges[i].bx);
            EXPECT_DOUBLE_EQ(lines[i].y2, c.edges[i].by);
            EXPECT_EQ(lines[i].width, c.edges[i].width);
        }
        EXPECT_EQ(engine.DrawWidth(), 3);
        // The pen waits at the top-right corner for the next cell of the row.
        EXPECT_DOUBLE_EQ(engine.CurrentX(), x1);
        EXPECT_DOUBLE_EQ(engine.CurrentY(), kY0);
    }
}

TEST_F(Engine, BoxOutAlignsTheText) {
    const QString text = QStringLiteral("AB");
    const double w = engine.TextWidth(text), len = 2000;
    // Right-aligned text ends at the pen plus `len`, which is 10 short of the cell's right edge.
    // Centring uses `len` without the gap, and left alignment starts 10 inside. An empty or
    // unknown letter counts as left.
    const struct { const char* align; double x; } cases[] = {
        {"r", kX0 + len - w}, {"R", kX0 + len - w}, {"c", kX0 + (len - w) / 2}, {"C", kX0 + (len - w) / 2},
        {"l", kX0 + kGap},     {"L", kX0 + kGap},     {"", kX0 + kGap},            {"X", kX0 + kGap},
    };
    for (bool boxed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.align) + (boxed ? " boxed" : ""));
            ctl.Cls();
            engine.setCurrentX(kX0);
            engine.setCurrentY(kY0);
            // A fresh copy for each call, because the cell functions take the caller's string by
            // reference and may shorten it.
            QString t = text;
            if (boxed)
                engine.BoxOutA(t, len, QString::fromLatin1(c.align), 200);
            else
                engine.BoxOut(t, len, QString::fromLatin1(c.align), 200, QStringLiteral("1111"));
            const auto texts = itemsOf(PageItem::Text);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_DOUBLE_EQ(texts[0].x1, c.x);
            // The cell is h + 200 + 10 high and the line h, so 210 is left over and the text
            // starts 105 below the top.
            EXPECT_DOUBLE_EQ(texts[0].y1, kY0 + (200 + kGap) / 2);  // one line centred in the cell
        }
    }
}

TEST_F(Engine, BoxOutAOutlinesTheCellInPenWidthOne) {
    engine.setDrawWidth(4);
    engine.setCurrentX(kX0);
    engine.setCurrentY(kY0);
    QString text = QStringLiteral("摘要");
    engine.BoxOutA(text, 800, QStringLiteral("c"), 0);
    // BoxOutA records its outline as one Box item, where BoxOut records a separate Line for each
    // edge.
    const auto boxes = itemsOf(PageItem::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].width, 1);
    EXPECT_DOUBLE_EQ(boxes[0].x1, kX0);
    EXPECT_DOUBLE_EQ(boxes[0].y1, kY0);
    EXPECT_DOUBLE_EQ(boxes[0].x2, kX0 + 800 + kGap);
    EXPECT_DOUBLE_EQ(boxes[0].y2, kY0 + engine.TextHeight(QStringLiteral("XX的")) + kGap);
    EXPECT_EQ(engine.DrawWidth(), 4);
    EXPECT_DOUBLE_EQ(engine.CurrentX(), kX0 + 800 + kGap);
    EXPECT_DOUBLE_EQ(engine.CurrentY(), kY0);
}

TEST_F(Engine, BoxOutCutsWordsButPrintsFiguresWholeInSmallerType) {
    // `len` is the cell's width as a share of the text's width at 12 points; `cut` says whether
    // the text loses characters (else it is printed whole, `shrunk` in smaller type).
    const struct { const char* text; double len; bool share, cut, shrunk; } cases[] = {
        {"银行存款工商银行", 0, false, false, false},  // len1 0 or less cuts nothing
        {"银行存款工商银行", -100, false, false, false},
        {"银行存款工商银行", 0.5, true, true, false},
        {"12 现金", 0.5, true, true, false},  // words with figures in them are words
        {"", 500, false, false, false},
        {"1,234,567,890.12", 0.5, true, false, true},
        {"-1,234.50", 0.7, true, false, true},
        {"000123", 0.5, true, false, true},
        {"2026-12-17", 0.8, true, false, true},
        {"2026年12月17日", 0.6, true, false, true},
        {"12:30", 0.9, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ctl.Cls();
        engine.setCurrentX(kX0);
        engine.setCurrentY(kY0);
        const QString original = QString::fromUtf8(c.text);
        // As a share, 0.5 means half of the text's width in the engine's current font. Otherwise
        // the figure is used as it stands, including 0 and -100.
        const double len = c.share ? c.len * engine.TextWidth(original) : c.len;
        QString text = original;
        engine.BoxOut(text, len, QStringLiteral("R"), 200, QStringLiteral("1111"));
        // The pen advances by `len` plus the gap even when `len` is not positive: -100 leaves it
        // at 300 - 100 + 10 = 210.
        EXPECT_DOUBLE_EQ(engine.CurrentX(), kX0 + len + kGap);
        EXPECT_EQ(engine.Font().Size(), 12);  // the cell's smaller type does not outlive it
        // The borders do not depend on the text: an empty cell still gets its four edges but no
        // text item.
        EXPECT_EQ(itemsOf(PageItem::Line).size(), 4u);
        const auto texts = itemsOf(PageItem::Text);
        if (original.isEmpty()) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, text);  // the caller's variable holds what was drawn
        if (c.cut) {
            EXPECT_TRUE(original.startsWith(text) && text.size() < original.size()) << text.toStdString();
            // Together with the next check this pins down the cut: what is kept fits, and one more
            // character would not.
            EXPECT_LE(engine.TextWidth(text), len);
            EXPECT_GT(engine.TextWidth(original.left(text.size() + 1)), len);
        } else {
            EXPECT_EQ(text, original);
        }
        if (c.shrunk) {
            EXPECT_LT(texts[0].font.size, 12);
            EXPECT_GE(texts[0].font.size, 4);
            // Measured in the item's own font, since the engine's font is already back at 12
            // points.
            EXPECT_LE(preview::MeasureTextWidth(texts[0].font, text), len);
        } else {
            EXPECT_EQ(texts[0].font.size, 12);
        }
    }
}

TEST_F(Engine, BoxOutCutsALongNameToTheLongestLeadingPartThatFits) {
    const QString name = QStringLiteral("银行存款工商银行");
    // Room for exactly four characters; the extra 1 keeps the fourth from hanging on an exact
    // comparison, and is far too little for a fifth.
    const double len = engine.TextWidth(QStringLiteral("银行存款")) + 1;
    QString text = name;
    engine.setCurrentX(kX0);
    engine.setCurrentY(kY0);
    engine.BoxOut(text, len, QStringLiteral("l"), 200, QStringLiteral("1111"));
    EXPECT_EQ(text, QStringLiteral("银行存款"));
    ASSERT_EQ(itemsOf(PageItem::Text).size(), 1u);
    EXPECT_EQ(itemsOf(PageItem::Text)[0].text, QStringLiteral("银行存款"));
}

TEST_F(Engine, PreviewIgnoresEndDocAndClearsOnNewPage) {
    QString text = QStringLiteral("现金");
    engine.BoxOut(text, 800, QStringLiteral("l"), 200, QStringLiteral("1111"));
    const size_t drawn = items().size();
    engine.EndDoc();
    EXPECT_EQ(items().size(), drawn);
    // Print-to-file is on, so a sheet sent by the preview would show up in the folder.
    EXPECT_EQ(pdfCount(), 0);
    engine.NewPage();
    EXPECT_TRUE(items().empty());
}

TEST_F(Engine, PrinterSendsASheetOnlyWhenSomethingWasDrawn) {
    preview::SystemPrinter& printer = preview::Printer();
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        // Orientation is given twice: to the printer through BeginRun and to the engine through
        // setLandscape. Both must agree before the bind.
        printer.BeginRun(QStringLiteral("总分类帐"), landscape);
        engine.setLandscape(landscape);
        engine.PrintStartDoc(&printer, 1);
        EXPECT_TRUE(engine.isPrinter());
        EXPECT_EQ(engine.PaperWidth(), landscape ? 16832 : 11907);
        EXPECT_EQ(engine.PaperHeight(), landscape ? 11907 : 16832);
        engine.EndDoc();  // the bind itself opens no sheet
        EXPECT_TRUE(printer.writtenFiles().isEmpty());

        engine.setCurrentX(kX0);
        engine.setCurrentY(kY0);
        QString text = QStringLiteral("现金");
        engine.BoxOut(text, 800, QStringLiteral("l"), 200, QStringLiteral("1111"));
        engine.EndDoc();
        // The first EndDoc has used up what was drawn, so this one finds a blank page and must not
        // add a second file.
        engine.EndDoc();
        EXPECT_EQ(printer.writtenFiles().size(), 1);
    }
    // One file from each orientation. This counts the folder across both runs, while writtenFiles
    // starts again with each BeginRun.
    EXPECT_EQ(pdfCount(), 2);
}

TEST(EngineUnbound, DrawingBeforeABindIsRefused) {
    // Uses no fixture, because SetUp there would already have bound the engine.
    CPreViewPrint engine;
    EXPECT_FALSE(engine.isBound());
    QString text = QStringLiteral("x");
    const std::function<void()> calls[] = {
        [&] { engine.PrintPrint(text); },
        [&] { engine.BoxOut(text, 100, QStringLiteral("l"), 0, QStringLiteral("1111")); },
        [&] { engine.setFontSize(12); },
        [&] { (void)engine.Font(); },
        [&] { engine.EndDoc(); },
    };
    for (const auto& call : calls) {
        try {
            call();
            // Reached when a call returns without an error. It is not fatal, so the remaining
            // calls are still tried.
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), preview::preview_error::ObjectNotSet);
        }
    }
}
