#pragma once
// The text cells of a FlexGrid, row by row, with per-cell alignment and back colour kept in
// byte arrays that exist only once a cell of the row uses them. Rows sit in a deque so that
// adding or removing a row moves only the rows on its shorter side: emptying a large grid one
// row at a time from either end stays linear.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace forms {

// A back colour: none, a plain colour, or a system colour taken from the palette when drawn.
struct GridColor {
    enum Kind : quint8 { None, Plain, Menu, Window };
    Kind kind = None;
    QRgb rgb = 0;

    static GridColor plain(const QColor& c) {
        return c.isValid() ? GridColor{Plain, c.rgba()} : GridColor{};
    }
    bool isSet() const { return kind != None; }
    QColor resolve(const QPalette& palette) const;
    friend bool operator==(const GridColor&, const GridColor&) = default;
};

class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FlexGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool contains(int row, int col) const {
        return row >= 0 && col >= 0 && row < rows_ && col < cols_;
    }

    // Changes the size; texts and attributes keep their row and column.
    void resize(int rows, int cols);
    // Inserts one row at `at` (rows() appends) holding the given texts from column 0.
    void insertRow(int at, const QStringList& texts = QStringList());
    void removeRow(int row);
    // Empties every cell and drops every per-cell alignment and colour; the size stays.
    void clearCells();

    const QString& text(int row, int col) const {
        return rowData_[static_cast<size_t>(row)].texts[static_cast<size_t>(col)];
    }
    void setText(int row, int col, const QString& text);
    // Writes texts[i] into column firstCol + i; texts beyond the last column are dropped.
    void setRowTexts(int row, const QStringList& texts, int firstCol = 0);

    // Per-cell alignment code (0..9), or -1 when the cell has none of its own.
    int alignment(int row, int col) const;
    void setAlignment(int row, int col, int alignment);

    GridColor backColor(int row, int col) const;
    void setBackColor(int row, int col, const GridColor& color);

    // Row height in twips, -1 for the grid's default.
    int rowHeight(int row) const { return rowData_[static_cast<size_t>(row)].height; }
    void setRowHeight(int row, int twips);
    void setAllRowHeights(int twips);

    // What a change touched: cell contents only, the heights of the rows from `row` on, or
    // the rows and columns themselves (rows from `row` on moved, or everything when row is 0).
    enum class Change { Cells, RowHeights, Structure };
    // Called after every change.
    void setChangeCallback(std::function<void(Change change, int row)> callback) {
        changed_ = std::move(callback);
    }

private:
    struct RowData {
        std::vector<QString> texts;    // one per column
        std::vector<quint8> align;     // empty, or one per column: 0 none, else alignment + 1
        std::vector<quint16> colors;   // empty, or one per column: 0 none, else palette index + 1
        int height = -1;
    };
    RowData& at(int row) { return rowData_[static_cast<size_t>(row)]; }
    const RowData& at(int row) const { return rowData_[static_cast<size_t>(row)]; }
    RowData newRow() const;
    void notify(Change change, int row = 0) {
        if (changed_)
            changed_(change, row);
    }
    void emitCellChanged(int row, int col);

    int rows_ = 0;
    int cols_ = 0;
    std::deque<RowData> rowData_;
    std::vector<GridColor> palette_;
    std::function<void(Change, int)> changed_;
};

}  // namespace forms
