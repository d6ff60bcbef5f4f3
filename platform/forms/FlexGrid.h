#pragma once
// The program's data grid: text cells with fixed title rows and columns at the top and left,
// a current cell, and every place and size in twips.
//
// Row and column numbers count the fixed ones (row 0 is the first title row). The current
// cell moves by code (setRow, setCol, setRowCol; any cell, fixed ones too) or by the user
// (left click on a cell that is not fixed, arrow, Home/End and page keys, which skip hidden
// rows and columns); every move, also to the same cell from code, first emits leaveCell()
// while the old cell is still current, then enterCell(). A move from code while the grid is
// shown scrolls the cell into view; while it is hidden it does not scroll.
// A change of shape that removes, displaces or moves the current cell (setRows, setCols,
// setFixedRows, setFixedCols, addItem or removeItem at or above it) is such a move as well:
// leaveCell() comes before the change, so that an editor over the cell can still write its
// text back into it. Inside a leaveCell() handler shape changes raise no second leaveCell().
// Invalid row or column numbers are ignored (with a warning), never clamped into the grid.
#include "platform/forms/FlexGridModel.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace forms {

class FlexGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Cell alignment codes; each horizontal choice in three vertical ones.
    enum Alignment {
        AlignLeftTop = 0,
        AlignLeftCenter = 1,
        AlignLeftBottom = 2,
        AlignCenterTop = 3,
        AlignCenterCenter = 4,
        AlignCenterBottom = 5,
        AlignRightTop = 6,
        AlignRightCenter = 7,
        AlignRightBottom = 8,
        AlignGeneral = 9,  // numbers right, other text left; vertically centred
    };
    // Colours that follow the desktop's palette.
    enum class SystemColor {
        Menu,    // the menu colour (title cells)
        Window,  // the window background (white in a light theme)
    };
    // Mouse buttons as mouseDown/mouseUp report them.
    enum MouseButton { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    FlexGridModel* model() const { return model_; }

    // --- shape ---------------------------------------------------------------------------
    // Row 0's titles separated by '\t'; the number of segments sets cols(). Each titled
    // column becomes as wide as its title.
    void setFormatString(const QString& format);
    int rows() const;
    // Drops rows at the end or adds empty ones (default height). Fewer rows than fixed ones
    // lower fixedRows(); the current cell keeps its number when it can, else goes to the last
    // row (column). Fixed counts that rise over the current cell push it to the first shown
    // cell after them.
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int fixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    // --- current cell --------------------------------------------------------------------
    int row() const { return row_; }
    void setRow(int row);
    int col() const { return col_; }
    void setCol(int col);
    void setRowCol(int row, int col);  // one leaveCell() for both
    bool hasCurrentCell() const { return row_ >= 0 && col_ >= 0; }

    QString text() const;  // current cell
    void setText(const QString& text);

    // --- direct cell access (does not move the current cell) -----------------------------
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void setRowTexts(int row, const QStringList& texts, int firstCol = 0);
    QStringList rowTexts(int row) const;

    // --- sizes (twips; 0 hides, -1 returns to the default) ---------------------------------
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);
    void setAllRowHeights(int twips);  // every present row
    // Widens the column until each of the texts fits in one of its cells; never narrows or
    // shows it.
    // A caller that has many texts passes the longest, which is enough for digits and dates.
    void fitColumnTo(int col, const QStringList& texts);
    bool isRowHidden(int row) const { return rowHeight(row) == 0; }
    bool isColHidden(int col) const { return colWidth(col) == 0; }

    // --- alignment (codes of Alignment) ----------------------------------------------------
    int cellAlignment() const;  // current cell; its column's alignment when it has none of its own
    void setCellAlignment(int alignment);
    int cellAlignmentAt(int row, int col) const;
    void setCellAlignmentAt(int row, int col, int alignment);
    int colAlignment(int col) const;  // cells below the fixed rows
    void setColAlignment(int col, int alignment);
    int fixedAlignment(int col) const;  // cells of the fixed rows
    void setFixedAlignment(int col, int alignment);

    // --- colours ------------------------------------------------------------------------
    // A cell never coloured reads as an invalid QColor; a system colour reads as it is drawn.
    QColor cellBackColor() const;
    void setCellBackColor(const QColor& color);  // an invalid colour removes the cell's own
    void setCellBackColor(SystemColor color);
    QColor cellBackColorAt(int row, int col) const;
    void setCellBackColorAt(int row, int col, const QColor& color);
    void setCellBackColorAt(int row, int col, SystemColor color);
    void setRowBackColor(int row, const QColor& color);  // every cell of the row
    QColor backColorFixed() const;
    void setBackColorFixed(const QColor& color);
    void setBackColorFixed(SystemColor color);
    QColor backColor() const;  // cells below and right of the fixed ones
    void setBackColor(const QColor& color);
    QColor backColorBkg() const;  // the area beyond the last row and column
    void setBackColorBkg(const QColor& color);
    QColor gridColor() const;
    void setGridColor(const QColor& color);

    // --- geometry of the current cell, in twips within the grid widget --------------------
    // With the grid's own place they put an editor over the cell; they follow scrolling.
    int cellLeft() const;
    int cellTop() const;
    int cellWidth() const;
    int cellHeight() const;
    QRect cellRect() const;  // pixels, within the grid widget
    QRect cellRectAt(int row, int col) const;
    // The current cell in the coordinates of the grid's parent, for an editor that is the
    // grid's sibling: editor->setGeometry(grid->cellGeometryInParent()); editor->raise().
    QRect cellGeometryInParent() const;
    QString cellFontName() const;
    double cellFontSize() const;  // points

    // --- merging: equal texts of neighbouring rows in a merge column draw as one cell ----
    bool mergeCells() const { return mergeCells_; }
    void setMergeCells(bool on);
    bool mergeCol(int col) const;
    void setMergeCol(int col, bool on);
    // A run also ends where the text of this column changes (-1: none), so that rows of two
    // records never share a merged cell.
    int mergeKeyCol() const { return mergeKeyCol_; }
    void setMergeKeyCol(int col);
    // The first and last row of the merged cell holding (row, col); the row itself when unmerged.
    std::pair<int, int> mergedRows(int row, int col) const;

    // --- rows as items ---------------------------------------------------------------------
    // Adds a row of '\t'-separated texts from column 0, at `index` or at the end.
    void addItem(const QString& item, int index = -1);
    void removeItem(int row);  // fixed rows cannot be removed
    // Empties every cell and drops cell alignments and colours; the shape stays.
    void clear();

    // --- scrolling and hit testing --------------------------------------------------------
    int topRow() const;  // first scrollable row in view
    void setTopRow(int row);
    int leftCol() const;
    void setLeftCol(int col);
    bool rowIsVisible(int row) const;
    bool colIsVisible(int col) const;
    void showCell(int row, int col);  // scrolls until the cell is in view
    int rowAt(int y) const;  // y, x in grid widget pixels; -1 outside the cells
    int colAt(int x) const;
    int mouseRow() const { return mouseRow_; }  // cell under the last mouse press or release
    int mouseCol() const { return mouseCol_; }

    // --- place in twips ---------------------------------------------------------------------
    void moveTwips(int left, int top, int width, int height);
    // Fills `window` under a bar 360 twips high, or all of it when it is too low for the bar:
    // the layout of the windows whose grid stands under a bar of boxes.
    void fillBelowBar(const QWidget* window);
    int leftTwips() const;
    int topTwips() const;
    int widthTwips() const;
    int heightTwips() const;
    // The width in pixels that shows every column without scrolling sideways, the frame and a
    // vertical scroll bar included.
    int fullWidth() const;

    // Many writes between these two draw and lay out once.
    void beginUpdate();
    void endUpdate();

signals:
    void clicked();
    void doubleClicked();
    void gotFocus();
    void lostFocus();
    // A typed character (or the committed text of an input method). code is the first
    // character's Unicode value: 8 Backspace, 13 Enter, 27 Esc, 32 blank, above for the rest.
    void keyPressed(const QString& text, int code);
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void mouseDown(int button);
    void mouseUp(int button);
    void leaveCell();
    void enterCell();
    void currentCellChanged(int row, int col, int previousRow, int previousCol);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    QSize sizeHint() const override;

private:
    struct Span {
        int index;
        int pos;
        int size;
    };

    void onModelChanged(FlexGridModel::Change change, int row);
    void syncColumns();
    void clampShape();
    void moveCurrent(int row, int col, bool fromUser);
    void emitLeaveCell();
    void changeShape(bool touchesCurrent, const std::function<void()>& change);
    void requestRepaint();
    void requestLayout();
    void ensureLayout() const;
    void doLayout();
    void updateScale();
    void scrollToCurrent();

    int colPx(int col) const;
    int rowPx(int row) const;
    int colPos(int col) const;  // content x of the column's left edge
    int rowPos(int row) const;  // content y of the row's top edge (lazy prefix sums)
    int fixedWidthPx() const { return colPos(fixedCols_); }
    int fixedHeightPx() const { return rowPos(fixedRows_); }
    int totalWidthPx() const { return colPos(cols()); }
    int totalHeightPx() const { return rowPos(rows()); }
    QRect viewportCellRect(int row, int col) const;
    int rowAtViewport(int y) const;
    int colAtViewport(int x) const;
    int findRow(int contentY, int first, int last) const;
    int nextVisibleRow(int from, int step) const;
    int nextVisibleCol(int from, int step) const;
    int alignedScroll(Qt::Orientation o, int value, bool forward) const;
    void snapSlider(Qt::Orientation o, int action);

    QColor resolve(const GridColor& c) const;
    int effectiveAlignment(int row, int col) const;
    bool mergesWith(int row, int other, int col) const;
    void collectRows(int first, int last, int offset, int limit, std::vector<Span>& out) const;
    void collectCols(int first, int last, int offset, int limit, std::vector<Span>& out) const;
    void paintBand(QPainter& p, const QRect& clip, const std::vector<Span>& rowSpans,
                   const std::vector<Span>& colSpans, bool fixedRowBand) const;
    void paintCell(QPainter& p, int row, int col, const QRect& rect, const QString& text,
                   bool fixed) const;

    FlexGridModel* model_;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int row_ = -1;
    int col_ = -1;
    int leaving_ = 0;  // leaveCell() handlers running

    std::vector<int> colTwips_;  // -1 default
    std::vector<int> colAlign_;
    std::vector<int> fixedAlign_;
    std::vector<char> mergeCol_;
    mutable std::vector<int> colPos_;  // cols + 1 edges
    mutable bool colPosDirty_ = true;
    mutable std::vector<int> rowPos_;  // rows + 1 edges, valid up to rowPosValid_
    mutable int rowPosValid_ = 0;

    double dpi_ = 96.0;
    bool inLayout_ = false;
    int defaultRowPx_ = 20;
    int defaultColPx_ = 64;

    bool mergeCells_ = false;
    int mergeKeyCol_ = -1;
    GridColor backColorFixed_{GridColor::Menu, 0};
    QColor backColor_;
    QColor backColorBkg_;
    QColor gridColor_;

    int updateDepth_ = 0;
    bool repaintPending_ = false;
    bool layoutPending_ = false;
    bool scrollPending_ = false;
    QBasicTimer layoutTimer_;

    int mouseRow_ = -1;
    int mouseCol_ = -1;
    bool pressFromDoubleClick_ = false;
    bool pressed_ = false;
};

}  // namespace forms
