/*
 * Checks a grid control through its public calls, its signals and the pixels it draws. The fixture
 * shows a window that owns one grid; fill() gives every cell a text naming its place, click()
 * sends mouse events to the viewport, and shot() turns the grid into an image that can be probed
 * at the places cellRectAt() reports. LeaveLog notes which cell is current while leaveCell() runs,
 * and so pins the order of signal and move. TextRecorder replaces the screen where the drawn text
 * and its font matter rather than pixels.
 */
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Twips.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPaintEngine>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using forms::FlexGrid;

namespace {

// A shown window holding one grid with a title row and a title column.
class FlexGridTest : public ::testing::Test {
protected:
    // Mouse, focus and drawing tests need a window that is really on screen, so this waits for it.
    // A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(700, 400);
        grid = new FlexGrid(host.get());
        grid->setGeometry(10, 20, 600, 300);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // rows x cols, cell (r, c) holding "r,c".
    void fill(int rows, int cols) {
        // The sizes count the title row and column, so these get texts too: fill(4, 3) writes
        // "0,0" to "0,2" into the title row.
        grid->setCols(cols);
        grid->setRows(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                grid->setTextMatrix(r, c, QString("%1,%2").arg(r).arg(c));
    }

    // The point is in the grid's own coordinates, not the viewport's.
    QPoint centerOf(int row, int col) const { return grid->cellRectAt(row, col).center(); }

    void click(int row, int col, Qt::MouseButton button = Qt::LeftButton) {
        // The viewport receives the mouse events of a scroll area, so the point is translated from
        // the grid's coordinates to the viewport's.
        const QPoint p = grid->viewport()->mapFrom(grid, centerOf(row, col));
        QTest::mouseClick(grid->viewport(), button, Qt::NoModifier, p);
    }

    QImage shot() {
        // Pending layout and update events run first, so that the image shows the state after the
        // last change. Pixel positions equal widget positions only at a device pixel ratio of 1.
        QCoreApplication::processEvents();
        return grid->grab().toImage();
    }

    // Owns the grid through Qt's parent link. Replacing it deletes the old grid, so the grid
    // pointer must be set again right after.
    std::unique_ptr<QWidget> host;
    FlexGrid* grid = nullptr;
};

// Records the current cell and its text each time leaveCell() fires.
struct LeaveLog {
    // The connection lasts as long as the grid and points back at this log. The log must therefore
    // stay where it is, neither copied nor moved, until the last leaveCell() has fired.
    explicit LeaveLog(FlexGrid* g) {
        QObject::connect(g, &FlexGrid::leaveCell, g, [this, g] {
            // Row, column and text are read during the signal; reading them after the move would
            // give the new cell.
            cells.append({g->row(), g->col()});
            texts.append(g->text());
        });
    }
    QList<QPair<int, int>> cells;
    QStringList texts;
};

}  // namespace

// With one fixed row and one fixed column, a 2 x 2 grid has a single ordinary cell, (1, 1), and
// that one is current.
TEST_F(FlexGridTest, StartsWithTheControlsDefaultShape) {
    EXPECT_EQ(grid->rows(), 2);
    EXPECT_EQ(grid->cols(), 2);
    EXPECT_EQ(grid->fixedRows(), 1);
    EXPECT_EQ(grid->fixedCols(), 1);
    EXPECT_EQ(grid->row(), 1);
    EXPECT_EQ(grid->col(), 1);
}

TEST_F(FlexGridTest, FormatStringSetsColumnsAndTitles) {
    // Tabs separate the titles: five tabs give six columns, of which the first and the last have
    // empty titles. The number of rows stays at 2.
    grid->setFormatString("\t会计科目\t摘  要\t借方金额\t贷方金额\t");
    EXPECT_EQ(grid->cols(), 6);
    EXPECT_EQ(grid->rows(), 2);
    const QStringList titles = {"", "会计科目", "摘  要", "借方金额", "贷方金额", ""};
    EXPECT_EQ(grid->rowTexts(0), titles);
    // A titled column is at least as wide as its title.
    const int titleWidth = grid->fontMetrics().horizontalAdvance("会计科目");
    // Column widths are in twips and font metrics in pixels, so the width is converted before
    // comparing.
    EXPECT_GE(forms::twipsToPixels(grid->colWidth(1)), titleWidth);

    // A later format string also takes columns away: one tab leaves two of the six.
    grid->setFormatString("序号\t科目代码");
    EXPECT_EQ(grid->cols(), 2);
    EXPECT_EQ(grid->textMatrix(0, 1), "科目代码");
}

TEST_F(FlexGridTest, SetRowsDropsRowsAtTheEndOrAddsEmptyOnes) {
    fill(4, 3);
    // Gives row 3 a height of its own before it is dropped. The row 3 added later must not inherit
    // it.
    grid->setRowHeight(3, 600);
    grid->setRows(3);
    EXPECT_EQ(grid->rows(), 3);
    EXPECT_EQ(grid->textMatrix(2, 2), "2,2");
    // Reading a cell outside the grid gives an empty text instead of failing.
    EXPECT_EQ(grid->textMatrix(3, 0), "");  // gone
    grid->setRows(5);
    EXPECT_EQ(grid->textMatrix(1, 1), "1,1");
    EXPECT_EQ(grid->textMatrix(3, 2), "");
    EXPECT_EQ(grid->textMatrix(4, 0), "");
    EXPECT_EQ(grid->rowHeight(3), grid->rowHeight(1));  // a new row has the default height

    // Row 4 is the last of five. Cutting the grid to two rows leaves rows 0 and 1, so the current
    // row falls back to 1.
    grid->setRow(4);
    grid->setRows(2);
    EXPECT_EQ(grid->row(), 1);  // the current cell stays inside
    // Without rows there is no cell to be current, and the number of fixed rows drops to 0 along
    // with them.
    grid->setRows(0);
    EXPECT_FALSE(grid->hasCurrentCell());
    EXPECT_EQ(grid->fixedRows(), 0);
}

TEST_F(FlexGridTest, LeaveCellComesBeforeEveryMoveWithTheOldCellCurrent) {
    fill(6, 5);
    LeaveLog log(grid);
    QSignalSpy enter(grid, &FlexGrid::enterCell);

    grid->setRow(3);
    grid->setCol(4);
    grid->setCol(4);  // the same value still leaves the cell
    grid->setRowCol(0, 0);  // code may select a fixed cell
    // From the title corner (0, 0), Down lands on (1, 1), the first ordinary cell: the column
    // moves as well as the row.
    QTest::keyClick(grid, Qt::Key_Down);
    click(2, 2);

    // One entry for each of the six moves, holding the cell it started from: (1,1) for setRow(3),
    // (3,1) and (3,4) for the two setCol(4), (3,4) for setRowCol(0, 0), (0,0) for the key and
    // (1,1) for the click.
    const QList<QPair<int, int>> expected = {{1, 1}, {3, 1}, {3, 4}, {3, 4}, {0, 0}, {1, 1}};
    EXPECT_EQ(log.cells, expected);
    EXPECT_EQ(log.texts[1], "3,1");
    EXPECT_EQ(enter.count(), 6);
    EXPECT_EQ(grid->row(), 2);
    EXPECT_EQ(grid->col(), 2);
    EXPECT_EQ(grid->text(), "2,2");
}

// A leaveCell() handler that moves the current cell itself (as an editor commit does when it
// clears the other amount cell of a line) keeps its move of the other coordinate.
TEST_F(FlexGridTest, LeaveCellHandlerMayMoveTheCurrentCell) {
    fill(5, 5);
    grid->setRowCol(1, 3);
    bool busy = false;
    int leaves = 0;
    QObject::connect(grid, &FlexGrid::leaveCell, grid, [&] {
        ++leaves;
        // The moves below raise leaveCell() again, even for an unchanged column. Without this flag
        // the handler would call itself without end.
        if (busy)
            return;
        busy = true;
        const int c = grid->col();
        grid->setCol(4);
        grid->setText("");
        grid->setCol(c);
        busy = false;
    });
    // The handler runs with (1, 3) current, goes to column 4, clears (1, 4) and returns to column
    // 3. Only then does the outer move set row 2, which ends at (2, 3).
    grid->setRow(2);
    EXPECT_EQ(grid->row(), 2);
    EXPECT_EQ(grid->col(), 3);
    EXPECT_EQ(grid->textMatrix(1, 4), "");
    // One for the outer setRow() and one for each of the two setCol() calls inside the handler.
    EXPECT_EQ(leaves, 3);
}

TEST_F(FlexGridTest, InvalidMovesChangeNothingAndRaiseNothing) {
    fill(3, 3);
    LeaveLog log(grid);
    // Three rows are numbered 0 to 2, so 3 is the first invalid one. In setRowCol(1, 7) the row is
    // valid and the column is not, and the whole move is refused.
    grid->setRow(3);
    grid->setCol(-1);
    grid->setRowCol(1, 7);
    EXPECT_TRUE(log.cells.isEmpty());
    EXPECT_EQ(grid->row(), 1);
    EXPECT_EQ(grid->col(), 1);
}

TEST_F(FlexGridTest, HiddenColumnsAndRowsKeepTheirTextAndAreSkippedByKeys) {
    grid->setFormatString("\t会计科目\t摘  要\t借方金额\t贷方金额\t");
    grid->setRows(4);
    // A width or height of 0 hides a column or row; it still counts in cols() and rows() and keeps
    // its number.
    grid->setColWidth(5, 0);
    grid->setTextMatrix(1, 5, "1001");
    grid->setRowHeight(2, 0);
    EXPECT_EQ(grid->colWidth(5), 0);
    EXPECT_EQ(grid->textMatrix(1, 5), "1001");
    EXPECT_TRUE(grid->isColHidden(5));
    EXPECT_FALSE(grid->rowIsVisible(2));

    grid->setRowCol(1, 4);
    // The only column to the right of 4 is the hidden 5, so the key leaves the cell where it is.
    // Down from row 1 passes over the hidden row 2 and reaches row 3.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->col(), 4);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->row(), 3);

    grid->setCol(5);  // code can still reach it
    // This is cell (3, 5), which was never filled. The text "1001" is in row 1 of the same column.
    EXPECT_EQ(grid->text(), "");
    grid->setRow(1);
    EXPECT_EQ(grid->text(), "1001");
    EXPECT_EQ(grid->cellWidth(), 0);
}

TEST_F(FlexGridTest, CellRectangleFollowsScrollingAndMatchesTheDrawing) {
    fill(200, 12);
    for (int c = 0; c < 12; ++c)
        grid->setColWidth(c, 1500);
    // At 96 dpi 315 twips are 21 pixels and 1500 twips are 100. Whole numbers lose nothing when
    // converted there and back, which the exact comparisons below rely on.
    grid->setAllRowHeights(315);
    grid->setFixedCols(2);
    grid->setRowCol(5, 3);
    const QRect before = grid->cellRect();
    const int topBefore = grid->cellTop();
    EXPECT_EQ(topBefore, forms::pixelsToTwips(before.y()));
    EXPECT_EQ(grid->cellHeight(), forms::pixelsToTwips(before.height()));

    // The scroll bars count pixels. Two rows down takes the top row from 1, the first one not
    // fixed, to 3; one column across takes the left column from 2 to 3.
    grid->verticalScrollBar()->setValue(2 * forms::twipsToPixels(315));
    grid->horizontalScrollBar()->setValue(forms::twipsToPixels(1500));
    EXPECT_EQ(grid->cellTop(), topBefore - 2 * 315);
    EXPECT_EQ(grid->cellRect().x(), before.x() - forms::twipsToPixels(1500));
    EXPECT_EQ(grid->topRow(), 3);
    EXPECT_EQ(grid->leftCol(), 3);

    // A cell of a fixed column does not move sideways.
    const QRect fixedBefore = grid->cellRectAt(5, 1);
    grid->horizontalScrollBar()->setValue(0);
    EXPECT_EQ(grid->cellRectAt(5, 1).x(), fixedBefore.x());

    // Moving from code to a row out of view scrolls it into view.
    grid->setRowCol(150, 10);
    EXPECT_TRUE(grid->rowIsVisible(150));
    EXPECT_TRUE(grid->colIsVisible(10));
    const QRect r = grid->cellRect();
    EXPECT_EQ(grid->rowAt(r.center().y()), 150);
    EXPECT_EQ(grid->colAt(r.center().x()), 10);

    // The drawn cell is where the rectangle says: colour it and look.
    grid->setCellBackColor(QColor(255, 0, 0));
    // The text goes so that no glyph covers the centre pixel probed below.
    grid->setText("");
    grid->setRowCol(150, 9);  // move the focus frame away
    const QImage image = shot();
    const QRect red = grid->cellRectAt(150, 10);
    EXPECT_EQ(image.pixelColor(red.center()), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(red.topLeft() + QPoint(1, 1)), QColor(255, 0, 0));
    // A cell's rectangle ends before its grid line. One pixel outside would hit the line, so the
    // probes go two pixels out, past it.
    EXPECT_NE(image.pixelColor(red.topLeft() - QPoint(0, 2)), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(red.bottomRight() + QPoint(2, 2)), QColor(255, 0, 0));

    // An editor put at the grid's place plus the cell's covers the cell.
    const QRect editor = forms::twipsRect(forms::pixelsToTwips(grid->x()) + grid->cellLeft(),
                                          forms::pixelsToTwips(grid->y()) + grid->cellTop(),
                                          grid->cellWidth(), grid->cellHeight());
    // The cell's position in twips is relative to the grid. Adding the grid's own place in its
    // parent gives what an editor that is a sibling of the grid needs.
    EXPECT_EQ(editor, grid->cellGeometryInParent());
}

TEST_F(FlexGridTest, ScrollsByWholeRows) {
    fill(100, 3);
    grid->setAllRowHeights(315);
    const int rowPx = forms::twipsToPixels(315);
    QScrollBar* bar = grid->verticalScrollBar();
    EXPECT_EQ(grid->topRow(), 1);
    // A single step is one row, not a few pixels.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid->topRow(), 2);
    EXPECT_EQ(bar->value() % rowPx, 0);
    // A drag that ends inside a row stops at a row's edge.
    bar->setSliderPosition(bar->value() + rowPx * 5 / 2);
    EXPECT_EQ(bar->value() % rowPx, 0);
    // With 21 pixels a row, the bar stood at 21 and the drag adds 21 * 5 / 2 = 52, giving 73. It
    // settles at 84, four whole rows, so row 5 follows the title row.
    EXPECT_EQ(grid->topRow(), 5);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar->value() % rowPx, 0);
    // The end of the scroll range is a row's edge as well, and it still has to show the last row
    // in full.
    const QRect last = grid->cellRectAt(99, 1);
    EXPECT_LE(last.bottom(), grid->viewport()->geometry().bottom());
}

TEST_F(FlexGridTest, ClicksMoveOnlyToCellsThatAreNotFixed) {
    fill(8, 6);
    // Columns 0 to 2 are now fixed, so column 3 is the first one a click can move to.
    grid->setFixedCols(3);
    grid->setRowCol(2, 4);
    LeaveLog log(grid);
    QSignalSpy clicked(grid, &FlexGrid::clicked);
    QSignalSpy up(grid, &FlexGrid::mouseUp);

    click(0, 4);  // title row
    click(5, 1);  // fixed column
    click(0, 0);  // corner
    EXPECT_EQ(grid->row(), 2);
    EXPECT_EQ(grid->col(), 4);
    EXPECT_TRUE(log.cells.isEmpty());
    // Clicks on fixed cells still raise clicked() and set mouseRow(); they only leave the current
    // cell alone.
    EXPECT_EQ(clicked.count(), 3);
    EXPECT_EQ(grid->mouseRow(), 0);

    click(6, 5, Qt::RightButton);  // the right button does not move the cell
    EXPECT_EQ(grid->row(), 2);
    // The right button raises mouseUp(), here for the fourth time, but not clicked(), which stays
    // at 3.
    ASSERT_EQ(up.count(), 4);
    EXPECT_EQ(up.last().at(0).toInt(), FlexGrid::RightButton);
    EXPECT_EQ(clicked.count(), 3);

    click(6, 5);
    EXPECT_EQ(grid->row(), 6);
    EXPECT_EQ(grid->col(), 5);
    // Row and column both change, from (2, 4) to (6, 5), yet the click is one move with one
    // leaveCell().
    EXPECT_EQ(log.cells.size(), 1);

    QSignalSpy dbl(grid, &FlexGrid::doubleClicked);
    const QPoint p = grid->viewport()->mapFrom(grid, centerOf(3, 3));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_EQ(grid->row(), 3);
}

TEST_F(FlexGridTest, TypedCharactersArriveWithTheirCodes) {
    QSignalSpy keys(grid, &FlexGrid::keyPressed);
    testing_support::typeText(grid, "中a");
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Backspace);
    QTest::keyClick(grid, Qt::Key_Delete);  // a key, not a character
    // Five keys are sent and four arrive, because Delete raises no keyPressed(). The signal
    // carries the text first and the character code second; Return comes as 13 and Backspace as 8.
    ASSERT_EQ(keys.count(), 4);
    EXPECT_EQ(keys[0].at(0).toString(), "中");
    EXPECT_EQ(keys[0].at(1).toInt(), 0x4E2D);
    EXPECT_EQ(keys[1].at(1).toInt(), 'a');
    EXPECT_EQ(keys[2].at(1).toInt(), 13);
    EXPECT_EQ(keys[3].at(1).toInt(), 8);
    EXPECT_EQ(grid->row(), 1);  // typing does not move
}

// An editor over a cell hands the focus back to the grid to commit its text.
TEST_F(FlexGridTest, GotFocusWhenTheFocusComesBackFromAnEditor) {
    // A stack object with a parent is fine here: it is destroyed at the end of the body, before
    // the host that would otherwise delete it.
    QLineEdit editor(host.get());
    editor.setGeometry(grid->cellGeometryInParent());
    editor.show();
    editor.raise();
    host->activateWindow();
    // Focus events reach widgets only in an active window. The spy is made after this wait, so it
    // does not count focus the grid gained during activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    QSignalSpy got(grid, &FlexGrid::gotFocus);
    editor.setFocus();
    grid->setFocus();
    EXPECT_EQ(got.count(), 1);
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(FlexGridTest, AddItemAndRemoveItem) {
    grid->setCols(3);
    grid->setRows(1);
    // Tabs split the text into cells. With three columns the fourth part, "extra", is dropped, and
    // a text with fewer parts leaves the remaining cells empty.
    grid->addItem("a\tb\tc\textra");
    grid->addItem("x");
    // Given an index, the new row goes in at that place and pushes the rows from there on down by
    // one.
    grid->addItem("m\tn", 1);
    ASSERT_EQ(grid->rows(), 4);
    EXPECT_EQ(grid->rowTexts(1), QStringList({"m", "n", ""}));
    EXPECT_EQ(grid->rowTexts(2), QStringList({"a", "b", "c"}));
    EXPECT_EQ(grid->rowTexts(3), QStringList({"x", "", ""}));

    grid->setRow(3);
    grid->removeItem(1);
    EXPECT_EQ(grid->rows(), 3);
    EXPECT_EQ(grid->textMatrix(1, 0), "a");
    // Removing row 1 leaves rows 0 to 2. The old current row 3 no longer exists, so the last row
    // becomes current.
    EXPECT_EQ(grid->row(), 2);  // still inside the grid
    // Row 0 is the fixed title row and row 9 is past the end. Both calls are ignored and the count
    // stays at 3.
    grid->removeItem(0);  // fixed rows stay
    grid->removeItem(9);
    EXPECT_EQ(grid->rows(), 3);
}

TEST_F(FlexGridTest, ColoursAndAlignments) {
    fill(4, 4);
    // An invalid QColor means the cell has no colour of its own.
    EXPECT_FALSE(grid->cellBackColor().isValid());  // never coloured
    grid->setCellBackColor(Qt::yellow);
    EXPECT_EQ(grid->cellBackColor(), QColor(Qt::yellow));
    // A system colour is looked up in the palette, so reading it back gives the palette's button
    // colour.
    grid->setCellBackColorAt(0, 2, FlexGrid::SystemColor::Menu);
    EXPECT_EQ(grid->cellBackColorAt(0, 2), grid->palette().color(QPalette::Button));
    grid->setRowBackColor(3, Qt::yellow);
    EXPECT_EQ(grid->cellBackColorAt(3, 0), QColor(Qt::yellow));

    EXPECT_EQ(grid->cellAlignment(), FlexGrid::AlignGeneral);
    // A column's alignment reaches cells that have none of their own, while setCellAlignment()
    // changes just the current cell, here (1, 1).
    grid->setColAlignment(2, FlexGrid::AlignRightCenter);
    EXPECT_EQ(grid->cellAlignmentAt(2, 2), FlexGrid::AlignRightCenter);
    grid->setCellAlignment(FlexGrid::AlignCenterCenter);
    EXPECT_EQ(grid->cellAlignment(), FlexGrid::AlignCenterCenter);

    // Fixed cells draw in the fixed colour unless they have their own.
    grid->setBackColorFixed(QColor(0, 128, 0));
    // Emptied so that the pixel at each cell's centre shows the background. Row 3 was coloured
    // yellow as a whole, its fixed cell included, and keeps that over the fixed colour.
    grid->setTextMatrix(2, 0, "");
    grid->setTextMatrix(3, 0, "");
    const QImage image = shot();
    EXPECT_EQ(image.pixelColor(grid->cellRectAt(2, 0).center()), QColor(0, 128, 0));
    EXPECT_EQ(image.pixelColor(grid->cellRectAt(3, 0).center()), QColor(Qt::yellow));

    grid->clear();
    EXPECT_EQ(grid->textMatrix(1, 1), "");
    EXPECT_FALSE(grid->cellBackColorAt(3, 0).isValid());
    EXPECT_EQ(grid->cellAlignmentAt(1, 1), FlexGrid::AlignGeneral);
    // clear() takes texts, colours and alignments but leaves the shape.
    EXPECT_EQ(grid->rows(), 4);
}

TEST_F(FlexGridTest, MergedColumnsDrawEqualNeighboursAsOneCellAndKeepTheirTexts) {
    grid->setCols(3);
    grid->setRows(5);
    grid->setColWidth(1, 1500);
    grid->setColWidth(2, 1500);
    // Columns 1 and 2 get the same texts, but only column 1 is merged. Column 2 shows what the
    // drawing looks like without merging.
    const QStringList dates = {"日期", "2024-01-05", "2024-01-05", "2024-01-05", "2024-02-01"};
    for (int r = 0; r < 5; ++r) {
        grid->setTextMatrix(r, 1, dates[r]);
        grid->setTextMatrix(r, 2, dates[r]);
    }
    grid->setMergeCells(true);
    grid->setMergeCol(1, true);
    grid->setRowCol(4, 0);  // keep the focus frame out of the way
    const QImage image = shot();

    // Between rows 1 and 2: a grid line in column 2, none in the merged column 1.
    const QRect a1 = grid->cellRectAt(1, 1);
    const QRect a2 = grid->cellRectAt(1, 2);
    // The grid line lies just below the cell's rectangle, at bottom() + 1.
    const int lineY = a1.bottom() + 1;
    const int x1 = a1.left() + 2;  // left of any text
    const int x2 = a2.left() + 2;
    EXPECT_EQ(image.pixelColor(x2, lineY), grid->gridColor());
    EXPECT_EQ(image.pixelColor(x1, lineY), grid->backColor());
    // Rows 3 and 4 differ: the line is there again.
    EXPECT_EQ(image.pixelColor(x1, grid->cellRectAt(3, 1).bottom() + 1), grid->gridColor());

    // Merging is a matter of drawing only: each row still returns its own text.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(grid->textMatrix(r, 1), dates[r]);
    EXPECT_TRUE(grid->mergeCol(1));
    EXPECT_FALSE(grid->mergeCol(2));
}

// Shapes without cells to move to: drawing, keys, clicks and geometry do no harm.
TEST_F(FlexGridTest, DegenerateShapesAreHarmless) {
    // {1, 3} has nothing but a title row, yet it has a current cell, because code may select fixed
    // cells. {2, 2} comes last so that the move after the loop has an ordinary cell to go to.
    const QList<QPair<int, int>> shapes = {{1, 3}, {3, 0}, {0, 3}, {0, 0}, {2, 2}};
    for (const auto& [rows, cols] : shapes) {
        grid->setCols(cols);
        grid->setRows(rows);
        grid->setFixedRows(1);
        grid->setFixedCols(1);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        EXPECT_FALSE(shot().isNull());
        EXPECT_EQ(grid->hasCurrentCell(), rows > 0 && cols > 0) << rows << "x" << cols;
        if (!grid->hasCurrentCell()) {
            // With no current cell the geometry is a null rectangle and the text is empty, so
            // callers need no check before asking.
            EXPECT_EQ(grid->cellRect(), QRect());
            EXPECT_EQ(grid->text(), "");
        }
    }
    grid->setRowCol(1, 1);
    EXPECT_EQ(grid->row(), 1);
}

TEST_F(FlexGridTest, HoldsAHundredThousandRowsFilledEitherWay) {
    constexpr int kRows = 100000;
    grid->setCols(11);
    grid->setRows(kRows + 1);
    grid->setFixedCols(6);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 0; c < 11; ++c)
            grid->setTextMatrix(r, c, QString::number(r * 11 + c));
    for (int r = 0; r <= kRows; ++r)
        grid->setRowHeight(r, 315);
    // r * 11 + c differs for every cell, so a mixed-up row or column would show. The last cell
    // holds 100000 * 11 + 10 = 1100010.
    EXPECT_EQ(grid->textMatrix(kRows, 10), QString::number(kRows * 11 + 10));
    EXPECT_EQ(grid->textMatrix(50000, 0), QString::number(50000 * 11));

    grid->setRowCol(kRows, 10);
    EXPECT_TRUE(grid->rowIsVisible(kRows));
    EXPECT_EQ(grid->rowAt(grid->cellRect().center().y()), kRows);
    EXPECT_FALSE(shot().isNull());

    FlexGrid other(host.get());
    other.setCols(11);
    other.setRows(1);
    for (int r = 1; r <= kRows; ++r)
        other.addItem(QString("%1\t2024-01-05\t张三\t李四\t王五\t%1\t摘要\t1001\t现金\t100.00\t")
                          .arg(r));
    EXPECT_EQ(other.rows(), kRows + 1);
    // Ten tabs make eleven cells, the last one empty. arg() puts the row number into both places
    // marked %1.
    EXPECT_EQ(other.textMatrix(kRows, 0), QString::number(kRows));
    EXPECT_EQ(other.textMatrix(kRows, 9), "100.00");
    other.removeItem(1);
    EXPECT_EQ(other.textMatrix(1, 0), "2");

    // Emptying it one row at a time from either end moves no other row.
    while (other.rows() > kRows / 2)
        other.removeItem(1);
    // The loop stops at 50000 rows, title included. With the removal before it, 50001 rows are
    // gone from the top, so the first one left was filled as number 50002.
    EXPECT_EQ(other.textMatrix(1, 0), QString::number(kRows / 2 + 2));
    while (other.rows() > 1)
        other.removeItem(other.rows() - 1);
    EXPECT_EQ(other.rows(), 1);
    EXPECT_EQ(other.textMatrix(0, 0), "");
}

// A shape change that removes, displaces or moves the current cell raises leaveCell() first,
// while the old cell is current, so an editor's write-back lands in the cell it was opened on.
TEST_F(FlexGridTest, ShapeChangesTouchingTheCurrentCellLeaveItFirst) {
    // Each case starts from a 7 x 5 grid with (3, 2) current, whose text is "3,2". The handler
    // adds "*" to it, and marked tells whether that write survived the change.
    struct Case {
        const char* name;
        std::function<void(FlexGrid*)> change;
        int leaves;           // leaveCell() count, each with (3, 2) current
        QStringList marked;   // cells holding the handler's write-back afterwards
        int row, col;         // current cell afterwards
    };
    const QList<Case> cases = {
        {"rows below current", [](FlexGrid* g) { g->setRows(3); }, 1, {}, 2, 2},
        {"cols below current", [](FlexGrid* g) { g->setCols(2); }, 1, {}, 3, 1},
        {"fixed rows over current", [](FlexGrid* g) { g->setFixedRows(4); }, 1, {"3,2*"}, 4, 2},
        {"fixed cols over current, skipping a hidden column",
         [](FlexGrid* g) { g->setColWidth(3, 0); g->setFixedCols(3); }, 1, {"3,2*"}, 3, 4},
        {"remove current row", [](FlexGrid* g) { g->removeItem(3); }, 1, {}, 3, 2},
        {"remove row above", [](FlexGrid* g) { g->removeItem(1); }, 1, {"3,2*"}, 3, 2},
        {"insert at current row", [](FlexGrid* g) { g->addItem("new", 3); }, 1, {"3,2*"}, 3, 2},
        {"remove row below", [](FlexGrid* g) { g->removeItem(5); }, 0, {}, 3, 2},
        {"append", [](FlexGrid* g) { g->addItem("new"); }, 0, {}, 3, 2},
        {"rows above current", [](FlexGrid* g) { g->setRows(5); }, 0, {}, 3, 2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A fresh window and grid for each case, since the earlier change has altered the shape.
        // The assignment deletes the old grid with its old window.
        host = std::make_unique<QWidget>();
        grid = new FlexGrid(host.get());
        fill(7, 5);
        grid->setRowCol(3, 2);
        LeaveLog log(grid);
        QSignalSpy enter(grid, &FlexGrid::enterCell);
        QObject::connect(grid, &FlexGrid::leaveCell, grid,
                         [this] { grid->setText(grid->text() + "*"); });
        // Rows shift under the current cell, not with it. After removeItem(1) the marked text sits
        // in row 2 and after addItem("new", 3) in row 4, while (3, 2) stays current.
        tc.change(grid);
        EXPECT_EQ(log.cells.size(), tc.leaves);
        for (const auto& cell : log.cells)
            EXPECT_EQ(cell, qMakePair(3, 2));
        EXPECT_EQ(enter.count(), tc.leaves);
        QStringList marked;
        // The whole grid is searched, because the marked text may have moved to another row or
        // gone with its own.
        for (int r = 0; r < grid->rows(); ++r)
            for (const QString& t : grid->rowTexts(r))
                if (t.endsWith('*'))
                    marked << t;
        EXPECT_EQ(marked, tc.marked);
        EXPECT_EQ(grid->row(), tc.row);
        EXPECT_EQ(grid->col(), tc.col);
    }
}

// A leaveCell() handler that changes the shape itself: one leaveCell(), no crash, and the
// current cell ends inside the grid (or there is none).
TEST_F(FlexGridTest, LeaveCellHandlerMayChangeTheShape) {
    struct Case {
        const char* name;
        std::function<void(FlexGrid*)> inHandler;
        std::function<void(FlexGrid*)> change;
    };
    const QList<Case> cases = {
        {"rows to 0 while rows drop", [](FlexGrid* g) { g->setRows(0); },
         [](FlexGrid* g) { g->setRows(3); }},
        {"remove current while removing it", [](FlexGrid* g) { g->removeItem(g->row()); },
         [](FlexGrid* g) { g->removeItem(4); }},
        {"rows drop while moving", [](FlexGrid* g) { g->setRows(2); },
         [](FlexGrid* g) { g->setRow(5); }},
        {"rows to fixed while fixing", [](FlexGrid* g) { g->setRows(1); },
         [](FlexGrid* g) { g->setFixedRows(5); }},
        {"cols to 0 while cols drop", [](FlexGrid* g) { g->setCols(0); },
         [](FlexGrid* g) { g->setCols(1); }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        host = std::make_unique<QWidget>();
        grid = new FlexGrid(host.get());
        fill(7, 5);
        grid->setRowCol(4, 3);
        int leaves = 0;
        QObject::connect(grid, &FlexGrid::leaveCell, grid, [&] {
            // The handler acts only on the first call but counts all of them, so a second
            // leaveCell() caused by its own shape change would show below.
            if (++leaves == 1)
                tc.inHandler(grid);
        });
        tc.change(grid);
        // Unlike a move made in the handler, a shape change made there raises no further
        // leaveCell(), even when it removes the current cell.
        EXPECT_EQ(leaves, 1);
        if (grid->hasCurrentCell()) {
            EXPECT_LT(grid->row(), grid->rows());
            EXPECT_LT(grid->col(), grid->cols());
        }
        // Drawing and a key press afterwards would reveal a position left pointing outside the new
        // shape.
        EXPECT_FALSE(shot().isNull());
        QTest::keyClick(grid, Qt::Key_Down);
    }
}

// Texts longer than their cell, aligned either way, stay inside it.
TEST_F(FlexGridTest, LongTextsStayInsideTheirCell) {
    fill(3, 4);
    for (int c = 0; c < 4; ++c)
        grid->setColWidth(c, 900);
    const QString longText = QString("会计分录序时薄").repeated(20);
    // The neighbours on both sides are emptied, so any foreign pixel in them can only come from
    // the long text between them.
    grid->setTextMatrix(1, 1, "");
    grid->setTextMatrix(1, 3, "");
    grid->setTextMatrix(1, 2, longText);
    // Keeps the focus frame out of row 1, where the pixels are compared.
    grid->setRowCol(2, 0);
    for (int alignment : {FlexGrid::AlignLeftCenter, FlexGrid::AlignRightCenter,
                          FlexGrid::AlignCenterCenter}) {
        grid->setCellAlignmentAt(1, 2, alignment);
        const QImage image = shot();
        for (int c : {1, 3}) {
            const QRect cell = grid->cellRectAt(1, c);
            for (int x = cell.left(); x < cell.right(); ++x)
                ASSERT_EQ(image.pixelColor(x, cell.center().y()), grid->backColor())
                    << "alignment " << alignment << ", column " << c;
        }
    }
}

namespace {

// A paint device that keeps the texts drawn on it, with their fonts.
class TextRecorder : public QPaintDevice {
public:
    // The font is stored with each text because the tests judge the size it was drawn in.
    struct Drawn {
        QString text;
        QFont font;
    };
    QList<Drawn> drawn;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // QPainter asks the device for these values when it starts. A fixed 96 dpi makes the
    // conversion of point sizes to pixels independent of the real screen.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 2000;
        case PdmHeight: return 2000;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return 1 * devicePixelRatioFScale();
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming every feature keeps QPainter from emulating missing ones, so texts arrive whole
        // at drawTextItem().
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // State changes can be ignored, since each text item brings its own font.
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            owner_->drawn.append({item.text(), item.font()});
        }
        Type type() const override { return User; }

    private:
        TextRecorder* owner_;
    };
    // Mutable because paintEngine() is const but has to return a pointer to a non-const engine.
    mutable Engine engine_{this};
};

}  // namespace

// An amount wider than its cell is drawn whole in a smaller type, never cut to other digits;
// in a cell too narrow for any type it carries a mark that something is missing.
TEST_F(FlexGridTest, AmountsWiderThanTheirCellAreDrawnWholeInASmallerType) {
    grid->setCols(3);
    grid->setRows(2);
    // At 96 dpi the columns are 60, 120 and 40 pixels wide. The short amount fits the first, the
    // long one needs a smaller type in the second and has no room in the third.
    grid->setColWidth(0, 900);
    grid->setColWidth(1, 1800);
    grid->setColWidth(2, 600);
    const QString amount = QStringLiteral("-911111111111111.11");
    const QString fits = QStringLiteral("12.50");
    grid->setTextMatrix(1, 0, fits);
    grid->setTextMatrix(1, 1, amount);
    grid->setTextMatrix(1, 2, amount);
    QCoreApplication::processEvents();
    TextRecorder recorder;
    grid->viewport()->render(&recorder);
    // Finds the first text drawn that begins with the prefix. If there is none, the empty result
    // fails the comparison of texts below.
    const auto drawnAs = [&](const QString& prefix) {
        for (const TextRecorder::Drawn& d : recorder.drawn)
            if (d.text.startsWith(prefix))
                return d;
        return TextRecorder::Drawn{};
    };
    const int room1 = grid->cellRectAt(1, 1).width() - 7;
    const TextRecorder::Drawn whole = drawnAs(amount);
    EXPECT_EQ(whole.text, amount);
    // Measured in the font it was drawn with, not the grid's, because the shrunken type is what
    // has to fit.
    EXPECT_LE(QFontMetrics(whole.font).horizontalAdvance(whole.text), room1);
    EXPECT_LT(whole.font.pointSizeF(), grid->font().pointSizeF());
    EXPECT_EQ(drawnAs(fits).font.pointSizeF(), grid->font().pointSizeF());
    bool marked = false;
    // Accepts a beginning of the amount followed by an ellipsis, such as "-9…". Digits cut off
    // without the mark do not count.
    for (const TextRecorder::Drawn& d : recorder.drawn)
        marked = marked || (d.text.endsWith(QChar(0x2026)) && amount.startsWith(d.text.chopped(1)));
    EXPECT_TRUE(marked) << "the cell too narrow for the amount shows no mark";
}
