/*
 * Keeps a grid's texts and cell attributes behind Qt's table model interface and takes changes
 * through its own setters. Alignments and colours are stored per cell as codes where 0 means none;
 * a colour code is a one-based index into palette_, which all rows share. The cell setters ignore
 * positions outside the grid, write the row data, tell Qt's views and last call the change
 * callback, so the callback sees the finished state. Changes of size happen between Qt's begin and
 * end calls, and rows_, cols_ and rowData_ must agree again before the end call.
 */
#include "platform/forms/FlexGridModel.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QPalette>
#include <algorithm>

namespace forms {

// The system kinds look up the given palette on each call, so they follow a palette change; None
// gives an invalid QColor.
QColor GridColor::resolve(const QPalette& palette) const {
    switch (kind) {
    case None: return QColor();
    case Plain: return QColor::fromRgba(rgb);
    case Menu: return palette.color(QPalette::Button);
    case Window: return palette.color(QPalette::Base);
    }
    return QColor();
}

FlexGridModel::FlexGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int FlexGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
    // text() indexes without checking, so the range has to be tested here.
    if (!index.isValid() || !contains(index.row(), index.column()))
        return QVariant();
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(r, c);
    case Qt::TextAlignmentRole: {
        const int a = alignment(r, c);
        if (a < 0)
            return QVariant();
        static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                       Qt::AlignRight};
        static constexpr Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter,
                                                     Qt::AlignBottom};
        // setAlignment() accepts 9 as well, but the two tables cover only 0 to 8, so the role
        // stays unset for it.
        if (a > 8)
            return QVariant();
        // Codes run down the columns of a 3 by 3 layout: 5 gives 5 / 3 = 1, horizontally centred,
        // and 5 % 3 = 2, bottom.
        return QVariant::fromValue(horizontal[a / 3] | vertical[a % 3]);
    }
    case Qt::BackgroundRole: {
        const GridColor color = backColor(r, c);
        return color.isSet() ? QVariant(color.resolve(QGuiApplication::palette())) : QVariant();
    }
    default:
        return QVariant();
    }
}

bool FlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !contains(index.row(), index.column()) || role != Qt::EditRole)
        return false;
    setText(index.row(), index.column(), value.toString());
    return true;
}

// Cells are not flagged editable, so Qt's views open no editor on them; setData() still accepts
// direct calls.
Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

FlexGridModel::RowData FlexGridModel::newRow() const {
    RowData row;
    row.texts.resize(static_cast<size_t>(cols_));
    return row;
}

// Negative sizes count as 0. A new column count is announced as a model reset, because it touches
// each row; a change of rows alone is announced as rows added or removed at the end, so views can
// keep their state for the others.
void FlexGridModel::resize(int rows, int cols) {
    rows = std::max(0, rows);
    cols = std::max(0, cols);
    if (rows == rows_ && cols == cols_)
        return;
    if (cols != cols_) {
        beginResetModel();
        // Cutting surplus rows first saves resizing rows that are about to go.
        rowData_.resize(static_cast<size_t>(std::min(rows, rows_)));
        const auto n = static_cast<size_t>(cols);
        for (RowData& row : rowData_) {
            row.texts.resize(n);
            // An array in use must match the column count; an empty one stays empty and costs
            // nothing.
            if (!row.align.empty())
                row.align.resize(n, 0);
            if (!row.colors.empty())
                row.colors.resize(n, 0);
        }
        // newRow() sizes its texts by cols_, so this has to be set before rows are added.
        cols_ = cols;
        rowData_.resize(static_cast<size_t>(rows), newRow());
        rows_ = rows;
        endResetModel();
        notify(Change::Structure, 0);
        return;
    }
    // The first row that appears or disappears: going from 5 rows to 3 removes rows 3 and 4 and
    // reports 3, and going from 3 to 5 adds them and reports 3 too.
    const int firstMoved = std::min(rows, rows_);
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rowData_.resize(static_cast<size_t>(rows), newRow());
        rows_ = rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rowData_.resize(static_cast<size_t>(rows));
        rows_ = rows;
        endRemoveRows();
    }
    notify(Change::Structure, firstMoved);
}

void FlexGridModel::insertRow(int at, const QStringList& texts) {
    // Positions out of range go to the nearer end: with 4 rows, 9 inserts at 4, which appends.
    at = std::clamp(at, 0, rows_);
    beginInsertRows(QModelIndex(), at, at);
    RowData row = newRow();
    const int n = std::min<int>(cols_, texts.size());
    for (int c = 0; c < n; ++c)
        row.texts[static_cast<size_t>(c)] = texts[c];
    rowData_.insert(rowData_.begin() + at, std::move(row));
    ++rows_;
    endInsertRows();
    notify(Change::Structure, at);
}

void FlexGridModel::removeRow(int row) {
    if (row < 0 || row >= rows_)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rowData_.erase(rowData_.begin() + row);
    --rows_;
    endRemoveRows();
    notify(Change::Structure, row);
}

void FlexGridModel::clearCells() {
    beginResetModel();
    for (RowData& row : rowData_) {
        for (QString& s : row.texts)
            s = QString();
        // Swapping with a temporary gives the memory back; clear() would keep the capacity.
        std::vector<quint8>().swap(row.align);
        std::vector<quint16>().swap(row.colors);
    }
    // Valid only now that no row holds a colour code; a code left behind would index past the end
    // of the palette.
    palette_.clear();
    endResetModel();
    notify(Change::Cells);
}

void FlexGridModel::emitCellChanged(int row, int col) {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged);
    // Filling a large grid writes millions of cells; nobody listens in the usual case.
    if (isSignalConnected(signal)) {
        const QModelIndex i = createIndex(row, col);
        emit dataChanged(i, i);
    }
}

void FlexGridModel::setText(int row, int col, const QString& text) {
    if (!contains(row, col))
        return;
    at(row).texts[static_cast<size_t>(col)] = text;
    emitCellChanged(row, col);
    notify(Change::Cells);
}

void FlexGridModel::setRowTexts(int row, const QStringList& texts, int firstCol) {
    if (row < 0 || row >= rows_ || firstCol < 0 || firstCol >= cols_)
        return;
    // With 5 columns, firstCol 2 and 4 texts, n is 3: columns 2 to 4 are written and the last text
    // is dropped.
    const int n = std::min<int>(cols_ - firstCol, texts.size());
    for (int i = 0; i < n; ++i)
        at(row).texts[static_cast<size_t>(firstCol + i)] = texts[i];
    if (n > 0) {
        static const QMetaMethod signal =
            QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged);
        if (isSignalConnected(signal))
            emit dataChanged(createIndex(row, firstCol), createIndex(row, firstCol + n - 1));
        notify(Change::Cells);
    }
}

int FlexGridModel::alignment(int row, int col) const {
    if (!contains(row, col) || at(row).align.empty())
        return -1;
    // Undoes the + 1 made when storing, so a stored 0 comes out as -1.
    return static_cast<int>(at(row).align[static_cast<size_t>(col)]) - 1;
}

void FlexGridModel::setAlignment(int row, int col, int alignment) {
    if (!contains(row, col))
        return;
    // Values outside 0 to 9 clear the cell's own alignment.
    const quint8 code = (alignment >= 0 && alignment <= 9) ? quint8(alignment + 1) : quint8(0);
    std::vector<quint8>& align = at(row).align;
    if (align.empty()) {
        // The row has no alignments, so clearing one changes nothing and needs neither an array
        // nor a signal.
        if (code == 0)
            return;
        align.assign(static_cast<size_t>(cols_), quint8(0));
    }
    align[static_cast<size_t>(col)] = code;
    emitCellChanged(row, col);
    notify(Change::Cells);
}

GridColor FlexGridModel::backColor(int row, int col) const {
    if (!contains(row, col) || at(row).colors.empty())
        return GridColor();
    const quint16 code = at(row).colors[static_cast<size_t>(col)];
    return code == 0 ? GridColor() : palette_[code - 1u];
}

// Cells of equal colour share one palette_ entry. An entry stays when its last cell changes
// colour; only clearCells() empties the palette.
void FlexGridModel::setBackColor(int row, int col, const GridColor& color) {
    if (!contains(row, col))
        return;
    quint16 code = 0;
    if (color.isSet()) {
        const auto found = std::find(palette_.begin(), palette_.end(), color);
        if (found != palette_.end()) {
            code = static_cast<quint16>(found - palette_.begin() + 1);
        } else if (palette_.size() < 0xFFFF) {
            // The size limit keeps codes within quint16: the last possible entry has index 65534
            // and code 65535, with 0 left to mean none.
            palette_.push_back(color);
            code = static_cast<quint16>(palette_.size());
        } else {
            qWarning("FlexGrid: too many distinct cell colours; colour ignored");
            return;
        }
    }
    std::vector<quint16>& colors = at(row).colors;
    if (colors.empty()) {
        if (code == 0)
            return;
        colors.assign(static_cast<size_t>(cols_), quint16(0));
    }
    colors[static_cast<size_t>(col)] = code;
    emitCellChanged(row, col);
    notify(Change::Cells);
}

// Any negative height is stored as -1. Only the callback hears of a new height; no Qt signal is
// emitted.
void FlexGridModel::setRowHeight(int row, int twips) {
    if (row < 0 || row >= rows_)
        return;
    at(row).height = twips < 0 ? -1 : twips;
    notify(Change::RowHeights, row);
}

// Covers the rows that exist now; rows added later start at -1.
void FlexGridModel::setAllRowHeights(int twips) {
    for (RowData& row : rowData_)
        row.height = twips < 0 ? -1 : twips;
    notify(Change::RowHeights, 0);
}

}  // namespace forms
