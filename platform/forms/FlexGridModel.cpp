#include "platform/forms/FlexGridModel.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QPalette>
#include <algorithm>

namespace forms {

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
        if (a > 8)
            return QVariant();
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

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

template <typename T>
void FlexGridModel::reshape(std::vector<T>& v, int rows, int cols) const {
    if (v.empty())
        return;
    if (cols == cols_) {
        v.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
        return;
    }
    std::vector<T> out(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    const int keepRows = std::min(rows, rows_);
    const int keepCols = std::min(cols, cols_);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            out[static_cast<size_t>(r) * cols + c] = std::move(v[index(r, c)]);
    v.swap(out);
}

void FlexGridModel::resize(int rows, int cols) {
    rows = std::max(0, rows);
    cols = std::max(0, cols);
    if (rows == rows_ && cols == cols_)
        return;
    const int firstMoved = cols != cols_ ? 0 : std::min(rows, rows_);
    if (cols != cols_) {
        beginResetModel();
        reshape(cells_, rows, cols);
        if (cells_.empty())
            cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
        reshape(align_, rows, cols);
        reshape(colors_, rows, cols);
        rowHeights_.resize(static_cast<size_t>(rows), -1);
        rows_ = rows;
        cols_ = cols;
        endResetModel();
    } else if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        cells_.resize(n);
        if (!align_.empty())
            align_.resize(n);
        if (!colors_.empty())
            colors_.resize(n);
        rowHeights_.resize(static_cast<size_t>(rows), -1);
        rows_ = rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        cells_.resize(n);
        if (!align_.empty())
            align_.resize(n);
        if (!colors_.empty())
            colors_.resize(n);
        rowHeights_.resize(static_cast<size_t>(rows));
        rows_ = rows;
        endRemoveRows();
    }
    notify(Change::Structure, firstMoved);
}

void FlexGridModel::insertRow(int at, const QStringList& texts) {
    at = std::clamp(at, 0, rows_);
    beginInsertRows(QModelIndex(), at, at);
    const size_t pos = index(at, 0);
    const size_t cols = static_cast<size_t>(cols_);
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(pos), cols, QString());
    if (!align_.empty())
        align_.insert(align_.begin() + static_cast<std::ptrdiff_t>(pos), cols, quint8(0));
    if (!colors_.empty())
        colors_.insert(colors_.begin() + static_cast<std::ptrdiff_t>(pos), cols, quint16(0));
    rowHeights_.insert(rowHeights_.begin() + at, -1);
    ++rows_;
    const int n = std::min<int>(cols_, texts.size());
    for (int c = 0; c < n; ++c)
        cells_[pos + c] = texts[c];
    endInsertRows();
    notify(Change::Structure, at);
}

void FlexGridModel::removeRow(int row) {
    if (row < 0 || row >= rows_)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    const auto first = static_cast<std::ptrdiff_t>(index(row, 0));
    const auto last = first + cols_;
    cells_.erase(cells_.begin() + first, cells_.begin() + last);
    if (!align_.empty())
        align_.erase(align_.begin() + first, align_.begin() + last);
    if (!colors_.empty())
        colors_.erase(colors_.begin() + first, colors_.begin() + last);
    rowHeights_.erase(rowHeights_.begin() + row);
    --rows_;
    endRemoveRows();
    notify(Change::Structure, row);
}

void FlexGridModel::clearCells() {
    beginResetModel();
    for (QString& s : cells_)
        s = QString();
    std::vector<quint8>().swap(align_);
    std::vector<quint16>().swap(colors_);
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
    cells_[index(row, col)] = text;
    emitCellChanged(row, col);
    notify(Change::Cells);
}

void FlexGridModel::setRowTexts(int row, const QStringList& texts, int firstCol) {
    if (row < 0 || row >= rows_ || firstCol < 0 || firstCol >= cols_)
        return;
    const int n = std::min<int>(cols_ - firstCol, texts.size());
    for (int i = 0; i < n; ++i)
        cells_[index(row, firstCol + i)] = texts[i];
    if (n > 0) {
        static const QMetaMethod signal =
            QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged);
        if (isSignalConnected(signal))
            emit dataChanged(createIndex(row, firstCol), createIndex(row, firstCol + n - 1));
        notify(Change::Cells);
    }
}

int FlexGridModel::alignment(int row, int col) const {
    if (align_.empty() || !contains(row, col))
        return -1;
    return static_cast<int>(align_[index(row, col)]) - 1;
}

void FlexGridModel::setAlignment(int row, int col, int alignment) {
    if (!contains(row, col))
        return;
    const quint8 code = (alignment >= 0 && alignment <= 9) ? quint8(alignment + 1) : quint8(0);
    if (align_.empty()) {
        if (code == 0)
            return;
        align_.assign(cells_.size(), quint8(0));
    }
    align_[index(row, col)] = code;
    emitCellChanged(row, col);
    notify(Change::Cells);
}

GridColor FlexGridModel::backColor(int row, int col) const {
    if (colors_.empty() || !contains(row, col))
        return GridColor();
    const quint16 code = colors_[index(row, col)];
    return code == 0 ? GridColor() : palette_[code - 1u];
}

void FlexGridModel::setBackColor(int row, int col, const GridColor& color) {
    if (!contains(row, col))
        return;
    quint16 code = 0;
    if (color.isSet()) {
        const auto found = std::find(palette_.begin(), palette_.end(), color);
        if (found != palette_.end()) {
            code = static_cast<quint16>(found - palette_.begin() + 1);
        } else if (palette_.size() < 0xFFFF) {
            palette_.push_back(color);
            code = static_cast<quint16>(palette_.size());
        } else {
            qWarning("FlexGrid: too many distinct cell colours; colour ignored");
            return;
        }
    }
    if (colors_.empty()) {
        if (code == 0)
            return;
        colors_.assign(cells_.size(), quint16(0));
    }
    colors_[index(row, col)] = code;
    emitCellChanged(row, col);
    notify(Change::Cells);
}

void FlexGridModel::setRowHeight(int row, int twips) {
    if (row < 0 || row >= rows_)
        return;
    rowHeights_[static_cast<size_t>(row)] = twips < 0 ? -1 : twips;
    notify(Change::RowHeights, row);
}

void FlexGridModel::setAllRowHeights(int twips) {
    std::fill(rowHeights_.begin(), rowHeights_.end(), twips < 0 ? -1 : twips);
    notify(Change::RowHeights, 0);
}

}  // namespace forms
