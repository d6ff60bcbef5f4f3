/*
 * Draws a scrolling grid of text cells with fixed rows and columns, and moves one current cell
 * through it by mouse, keyboard or code. Texts, row heights and the cells' own colours and
 * alignments live in the model, which reports changes to onModelChanged(); column widths and the
 * current cell live here. A change marks a repaint or a layout as pending, and a zero timer, a
 * resize, a show or a geometry query then runs doLayout(), which sets the scroll bars from the
 * summed row and column edges. Moves go through moveCurrent() and shape changes through
 * changeShape(), which send leaveCell() before and enterCell() after.
 */
#include "platform/forms/FlexGrid.h"

#include "platform/forms/Twips.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>

namespace forms {

namespace {

constexpr int kTextMargin = 3;  // pixels between a cell's text and its left and right edges

// Any other button gives 0, so mouseDown() and mouseUp() are still sent for it.
int buttonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return FlexGrid::LeftButton;
    case Qt::RightButton: return FlexGrid::RightButton;
    case Qt::MiddleButton: return FlexGrid::MiddleButton;
    default: return 0;
    }
}

// Decides both the side a text takes under general alignment and whether paintCell() may shrink
// it. The conversion follows the C locale, so "-12.50" and "1e5" are numbers while "1,234" with
// its group separator is not.
bool looksNumeric(const QString& text) {
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    (void)t.toDouble(&ok);
    return ok;
}

int textFlags(int alignment, const QString& text) {
    // Codes 0 to 8 run down the three vertical places of each horizontal one: 7 gives 7 / 3 = 2,
    // right, and 7 % 3 = 1, centred. Any other value must be replaced here, before it indexes the
    // tables, and the text itself then chooses the side.
    if (alignment < 0 || alignment > 8)
        alignment = looksNumeric(text) ? FlexGrid::AlignRightCenter : FlexGrid::AlignLeftCenter;
    static constexpr int horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr int vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[alignment / 3] | vertical[alignment % 3] | Qt::TextSingleLine;
}

// 9 is accepted although it names no place: textFlags() turns it into a choice by the text.
// Negative values are refused because the stored alignments use them for "none set here".
bool validAlignment(int a) { return a >= 0 && a <= 9; }

// A number to be drawn within `width` pixels: `font` made smaller until the whole text fits, or,
// at the least size, the text cut with a mark.
struct FittedText {
    QFont font;
    QString text;
};

FittedText fitNumber(const QFont& font, const QString& text, int width) {
    constexpr qreal kLeastPointSize = 5.0;
    QFont smaller = font;
    // A font sized in pixels reports no point size, so the search then counts down from 9 points.
    // The first measurement is still made with the font as it came.
    qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    for (;;) {
        const int advance = QFontMetrics(smaller).horizontalAdvance(text);
        if (advance <= width)
            return {smaller, text};
        // A font already at 5 points or below is never enlarged; its text goes straight to the
        // cut.
        if (size <= kLeastPointSize)
            break;
        // Jumps near the fitting size by proportion, but always goes down by at least half a point
        // or to the least size, so the loop ends. At 9 points, an advance of 100 and a width of 60
        // give min(8.5, 5.4) = 5.4, which is then measured again, as glyph widths do not shrink
        // exactly in step.
        size = std::max(kLeastPointSize, std::min(size - 0.5, size * width / advance));
        smaller.setPointSizeF(size);
    }
    // Too narrow for every digit even so: the mark says that something is missing.
    return {smaller, QFontMetrics(smaller).elidedText(text, Qt::ElideRight, width)};
}

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QAbstractScrollArea(parent), model_(new FlexGridModel(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt sends no input method events, and composed text such as Chinese
    // would not reach inputMethodEvent().
    setAttribute(Qt::WA_InputMethodEnabled);
    // paintEvent() fills the whole viewport itself, so Qt need not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    gridColor_ = QColor(0xC0, 0xC0, 0xC0);
    updateScale();
    model_->setChangeCallback(
        [this](FlexGridModel::Change change, int row) { onModelChanged(change, row); });
    // Qt sends actionTriggered after moving the slider position but before the bar's value takes
    // it, which lets snapSlider() correct the position without the unaligned one being shown.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { snapSlider(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { snapSlider(Qt::Horizontal, action); });
    // Comes after the callback is set, so that the report of the new shape sizes the column arrays
    // and rowPos_ and gives the grid its current cell.
    model_->resize(2, 2);
}

// The callback captures this grid, so it is dropped before the members it uses are gone.
FlexGrid::~FlexGrid() { model_->setChangeCallback({}); }

// ----------------------------------------------------------------------------- bookkeeping

void FlexGrid::onModelChanged(FlexGridModel::Change change, int row) {
    // Tells three grades of change apart: new cell content needs a repaint, a height moves the
    // edges below it, and a new shape also resizes the arrays kept here and may move the current
    // cell.
    switch (change) {
    case FlexGridModel::Change::Cells:
        requestRepaint();
        return;
    case FlexGridModel::Change::RowHeights:
        // Entries 0 to rowPosValid_ of rowPos_ are right. A row's height does not affect its own
        // top edge, so when row 10 changes, edges 0 to 10 stay and those from 11 on are summed
        // again when asked for. A negative row, taken as 0, invalidates all but the first.
        rowPosValid_ = std::min(rowPosValid_, std::max(0, row));
        requestLayout();
        return;
    case FlexGridModel::Change::Structure:
        syncColumns();
        // One entry more than there are rows: the last is the bottom edge of the whole grid.
        rowPos_.resize(static_cast<size_t>(model_->rows()) + 1);
        rowPos_[0] = 0;
        // Also capped by the new row count, or a shrunken grid would count edges as valid that
        // rowPos_ no longer has.
        rowPosValid_ = std::min({rowPosValid_, std::max(0, row), model_->rows()});
        clampShape();
        requestLayout();
        return;
    }
}

void FlexGrid::syncColumns() {
    const auto n = static_cast<size_t>(model_->cols());
    // A change of rows alone ends here and keeps the summed column edges.
    if (colTwips_.size() == n)
        return;
    // Columns that remain keep their settings. A new one has -1 as its width, for the default, and
    // -1 as its fixed alignment, for following the column's own.
    colTwips_.resize(n, -1);
    colAlign_.resize(n, AlignGeneral);
    fixedAlign_.resize(n, -1);
    mergeCol_.resize(n, 0);
    colPosDirty_ = true;
}

// Keeps the fixed counts and the current cell inside the grid after its shape changed.
void FlexGrid::clampShape() {
    const int rows = model_->rows();
    const int cols = model_->cols();
    // The fixed counts shrink with the grid but do not grow back: two fixed rows cut to one by a
    // single-row grid stay one when rows are added again.
    fixedRows_ = std::min(fixedRows_, rows);
    fixedCols_ = std::min(fixedCols_, cols);
    // A grid without cells has no current cell, and both coordinates say so together.
    if (rows == 0 || cols == 0) {
        row_ = col_ = -1;
        return;
    }
    // A grid that has just got cells starts at its first scrollable row, or at its last row when
    // all are fixed. No signal is sent from here; changeShape() compares the coordinates before
    // and after and sends it.
    if (row_ < 0)
        row_ = fixedRows_ < rows ? fixedRows_ : rows - 1;
    if (col_ < 0)
        col_ = fixedCols_ < cols ? fixedCols_ : cols - 1;
    row_ = std::min(row_, rows - 1);
    col_ = std::min(col_, cols - 1);
}

void FlexGrid::updateScale() {
    const double dpi = logicalDpi();
    const QFontMetrics fm(font());
    // The default sizes follow the font: a column has room for eight zeros, so a zero 7 pixels
    // wide gives 56 + 6 + 2 = 64 pixels.
    const int rowPx = fm.height() + 5;
    const int colPx = fm.horizontalAdvance(QLatin1Char('0')) * 8 + 2 * kTextMargin + 2;
    // Lets showEvent() and font changes call this freely: the edges are thrown away only when a
    // measure really differs.
    if (dpi == dpi_ && rowPx == defaultRowPx_ && colPx == defaultColPx_)
        return;
    dpi_ = dpi;
    defaultRowPx_ = rowPx;
    defaultColPx_ = colPx;
    // Set sizes are kept in twips and converted with dpi_, so explicit widths and heights change
    // in pixels too, not just the default ones.
    colPosDirty_ = true;
    rowPosValid_ = 0;
    requestLayout();
}

void FlexGrid::requestRepaint() {
    // One request stands until paintEvent() or endUpdate() clears it; further ones add nothing.
    if (repaintPending_)
        return;
    if (updateDepth_ > 0) {
        repaintPending_ = true;
        return;
    }
    // The flag stays clear for a hidden viewport: no paint event would come to reset it, and later
    // requests would be swallowed. Showing the widget paints it anyway.
    if (viewport()->isVisible()) {
        repaintPending_ = true;
        viewport()->update();
    }
}

void FlexGrid::requestLayout() {
    layoutPending_ = true;
    // The zero timer fires once control is back in the event loop, so any number of changes in one
    // handler cost one layout. Inside an update no timer is started, as endUpdate() asks again.
    if (updateDepth_ == 0 && !layoutTimer_.isActive())
        layoutTimer_.start(0, this);
    requestRepaint();
}

void FlexGrid::ensureLayout() const {
    // Geometry queries call this first so that their answers include changes not yet laid out,
    // even between beginUpdate() and endUpdate(). A pending scroll counts as well, so topRow()
    // asked right after setRow() tells the row that is on top after the move.
    if (layoutPending_ || scrollPending_)
        const_cast<FlexGrid*>(this)->doLayout();
}

// Scroll bar ranges follow the content; showing or hiding a bar resizes the viewport, which
// asks for another pass.
void FlexGrid::doLayout() {
    // Setting a range below can show or hide a bar, whose resize calls back into this method. The
    // inner call just leaves the flag, and the loop makes another pass with the new viewport size.
    if (inLayout_) {
        layoutPending_ = true;
        return;
    }
    inLayout_ = true;
    layoutTimer_.stop();
    // The bound stops two bars that keep changing each other's need for room. A layout still
    // pending after four passes stays marked for the next query.
    for (int pass = 0; pass < 4 && layoutPending_; ++pass) {
        layoutPending_ = false;
        const QSize vp = viewport()->size();
        const int fh = fixedHeightPx();
        const int fw = fixedWidthPx();
        QScrollBar* v = verticalScrollBar();
        QScrollBar* h = horizontalScrollBar();
        v->setSingleStep(std::max(1, defaultRowPx_));
        v->setPageStep(std::max(1, vp.height() - fh));
        // The end of the range is rounded up to a row edge, so that the last row can be seen
        // whole. With 11 rows of 20 pixels, one of them fixed, and a viewport of 110, 220 - 110 =
        // 110 becomes 120: five whole rows show, with 10 pixels of background under the last.
        v->setRange(0, alignedScroll(Qt::Vertical, totalHeightPx() - vp.height(), true));
        h->setSingleStep(std::max(1, defaultColPx_ / 3));
        h->setPageStep(std::max(1, vp.width() - fw));
        h->setRange(0, alignedScroll(Qt::Horizontal, totalWidthPx() - vp.width(), true));
    }
    inLayout_ = false;
    // The scroll waits for the ranges, since a bar cuts its value to the range it has at that
    // moment. The flag is cleared first, so that showCell() cannot bring this step round again.
    if (scrollPending_) {
        scrollPending_ = false;
        scrollToCurrent();
    }
    requestRepaint();
}

void FlexGrid::scrollToCurrent() {
    if (hasCurrentCell())
        showCell(row_, col_);
}

void FlexGrid::beginUpdate() { ++updateDepth_; }

void FlexGrid::endUpdate() {
    // Updates nest, and only the outermost end passes the gathered requests on. An end without a
    // beginning is ignored.
    if (updateDepth_ == 0 || --updateDepth_ > 0)
        return;
    const bool repaint = repaintPending_;
    // requestRepaint() returns at once while this flag is set, so it must be cleared before the
    // repaint is asked for again.
    repaintPending_ = false;
    if (layoutPending_)
        requestLayout();
    else if (repaint)
        requestRepaint();
}

// ----------------------------------------------------------------------------- geometry

int FlexGrid::colPx(int col) const {
    const int w = colTwips_[static_cast<size_t>(col)];
    // A width of 0 twips hides the column; a negative one stands for the default, which follows
    // the font.
    return w < 0 ? defaultColPx_ : twipsToPixelsAt(w, dpi_);
}

int FlexGrid::rowPx(int row) const {
    const int h = model_->rowHeight(row);
    return h < 0 ? defaultRowPx_ : twipsToPixelsAt(h, dpi_);
}

int FlexGrid::colPos(int col) const {
    // Any change of a column sums all edges anew. Widths of 64, 0 and 30 pixels give the edges 0,
    // 64, 64, 94: a hidden column has two equal ones, and `col` may be cols() to ask for the
    // total.
    if (colPosDirty_) {
        const int n = model_->cols();
        colPos_.assign(static_cast<size_t>(n) + 1, 0);
        for (int c = 0; c < n; ++c)
            colPos_[c + 1] = colPos_[c] + colPx(c);
        colPosDirty_ = false;
    }
    return colPos_[static_cast<size_t>(col)];
}

// Row edges are summed lazily up to the row asked for, so that filling or resizing rows one
// after the other costs nothing until the grid is drawn or measured.
int FlexGrid::rowPos(int row) const {
    // `row` may equal rows(), which gives the total height.
    if (row > rowPosValid_) {
        for (int i = rowPosValid_; i < row; ++i)
            rowPos_[i + 1] = rowPos_[i] + rowPx(i);
        rowPosValid_ = row;
    }
    return rowPos_[static_cast<size_t>(row)];
}

// The row in [first, last) whose band holds contentY, or -1.
int FlexGrid::findRow(int contentY, int first, int last) const {
    // Asking for rowPos(last) is more than a test: it sums the edges up to `last`, so the search
    // below reads valid entries.
    if (first >= last || contentY < rowPos(first) || contentY >= rowPos(last))
        return -1;
    const auto begin = rowPos_.begin() + first;
    const auto end = rowPos_.begin() + last + 1;
    // Finds the first edge beyond contentY; the row before it holds the point. With the edges 0,
    // 20, 20, 40 and contentY 20 that is edge 3 and so row 2, which passes over the hidden row 1.
    const auto it = std::upper_bound(begin, end, contentY);
    return static_cast<int>(it - rowPos_.begin()) - 1;
}

QRect FlexGrid::viewportCellRect(int row, int col) const {
    // Edges are counted over the whole content, fixed cells included. Fixed cells stay where they
    // are, and the others move by the scroll value, so a scrolled cell's rectangle may lie under
    // the fixed ones or outside the viewport.
    const int x = colPos(col) - (col < fixedCols_ ? 0 : horizontalScrollBar()->value());
    const int y = rowPos(row) - (row < fixedRows_ ? 0 : verticalScrollBar()->value());
    return QRect(x, y, colPx(col), rowPx(row));
}

int FlexGrid::rowAtViewport(int y) const {
    if (y < 0 || y >= viewport()->height())
        return -1;
    const int fh = fixedHeightPx();
    if (y < fh)
        return findRow(y, 0, fixedRows_);
    // Below the fixed rows the scroll value leads back to content coordinates: with rows of 20
    // pixels, one fixed, and a scroll of 40, y = 25 is 65 in the content and so row 3.
    return findRow(y + verticalScrollBar()->value(), fixedRows_, rows());
}

int FlexGrid::colAtViewport(int x) const {
    if (x < 0 || x >= viewport()->width())
        return -1;
    const int fw = fixedWidthPx();
    const int cx = x < fw ? x : x + horizontalScrollBar()->value();
    const int first = x < fw ? 0 : fixedCols_;
    const int last = x < fw ? fixedCols_ : cols();
    // The calls of colPos() also renew the edges when they are out of date, before the search
    // reads colPos_ directly. Space right of the last column gives -1.
    if (first >= last || cx < colPos(first) || cx >= colPos(last))
        return -1;
    const auto it = std::upper_bound(colPos_.begin() + first, colPos_.begin() + last + 1, cx);
    return static_cast<int>(it - colPos_.begin()) - 1;
}

int FlexGrid::rowAt(int y) const {
    ensureLayout();
    // `y` counts from the widget's own top edge, frame included, while the lookup counts from the
    // viewport's.
    return rowAtViewport(y - viewport()->y());
}

int FlexGrid::colAt(int x) const {
    ensureLayout();
    return colAtViewport(x - viewport()->x());
}

int FlexGrid::nextVisibleRow(int from, int step) const {
    // The search begins with `from` itself and goes by `step`, 1 or -1. It never returns a fixed
    // row, and gives -1 when it runs out of rows, also when `from` already lies outside.
    for (int r = from; r >= fixedRows_ && r < rows(); r += step)
        if (rowPx(r) > 0)
            return r;
    return -1;
}

int FlexGrid::nextVisibleCol(int from, int step) const {
    for (int c = from; c >= fixedCols_ && c < cols(); c += step)
        if (colPx(c) > 0)
            return c;
    return -1;
}

void FlexGrid::showCell(int row, int col) {
    if (!model_->contains(row, col))
        return;
    // The edges and the bar's range must be current, or setValue() would cut the new value to an
    // old range.
    if (layoutPending_)
        doLayout();
    const QSize vp = viewport()->size();
    // A fixed row is always in its place and a hidden one has nothing to show, so neither scrolls
    // the grid; the column is judged on its own below.
    if (row >= fixedRows_ && rowPx(row) > 0) {
        QScrollBar* bar = verticalScrollBar();
        // `top` is the largest scroll value that keeps the row clear of the fixed ones, and
        // `bottom` the least that brings its lower edge into view. A value between them is left
        // alone, so moving within the visible cells does not scroll.
        const int top = rowPos(row) - fixedHeightPx();
        const int bottom = rowPos(row + 1) - vp.height();
        int value = bar->value();
        // With rows of 20 pixels, one fixed, and a viewport of 110, row 7 has top 120 and bottom
        // 50: from 0 the grid scrolls to 60, the first row edge at or after 50. Capping by `top`
        // makes a row too tall for the view show its beginning.
        if (value > top)
            value = top;
        else if (value < bottom)
            value = std::min(alignedScroll(Qt::Vertical, bottom, true), top);
        bar->setValue(value);
    }
    if (col >= fixedCols_ && colPx(col) > 0) {
        QScrollBar* bar = horizontalScrollBar();
        const int left = colPos(col) - fixedWidthPx();
        const int right = colPos(col + 1) - vp.width();
        int value = bar->value();
        if (value > left)
            value = left;
        else if (value < right)
            value = std::min(alignedScroll(Qt::Horizontal, right, true), left);
        bar->setValue(value);
    }
}

// The grid scrolls by whole rows and columns: the first scrollable one in view always starts
// at the edge of the fixed ones. Returns the scroll value of the row (column) edge at or
// before `value`, or at or after it when `forward`.
int FlexGrid::alignedScroll(Qt::Orientation o, int value, bool forward) const {
    if (value <= 0)
        return 0;
    const bool vertical = o == Qt::Vertical;
    const int fixedEnd = vertical ? fixedHeightPx() : fixedWidthPx();
    const int first = vertical ? fixedRows_ : fixedCols_;
    const int last = vertical ? rows() : cols();
    const int total = vertical ? totalHeightPx() : totalWidthPx();
    // At or past the end the answer is the last bottom edge, whatever the direction, so the lookup
    // below always has a point inside the grid.
    if (fixedEnd + value >= total)
        return std::max(0, total - fixedEnd);
    int index = -1;
    if (vertical) {
        index = findRow(fixedEnd + value, first, last);
    } else {
        const auto it = std::upper_bound(colPos_.begin() + first, colPos_.begin() + last + 1,
                                         fixedEnd + value);
        index = static_cast<int>(it - colPos_.begin()) - 1;
    }
    if (index < first)
        return value;
    const int edge = (vertical ? rowPos(index) : colPos(index)) - fixedEnd;
    // With 20 pixels of fixed rows and rows of 20, the value 50 falls into row 3, whose edge is 60
    // - 20 = 40; going forward gives the next edge, 60.
    if (edge == value || !forward)
        return edge;
    return (vertical ? rowPos(index + 1) : colPos(index + 1)) - fixedEnd;
}

void FlexGrid::snapSlider(Qt::Orientation o, int action) {
    QScrollBar* bar = o == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    const int position = bar->sliderPosition();
    // Steps down round to the following edge and steps up to the preceding one. Rounding a step
    // down backwards could hold the bar in place: with rows of 30 pixels a step of 18 from 0 would
    // fall back to 0, while rounding forward gives 30.
    bool forward = false;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderToMaximum:
        forward = true;
        break;
    case QAbstractSlider::SliderMove:
        // A drag rounds the way it is going, judged against the value from before the move.
        forward = position > bar->value();
        break;
    default:
        break;
    }
    const int snapped = std::clamp(alignedScroll(o, position, forward), 0, bar->maximum());
    if (snapped != position)
        bar->setSliderPosition(snapped);
}

int FlexGrid::topRow() const {
    ensureLayout();
    // The point just below the fixed rows lies in the first scrollable row in view, hidden rows
    // passed over. Without scrollable rows the answer is fixedRows_, which may equal rows().
    const int r = findRow(fixedHeightPx() + verticalScrollBar()->value(), fixedRows_, rows());
    return r < 0 ? fixedRows_ : r;
}

void FlexGrid::setTopRow(int row) {
    if (row < fixedRows_ || row >= rows())
        return;
    // Also carries out a scroll still pending from setRow(), which would otherwise run later and
    // undo the position set here.
    ensureLayout();
    // The bar cuts the value to its range, so a row near the end may stay below the top.
    verticalScrollBar()->setValue(rowPos(row) - fixedHeightPx());
}

int FlexGrid::leftCol() const {
    ensureLayout();
    const int c = colAtViewport(fixedWidthPx());
    // Fixed columns that fill the whole viewport leave no scrollable one to find; the first of
    // them is given then.
    return c < 0 ? fixedCols_ : c;
}

void FlexGrid::setLeftCol(int col) {
    if (col < fixedCols_ || col >= cols())
        return;
    ensureLayout();
    horizontalScrollBar()->setValue(colPos(col) - fixedWidthPx());
}

bool FlexGrid::rowIsVisible(int row) const {
    // Without columns there is no cell 0 for the rectangle below to be taken from.
    if (row < 0 || row >= rows() || cols() == 0)
        return false;
    ensureLayout();
    const QRect r = viewportCellRect(row, 0);
    const int top = row < fixedRows_ ? 0 : fixedHeightPx();
    // A row partly in view counts. One covered by the fixed rows does not: with 20 fixed pixels, a
    // row from 0 to 19 is hidden and one from 1 to 20 is visible.
    return r.height() > 0 && r.bottom() >= top && r.top() < viewport()->height();
}

bool FlexGrid::colIsVisible(int col) const {
    if (col < 0 || col >= cols() || rows() == 0)
        return false;
    ensureLayout();
    const QRect r = viewportCellRect(0, col);
    const int left = col < fixedCols_ ? 0 : fixedWidthPx();
    return r.width() > 0 && r.right() >= left && r.left() < viewport()->width();
}

QRect FlexGrid::cellRectAt(int row, int col) const {
    // A cell that exists but is scrolled out of view still gets its rectangle, outside the visible
    // area; just a missing one gives an empty rectangle.
    if (!model_->contains(row, col))
        return QRect();
    ensureLayout();
    const QRect r = viewportCellRect(row, col);
    // The cell's own area: the grid lines on its right and bottom stay visible.
    return QRect(r.x(), r.y(), std::max(0, r.width() - 1), std::max(0, r.height() - 1))
        .translated(viewport()->pos());
}

QRect FlexGrid::cellRect() const { return hasCurrentCell() ? cellRectAt(row_, col_) : QRect(); }

// In the parent's coordinates, as a sibling widget laid over the cell needs them.
QRect FlexGrid::cellGeometryInParent() const { return cellRect().translated(pos()); }

// These four measure from the widget's own corner, frame included, and are all 0 when there is no
// current cell.
int FlexGrid::cellLeft() const { return pixelsToTwipsAt(cellRect().x(), dpi_); }
int FlexGrid::cellTop() const { return pixelsToTwipsAt(cellRect().y(), dpi_); }
int FlexGrid::cellWidth() const { return pixelsToTwipsAt(cellRect().width(), dpi_); }
int FlexGrid::cellHeight() const { return pixelsToTwipsAt(cellRect().height(), dpi_); }

QString FlexGrid::cellFontName() const { return font().family(); }

double FlexGrid::cellFontSize() const {
    const QFont f = font();
    if (f.pointSizeF() > 0)
        return f.pointSizeF();
    // A font sized in pixels is converted to points, 72 to the inch: 12 pixels at 96 dpi are 9
    // points.
    return f.pixelSize() * 72.0 / dpi_;
}

void FlexGrid::moveTwips(int left, int top, int width, int height) {
    setGeometryTwips(this, left, top, width, height);
}

void FlexGrid::fillBelowBar(const QWidget* window) {
    const int width = pixelsToTwips(window->width());
    const int height = pixelsToTwips(window->height());
    // In a window lower than this, `height - 300` would be negative, so the grid takes the whole
    // window instead.
    if (height >= 300)
        moveTwips(0, 360, width, height - 300);
    else
        moveTwips(0, 0, width, height);
}

int FlexGrid::leftTwips() const { return pixelsToTwips(x()); }
int FlexGrid::topTwips() const { return pixelsToTwips(y()); }
int FlexGrid::widthTwips() const { return pixelsToTwips(width()); }
int FlexGrid::heightTwips() const { return pixelsToTwips(height()); }

int FlexGrid::fullWidth() const {
    // The widget width that shows all columns at once. Room for the vertical bar is counted
    // whether or not the bar is shown now.
    return totalWidthPx() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

QSize FlexGrid::sizeHint() const { return QSize(480, 240); }

// ----------------------------------------------------------------------------- shape

void FlexGrid::setFormatString(const QString& format) {
    const QStringList titles = format.split(QLatin1Char('\t'));
    // Gathers the changes of shape, texts and widths into a single layout.
    beginUpdate();
    // The number of titles sets the number of columns, and an empty format still leaves one, since
    // splitting an empty string gives one empty title.
    setCols(titles.size());
    if (rows() == 0)
        setRows(1);
    const QFontMetrics fm(font());
    for (int c = 0; c < titles.size(); ++c) {
        model_->setText(0, c, titles[c]);
        // An empty title keeps the column's width; any other replaces it, even where the column
        // was wider or hidden.
        if (!titles[c].isEmpty())
            setColWidth(c, pixelsToTwipsAt(
                               fm.horizontalAdvance(titles[c]) + 2 * kTextMargin + 2, dpi_));
    }
    endUpdate();
}

int FlexGrid::rows() const { return model_->rows(); }
int FlexGrid::cols() const { return model_->cols(); }

void FlexGrid::setRows(int rows) {
    if (rows < 0) {
        qWarning("FlexGrid::setRows: invalid row count %d", rows);
        return;
    }
    // Losing the current row counts as a move. With row 8 current, setRows(5) sends leaveCell()
    // while row 8 can still be read, then the shape change puts the current cell on row 4 and
    // enterCell() follows. The column count is read inside the lambda, after any handler has run.
    changeShape(hasCurrentCell() && row_ >= rows,
                [&] { model_->resize(rows, model_->cols()); });
}

void FlexGrid::setCols(int cols) {
    if (cols < 0) {
        qWarning("FlexGrid::setCols: invalid column count %d", cols);
        return;
    }
    changeShape(hasCurrentCell() && col_ >= cols,
                [&] { model_->resize(model_->rows(), cols); });
}

void FlexGrid::setFixedRows(int n) {
    n = std::clamp(n, 0, rows());
    if (n == fixedRows_)
        return;
    // The current cell has to move when its row becomes fixed, unless no scrollable row is left;
    // then it stays.
    changeShape(row_ >= 0 && row_ < n && n < rows(), [&] {
        fixedRows_ = std::clamp(n, 0, rows());  // a leaveCell() handler may have changed rows()
        if (row_ >= 0 && row_ < fixedRows_ && fixedRows_ < rows()) {
            // Takes the first visible scrollable row. If all of them are hidden, the first one is
            // used regardless, so that the current cell does not stay among the fixed rows.
            const int shown = nextVisibleRow(fixedRows_, 1);
            row_ = shown >= 0 ? shown : fixedRows_;
        }
    });
    requestLayout();
}

void FlexGrid::setFixedCols(int n) {
    n = std::clamp(n, 0, cols());
    if (n == fixedCols_)
        return;
    changeShape(col_ >= 0 && col_ < n && n < cols(), [&] {
        // Clamped again for the same reason as the rows: a leaveCell() handler may have changed
        // the columns.
        fixedCols_ = std::clamp(n, 0, cols());
        if (col_ >= 0 && col_ < fixedCols_ && fixedCols_ < cols()) {
            const int shown = nextVisibleCol(fixedCols_, 1);
            col_ = shown >= 0 ? shown : fixedCols_;
        }
    });
    colPosDirty_ = true;
    requestLayout();
}

void FlexGrid::addItem(const QString& item, int index) {
    // A negative index, or one past the end, appends.
    const int at = (index < 0 || index > rows()) ? rows() : index;
    // The current cell keeps its coordinates, not its content: after an insertion at row 2, row 5
    // shows what row 4 showed. An insertion at or above it therefore counts as a move, and an
    // appended row does not.
    changeShape(hasCurrentCell() && at <= row_, [&] {
        // A handler may have removed rows meanwhile, so the place is held within the grid once
        // more.
        model_->insertRow(std::min(at, rows()), item.split(QLatin1Char('\t')));
    });
}

void FlexGrid::removeItem(int row) {
    if (row < fixedRows_ || row >= rows()) {
        qWarning("FlexGrid::removeItem: row %d is fixed or missing", row);
        return;
    }
    // Rows below the removed one move up, so a current cell there stands on other content
    // afterwards. When the last row goes, the current cell steps to the new last.
    changeShape(hasCurrentCell() && row <= row_, [&] {
        // Tested again because a leaveCell() handler may already have taken rows away.
        if (row >= fixedRows_ && row < rows())
            model_->removeRow(row);
    });
}

void FlexGrid::clear() { model_->clearCells(); }

// ----------------------------------------------------------------------------- current cell

// The one road of every move: leaveCell() while the old cell is current, then the move.
// A move from code changes only what it names, so a leaveCell() handler that moves the
// other coordinate keeps its move.
void FlexGrid::emitLeaveCell() {
    if (!hasCurrentCell())
        return;
    // A counter and not a flag, because a handler that moves the current cell sends a nested
    // leaveCell(). While it is above zero, changeShape() sends no further leaveCell() for shape
    // changes made by the handler.
    ++leaving_;
    emit leaveCell();
    --leaving_;
}

// A shape change that touches the current cell is a move: leave first, enter after.
void FlexGrid::changeShape(bool touchesCurrent, const std::function<void()>& change) {
    if (touchesCurrent && leaving_ == 0)
        emitLeaveCell();
    // Read after leaveCell(), whose handler may have moved the current cell.
    const int previousRow = row_;
    const int previousCol = col_;
    change();
    // enterCell() is sent when the change touched the current cell, even if its coordinates came
    // out the same, and also when they changed without that. Giving rows to an empty grid is such
    // a case: -1 becomes a real row, and enterCell() comes with no leaveCell() before it.
    if (!hasCurrentCell() || (!touchesCurrent && row_ == previousRow && col_ == previousCol))
        return;
    emit enterCell();
    emit currentCellChanged(row_, col_, previousRow, previousCol);
    requestRepaint();
}

void FlexGrid::moveCurrent(int row, int col, bool fromUser) {
    // A click or key on the cell that is already current sends nothing, while code that sets the
    // same cell again gets both signals.
    if (fromUser && row == row_ && col == col_)
        return;
    emitLeaveCell();
    // A negative coordinate means "keep", and is filled in after the handler has run, so that it
    // picks up the handler's own move.
    const int newRow = row < 0 ? row_ : row;
    const int newCol = col < 0 ? col_ : col;
    if (!model_->contains(newRow, newCol))
        return;  // the handler changed the grid under the move
    const int previousRow = row_;
    const int previousCol = col_;
    row_ = newRow;
    col_ = newCol;
    emit enterCell();
    emit currentCellChanged(row_, col_, previousRow, previousCol);
    // The user's move scrolls at once. A move from code leaves the scroll to the next layout, so a
    // loop over many rows scrolls once, to the last; a grid not visible does not scroll for it.
    if (fromUser) {
        showCell(row_, col_);
    } else if (isVisible()) {
        scrollPending_ = true;
        requestLayout();
    }
    requestRepaint();
}

void FlexGrid::setRow(int row) {
    if (row < 0 || row >= rows() || !hasCurrentCell()) {
        qWarning("FlexGrid::setRow: invalid row %d", row);
        return;
    }
    moveCurrent(row, -1, false);
}

void FlexGrid::setCol(int col) {
    if (col < 0 || col >= cols() || !hasCurrentCell()) {
        qWarning("FlexGrid::setCol: invalid column %d", col);
        return;
    }
    moveCurrent(-1, col, false);
}

void FlexGrid::setRowCol(int row, int col) {
    if (!model_->contains(row, col)) {
        qWarning("FlexGrid::setRowCol: invalid cell %d, %d", row, col);
        return;
    }
    moveCurrent(row, col, false);
}

QString FlexGrid::text() const { return hasCurrentCell() ? model_->text(row_, col_) : QString(); }

void FlexGrid::setText(const QString& text) {
    if (hasCurrentCell())
        model_->setText(row_, col_, text);
}

QString FlexGrid::textMatrix(int row, int col) const {
    return model_->contains(row, col) ? model_->text(row, col) : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    model_->setText(row, col, text);
}

void FlexGrid::setRowTexts(int row, const QStringList& texts, int firstCol) {
    model_->setRowTexts(row, texts, firstCol);
}

QStringList FlexGrid::rowTexts(int row) const {
    QStringList out;
    if (row < 0 || row >= rows())
        return out;
    out.reserve(cols());
    for (int c = 0; c < cols(); ++c)
        out << model_->text(row, c);
    return out;
}

// ----------------------------------------------------------------------------- sizes

int FlexGrid::colWidth(int col) const {
    if (col < 0 || col >= cols())
        return 0;
    const int w = colTwips_[static_cast<size_t>(col)];
    // The default is converted back to twips, so a caller gets a real width and never the stored
    // -1. 0 means a hidden or a missing column.
    return w < 0 ? pixelsToTwipsAt(defaultColPx_, dpi_) : w;
}

void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= cols()) {
        qWarning("FlexGrid::setColWidth: invalid column %d", col);
        return;
    }
    // 0 hides the column, and all negative widths are stored as the one mark for the default.
    colTwips_[static_cast<size_t>(col)] = twips < 0 ? -1 : twips;
    colPosDirty_ = true;
    requestLayout();
}

void FlexGrid::fitColumnTo(int col, const QStringList& texts) {
    if (col < 0 || col >= cols()) {
        qWarning("FlexGrid::fitColumnTo: invalid column %d", col);
        return;
    }
    if (colTwips_[static_cast<size_t>(col)] == 0)
        return;  // hidden stays hidden
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, fm.horizontalAdvance(text));
    // Nothing but empty texts gives no width to fit, and the column stays as it is.
    if (widest == 0)
        return;
    // The margins and line are added as for the default width: a text of 92 pixels needs 100,
    // which is 1500 twips at 96 dpi. The column grows when that is more than it has and never
    // shrinks.
    const int need = pixelsToTwipsAt(widest + 2 * kTextMargin + 2, dpi_);
    if (need > colWidth(col))
        setColWidth(col, need);
}

int FlexGrid::rowHeight(int row) const {
    if (row < 0 || row >= rows())
        return 0;
    const int h = model_->rowHeight(row);
    return h < 0 ? pixelsToTwipsAt(defaultRowPx_, dpi_) : h;
}

void FlexGrid::setRowHeight(int row, int twips) {
    if (row < 0 || row >= rows()) {
        qWarning("FlexGrid::setRowHeight: invalid row %d", row);
        return;
    }
    // No layout is asked for here: heights belong to the model, and its report makes
    // onModelChanged() drop the edges below the row.
    model_->setRowHeight(row, twips);
}

void FlexGrid::setAllRowHeights(int twips) { model_->setAllRowHeights(twips); }

// ----------------------------------------------------------------------------- alignment

int FlexGrid::effectiveAlignment(int row, int col) const {
    // The cell's own alignment comes first, then, in fixed rows, the column's alignment for those,
    // then the column's general one. Cells of fixed columns below the fixed rows go straight from
    // the first to the last.
    const int own = model_->alignment(row, col);
    if (own >= 0)
        return own;
    if (row < fixedRows_ && fixedAlign_[static_cast<size_t>(col)] >= 0)
        return fixedAlign_[static_cast<size_t>(col)];
    return colAlign_[static_cast<size_t>(col)];
}

int FlexGrid::cellAlignment() const {
    return hasCurrentCell() ? effectiveAlignment(row_, col_) : AlignGeneral;
}

void FlexGrid::setCellAlignment(int alignment) {
    if (hasCurrentCell())
        setCellAlignmentAt(row_, col_, alignment);
}

int FlexGrid::cellAlignmentAt(int row, int col) const {
    return model_->contains(row, col) ? effectiveAlignment(row, col) : AlignGeneral;
}

void FlexGrid::setCellAlignmentAt(int row, int col, int alignment) {
    if (!validAlignment(alignment)) {
        qWarning("FlexGrid: invalid alignment %d", alignment);
        return;
    }
    model_->setAlignment(row, col, alignment);
}

int FlexGrid::colAlignment(int col) const {
    return (col >= 0 && col < cols()) ? colAlign_[static_cast<size_t>(col)] : AlignGeneral;
}

void FlexGrid::setColAlignment(int col, int alignment) {
    if (col < 0 || col >= cols() || !validAlignment(alignment)) {
        qWarning("FlexGrid::setColAlignment: invalid column %d or alignment %d", col, alignment);
        return;
    }
    colAlign_[static_cast<size_t>(col)] = alignment;
    requestRepaint();
}

int FlexGrid::fixedAlignment(int col) const {
    if (col < 0 || col >= cols())
        return AlignGeneral;
    const int a = fixedAlign_[static_cast<size_t>(col)];
    // Falls back to the column's alignment just as painting does, so the answer matches what a
    // fixed cell without its own alignment shows.
    return a >= 0 ? a : colAlign_[static_cast<size_t>(col)];
}

void FlexGrid::setFixedAlignment(int col, int alignment) {
    if (col < 0 || col >= cols() || !validAlignment(alignment)) {
        qWarning("FlexGrid::setFixedAlignment: invalid column %d or alignment %d", col,
                 alignment);
        return;
    }
    fixedAlign_[static_cast<size_t>(col)] = alignment;
    requestRepaint();
}

// ----------------------------------------------------------------------------- colours

QColor FlexGrid::resolve(const GridColor& c) const { return c.resolve(palette()); }

static GridColor systemColor(FlexGrid::SystemColor c) {
    // Keeps the palette role instead of a colour, so that resolve() finds the current shade each
    // time it is asked and a changed palette shows at the next paint.
    return GridColor{c == FlexGrid::SystemColor::Menu ? GridColor::Menu : GridColor::Window, 0};
}

QColor FlexGrid::cellBackColor() const {
    return hasCurrentCell() ? cellBackColorAt(row_, col_) : QColor();
}

void FlexGrid::setCellBackColor(const QColor& color) {
    if (hasCurrentCell())
        setCellBackColorAt(row_, col_, color);
}

void FlexGrid::setCellBackColor(SystemColor color) {
    if (hasCurrentCell())
        setCellBackColorAt(row_, col_, color);
}

QColor FlexGrid::cellBackColorAt(int row, int col) const {
    return resolve(model_->backColor(row, col));
}

void FlexGrid::setCellBackColorAt(int row, int col, const QColor& color) {
    model_->setBackColor(row, col, GridColor::plain(color));
}

void FlexGrid::setCellBackColorAt(int row, int col, SystemColor color) {
    model_->setBackColor(row, col, systemColor(color));
}

void FlexGrid::setRowBackColor(int row, const QColor& color) {
    for (int c = 0; c < cols(); ++c)
        model_->setBackColor(row, c, GridColor::plain(color));
}

QColor FlexGrid::backColorFixed() const { return resolve(backColorFixed_); }

void FlexGrid::setBackColorFixed(const QColor& color) {
    // An invalid colour restores the default, the system's menu colour.
    backColorFixed_ = color.isValid() ? GridColor::plain(color) : systemColor(SystemColor::Menu);
    requestRepaint();
}

void FlexGrid::setBackColorFixed(SystemColor color) {
    backColorFixed_ = systemColor(color);
    requestRepaint();
}

QColor FlexGrid::backColor() const {
    // An unset colour is looked up in the palette on each call, so it follows palette changes;
    // setting an invalid colour returns to this.
    return backColor_.isValid() ? backColor_ : palette().color(QPalette::Base);
}

void FlexGrid::setBackColor(const QColor& color) {
    backColor_ = color;
    requestRepaint();
}

QColor FlexGrid::backColorBkg() const {
    return backColorBkg_.isValid() ? backColorBkg_ : palette().color(QPalette::Dark);
}

void FlexGrid::setBackColorBkg(const QColor& color) {
    backColorBkg_ = color;
    requestRepaint();
}

QColor FlexGrid::gridColor() const { return gridColor_; }

void FlexGrid::setGridColor(const QColor& color) {
    // An invalid colour brings back the grey the constructor sets.
    gridColor_ = color.isValid() ? color : QColor(0xC0, 0xC0, 0xC0);
    requestRepaint();
}

// ----------------------------------------------------------------------------- merging

void FlexGrid::setMergeCells(bool on) {
    if (mergeCells_ == on)
        return;
    // Merging affects drawing and mergedRows(); each row keeps its own text, height and place as a
    // current cell.
    mergeCells_ = on;
    requestRepaint();
}

bool FlexGrid::mergeCol(int col) const {
    return col >= 0 && col < cols() && mergeCol_[static_cast<size_t>(col)] != 0;
}

void FlexGrid::setMergeCol(int col, bool on) {
    if (col < 0 || col >= cols()) {
        qWarning("FlexGrid::setMergeCol: invalid column %d", col);
        return;
    }
    mergeCol_[static_cast<size_t>(col)] = on ? 1 : 0;
    requestRepaint();
}

void FlexGrid::setMergeKeyCol(int col) {
    // Taken without a check: mergesWith() ignores a key column outside the grid, so -1 switches
    // the key off and a column may be named before it exists.
    mergeKeyCol_ = col;
    requestRepaint();
}

bool FlexGrid::mergesWith(int row, int other, int col) const {
    // With a key column, equal texts merge only within one key. If the keys of three rows are A,
    // A, B and each has the text 10, the first two merge and the third stands alone.
    const bool keyed = mergeKeyCol_ >= 0 && mergeKeyCol_ < cols();
    return model_->text(row, col) == model_->text(other, col) &&
           (!keyed || model_->text(row, mergeKeyCol_) == model_->text(other, mergeKeyCol_));
}

std::pair<int, int> FlexGrid::mergedRows(int row, int col) const {
    if (!mergeCells_ || !mergeCol(col) || row < fixedRows_ || row >= rows())
        return {row, row};
    // Walks both ways from `row` and returns the first and last row of the run, both included.
    // Hidden rows and rows out of view take part, so the run can be longer than the piece on
    // screen, but it never reaches into the fixed rows.
    int first = row;
    while (first > fixedRows_ && mergesWith(first - 1, row, col))
        --first;
    int last = row;
    while (last + 1 < rows() && mergesWith(last + 1, row, col))
        ++last;
    return {first, last};
}

// ----------------------------------------------------------------------------- drawing

void FlexGrid::collectRows(int first, int last, int offset, int limit,
                           std::vector<Span>& out) const {
    for (int r = std::max(first, 0); r < last; ++r) {
        // `offset` is the scroll value, 0 for fixed rows, and `limit` the viewport's height: edges
        // only grow, so the first row beginning past it ends the search.
        const int y = rowPos(r) - offset;
        if (y >= limit)
            break;
        const int h = rowPx(r);
        // Hidden rows get no span, so neighbouring spans may have row numbers that are not
        // consecutive; paintBand() relies on the numbers to look at those between.
        if (h > 0)
            out.push_back({r, y, h});
    }
}

void FlexGrid::collectCols(int first, int last, int offset, int limit,
                           std::vector<Span>& out) const {
    for (int c = std::max(first, 0); c < last; ++c) {
        const int x = colPos(c) - offset;
        if (x >= limit)
            break;
        const int w = colPx(c);
        if (w > 0)
            out.push_back({c, x, w});
    }
}

void FlexGrid::paintCell(QPainter& p, int row, int col, const QRect& rect, const QString& text,
                         bool fixed) const {
    const GridColor own = model_->backColor(row, col);
    // The cell's own colour wins, then the one for fixed cells or for the others.
    const QColor bg = own.isSet() ? resolve(own) : fixed ? resolve(backColorFixed_) : backColor();
    p.fillRect(rect, bg);
    const int x0 = rect.left();
    const int y0 = rect.top();
    const int x1 = rect.right();
    const int y1 = rect.bottom();
    if (fixed) {
        // Raised: light on the top and left, shadow on the bottom and right.
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(x0, y0, x1 - 1, y0);
        p.drawLine(x0, y0, x0, y1 - 1);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(x0, y1, x1, y1);
        p.drawLine(x1, y0, x1, y1);
    } else {
        p.setPen(gridColor_);
        p.drawLine(x0, y1, x1, y1);
        p.drawLine(x1, y0, x1, y1);
    }
    if (text.isEmpty())
        return;
    p.setPen(palette().color(fixed ? QPalette::ButtonText : QPalette::Text));
    // Leaves the margin on both sides and the pixel of the grid line on the right and bottom: a
    // cell 60 pixels wide has 53 for its text.
    const QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin - 1, -1);
    // Worked out from the whole text, because a number cut with a mark no longer looks like one
    // and general alignment would move it to the left.
    const int flags = textFlags(effectiveAlignment(row, col), text);
    // A number cut at its cell's edge reads as another number: it is drawn smaller instead.
    if (looksNumeric(text) && p.fontMetrics().horizontalAdvance(text) > textRect.width()) {
        const FittedText fitted = fitNumber(p.font(), text, textRect.width());
        // The smaller font must not last beyond this cell, since the painter is shared by those
        // that follow.
        p.save();
        p.setFont(fitted.font);
        p.drawText(textRect, flags, fitted.text);
        p.restore();
        return;
    }
    p.drawText(textRect, flags, text);
}

void FlexGrid::paintBand(QPainter& p, const QRect& clip, const std::vector<Span>& rowSpans,
                         const std::vector<Span>& colSpans, bool fixedRowBand) const {
    if (clip.isEmpty() || rowSpans.empty() || colSpans.empty())
        return;
    // Cells that are partly scrolled out reach beyond their band; the clip keeps them from drawing
    // over the fixed rows and columns.
    p.setClipRect(clip);
    for (const Span& cs : colSpans) {
        const int c = cs.index;
        const bool fixed = fixedRowBand || c < fixedCols_;
        // Fixed rows are never merged, while fixed columns can be below them.
        const bool merge = mergeCells_ && !fixedRowBand && mergeCol_[static_cast<size_t>(c)];
        if (!merge) {
            for (const Span& rs : rowSpans)
                paintCell(p, rs.index, c, QRect(cs.pos, rs.pos, cs.size, rs.size),
                          model_->text(rs.index, c), fixed);
            continue;
        }
        // Runs of equal texts in neighbouring rows draw as one cell over their visible part.
        for (size_t i = 0; i < rowSpans.size();) {
            const QString& text = model_->text(rowSpans[i].index, c);
            size_t j = i;
            while (j + 1 < rowSpans.size()) {
                // Checks the hidden rows between two spans too: with rows 4 and 6 alike and a
                // hidden row 5 that differs, the run ends at 4.
                bool same = true;
                for (int r = rowSpans[j].index + 1; r <= rowSpans[j + 1].index && same; ++r)
                    same = mergesWith(r, rowSpans[i].index, c);
                if (!same)
                    break;
                ++j;
            }
            const int top = rowSpans[i].pos;
            const int bottom = rowSpans[j].pos + rowSpans[j].size;
            // The first visible row of the run lends the whole block its colour and alignment.
            paintCell(p, rowSpans[i].index, c, QRect(cs.pos, top, cs.size, bottom - top), text,
                      fixed);
            i = j + 1;
        }
    }
}

void FlexGrid::paintEvent(QPaintEvent*) {
    // Cleared before drawing, so that a request made from here on asks for a new paint.
    repaintPending_ = false;
    QPainter p(viewport());
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    p.fillRect(0, 0, vw, vh, backColorBkg());
    if (rows() == 0 || cols() == 0)
        return;
    p.setFont(font());

    const int hOff = horizontalScrollBar()->value();
    const int vOff = verticalScrollBar()->value();
    // Fixed cells larger than the viewport are cut to it, which keeps the bands below from getting
    // negative sizes.
    const int fw = std::min(fixedWidthPx(), vw);
    const int fh = std::min(fixedHeightPx(), vh);

    std::vector<Span> fixedRowSpans, rowSpans, fixedColSpans, colSpans;
    collectRows(0, fixedRows_, 0, vh, fixedRowSpans);
    collectCols(0, fixedCols_, 0, vw, fixedColSpans);
    int firstRow = findRow(fh + vOff, fixedRows_, rows());
    if (firstRow >= 0)
        collectRows(firstRow, rows(), vOff, vh, rowSpans);
    // When the fixed columns fill the viewport, this looks at its last pixel, finds a fixed column
    // or none, and the test below leaves the scrollable columns out.
    const int firstCol = colAtViewport(std::min(fw, vw - 1));
    if (firstCol >= fixedCols_)
        collectCols(firstCol, cols(), hOff, vw, colSpans);

    // The four bands do not overlap, so their order is free: scrollable cells, fixed rows, fixed
    // columns, and the corner where both are fixed.
    paintBand(p, QRect(fw, fh, vw - fw, vh - fh), rowSpans, colSpans, false);
    paintBand(p, QRect(fw, 0, vw - fw, fh), fixedRowSpans, colSpans, true);
    paintBand(p, QRect(0, fh, fw, vh - fh), rowSpans, fixedColSpans, false);
    paintBand(p, QRect(0, 0, fw, fh), fixedRowSpans, fixedColSpans, true);

    if (!hasCurrentCell())
        return;
    const QRect cell = viewportCellRect(row_, col_);
    if (cell.width() < 3 || cell.height() < 3)
        return;
    const bool fixedRow = row_ < fixedRows_;
    const bool fixedCol = col_ < fixedCols_;
    // The frame is clipped to the current cell's own band, or that of a scrolled cell would be
    // drawn across the fixed ones.
    p.setClipRect(QRect(fixedCol ? 0 : fw, fixedRow ? 0 : fh, fixedCol ? fw : vw - fw,
                        fixedRow ? fh : vh - fh));
    // A one-pixel pen draws one pixel more than the rectangle's width, so in a cell 60 wide the
    // frame covers pixels 0 to 58 and leaves the grid line at 59 free.
    const QRect inner(cell.x(), cell.y(), cell.width() - 2, cell.height() - 2);
    p.setBrush(Qt::NoBrush);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.drawRect(inner);
        p.drawRect(inner.adjusted(1, 1, -1, -1));
    } else {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(inner);
    }
}

// ----------------------------------------------------------------------------- events

void FlexGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Runs without waiting for the timer, as ranges and page steps depend on the size. During
    // doLayout() the call merely leaves the flag for one more pass.
    layoutPending_ = true;
    doLayout();
}

// The viewport is drawn again as a whole, because the fixed rows and columns must stay in place
// while the other cells move.
void FlexGrid::scrollContentsBy(int, int) { requestRepaint(); }

void FlexGrid::timerEvent(QTimerEvent* event) {
    if (event->timerId() == layoutTimer_.timerId()) {
        // The timer repeats until stopped. If an update is open when it fires, the layout stays
        // pending and endUpdate() starts it again.
        layoutTimer_.stop();
        if (updateDepth_ == 0)
            doLayout();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void FlexGrid::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // The resolution or font may have changed while the grid was hidden, so the scale is renewed
    // before the pending layout uses it.
    updateScale();
    if (layoutPending_)
        doLayout();
}

void FlexGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScale();
    else if (event->type() == QEvent::PaletteChange)
        requestRepaint();
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Stored before any signal goes out, so that handlers can ask where the mouse is; -1 means
    // beside the cells.
    mouseRow_ = rowAtViewport(pos.y());
    mouseCol_ = colAtViewport(pos.x());
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressFromDoubleClick_ = false;
        // Fixed cells and the empty area, where the index is -1, do not move the current cell,
        // though mouseDown() is still sent. On other cells the move and its signals come before
        // mouseDown().
        if (mouseRow_ >= fixedRows_ && mouseCol_ >= fixedCols_)
            moveCurrent(mouseRow_, mouseCol_, true);
    }
    emit mouseDown(buttonCode(event->button()));
    event->accept();
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    mouseRow_ = rowAtViewport(pos.y());
    mouseCol_ = colAtViewport(pos.x());
    // A click needs the left button pressed on the grid and released inside the viewport. A double
    // click thus gives mouseDown, mouseUp, clicked, doubleClicked, mouseUp, without a second
    // clicked.
    const bool click = event->button() == Qt::LeftButton && pressed_ && !pressFromDoubleClick_ &&
                       viewport()->rect().contains(pos);
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    emit mouseUp(buttonCode(event->button()));
    if (click)
        emit clicked();
    event->accept();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports the second of two quick presses as a double click for any button; for the others
    // it is handled as a plain press, so none is lost.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    mouseRow_ = rowAtViewport(pos.y());
    mouseCol_ = colAtViewport(pos.x());
    pressed_ = true;
    pressFromDoubleClick_ = true;
    if (mouseRow_ >= fixedRows_ && mouseCol_ >= fixedCols_)
        moveCurrent(mouseRow_, mouseCol_, true);
    emit doubleClicked();
    event->accept();
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    // Sent before the key has any effect, so a handler sees the old current cell. It may also
    // change the grid, which is why the current cell is tested only afterwards.
    emit keyDown(event->key(), event->modifiers());
    if (!hasCurrentCell()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // -1 means that the key does not change this coordinate or found no cell that way.
    int r = -1;
    int c = -1;
    const int firstRow = nextVisibleRow(fixedRows_, 1);
    const int lastRow = nextVisibleRow(rows() - 1, -1);
    const int firstCol = nextVisibleCol(fixedCols_, 1);
    const int lastCol = nextVisibleCol(cols() - 1, -1);
    // A current cell among the fixed rows is treated as standing on the last of them: with two
    // fixed rows and row 0 current, Down starts looking at row 2.
    const int curRow = std::max(row_, fixedRows_ - 1);
    const int curCol = std::max(col_, fixedCols_ - 1);
    switch (event->key()) {
    case Qt::Key_Up: r = nextVisibleRow(curRow - 1, -1); break;
    case Qt::Key_Down: r = nextVisibleRow(curRow + 1, 1); break;
    case Qt::Key_Left: c = nextVisibleCol(curCol - 1, -1); break;
    case Qt::Key_Right: c = nextVisibleCol(curCol + 1, 1); break;
    case Qt::Key_Home:
        c = firstCol;
        if (ctrl)
            r = firstRow;
        break;
    case Qt::Key_End:
        c = lastCol;
        if (ctrl)
            r = lastRow;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        ensureLayout();
        // A page is the height below the fixed rows. From a row whose top edge is at 140, with a
        // page of 90, Page Up goes to the row that holds 50 and Page Down to the one that holds
        // 230, or to the first or last visible row if there is none.
        const int page = std::max(1, viewport()->height() - fixedHeightPx());
        const int from = row_ >= fixedRows_ ? rowPos(row_) : rowPos(fixedRows_);
        if (event->key() == Qt::Key_PageUp) {
            const int target = findRow(std::max(rowPos(fixedRows_), from - page), fixedRows_,
                                       rows());
            r = target < 0 ? firstRow : nextVisibleRow(target, 1);
        } else {
            const int target = findRow(from + page, fixedRows_, rows());
            r = target < 0 ? lastRow : nextVisibleRow(target, -1);
        }
        break;
    }
    default: {
        const QString text = event->text();
        // Delete and Tab carry text on some platforms but are keys, not characters.
        const bool character = !text.isEmpty() && text.at(0).unicode() != 0x7f &&
                               event->key() != Qt::Key_Delete && event->key() != Qt::Key_Tab &&
                               event->key() != Qt::Key_Backtab;
        if (character) {
            // Carries the whole text and the code of its first UTF-16 unit. Return arrives here as
            // well, as the character 13.
            emit keyPressed(text, text.at(0).unicode());
            if (event->key() == Qt::Key_Escape)
                event->ignore();  // a dialog around the grid still closes on Esc
            else
                event->accept();
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    }
    // Fills in the coordinate the key left alone. One that lies among the fixed cells is replaced
    // by the first visible scrollable one, so a key never leaves the current cell on a fixed row
    // or column.
    const int toRow = r >= 0 ? r : (row_ >= fixedRows_ ? row_ : firstRow);
    const int toCol = c >= 0 ? c : (col_ >= fixedCols_ ? col_ : firstCol);
    if (toRow >= 0 && toCol >= 0)
        moveCurrent(toRow, toCol, true);
    // Accepted even when there was nowhere to go, so an arrow key at the edge of the grid is not
    // passed on to the parent.
    event->accept();
}

void FlexGrid::inputMethodEvent(QInputMethodEvent* event) {
    // Only finished text counts: while it is still being composed the commit string is empty and
    // nothing is sent. Several characters committed together arrive as one keyPressed() with the
    // code of the first.
    const QString text = event->commitString();
    if (!text.isEmpty())
        emit keyPressed(text, text.at(0).unicode());
    event->accept();
}

QVariant FlexGrid::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled: return true;
    // Lets the input method place its candidate window beside the current cell.
    case Qt::ImCursorRectangle: return cellRect();
    case Qt::ImFont: return font();
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// A popup menu or another application taking the focus for a while does not take it from
// the grid within its window: no gotFocus()/lostFocus() for those.
static bool focusMovedInWindow(const QFocusEvent* event) {
    return event->reason() != Qt::PopupFocusReason &&
           event->reason() != Qt::ActiveWindowFocusReason;
}

void FlexGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Asked for whatever the reason of the focus change, because the frame of the current cell is
    // drawn according to hasFocus().
    requestRepaint();
    if (focusMovedInWindow(event))
        emit gotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    requestRepaint();
    if (focusMovedInWindow(event))
        emit lostFocus();
}

}  // namespace forms
