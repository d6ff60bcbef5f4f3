#pragma once
// A record set's rows live here, apart from its operations, because closing a connection
// reaches into every set taken from it.
#include "platform/engine/EngineInternal.h"

#include <cstring>
#include <optional>
#include <type_traits>

namespace engine {

namespace impl {
constexpr qint64 kBof = -1;
constexpr qint64 kEof = -2;

struct Field {
    QString name;
    Kind kind = Kind::Any;
    int tableColumn = -1;  // the table column it shows, or -1 (an expression; read only)
};

enum class Pending { None, Edit, AddNew };

// One stored value of a row; text and blobs live in the record set's arena as UTF-8 bytes, so
// that reading a large result makes no allocation per value.
// Trivial, so that a new block of them costs no pass of its own: every cell is written when its
// row is stored (Cell{} is Null).
struct Cell {
    enum Type : quint8 { Null, Int, Real, Text, Blob };
    Type type;
    quint32 len;
    union {
        qint64 i;
        double d;
        quint64 off;
    };
};
static_assert(sizeof(Cell) == 16);
static_assert(std::is_trivially_default_constructible_v<Cell>);

// Cells in blocks that never move once written, so that a large result grows without copying.
class CellStore {
public:
    Cell& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
    const Cell& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
    size_t size() const { return size_; }
    void grow(size_t n) {
        size_ += n;
        while (blocks_.size() << kShift < size_)
            blocks_.push_back(std::make_unique_for_overwrite<Cell[]>(kBlock));
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

private:
    static constexpr size_t kShift = 12;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    std::vector<std::unique_ptr<Cell[]>> blocks_;
    size_t size_ = 0;
};

// Bytes of text and blob cells, in pieces that never move once written.
class Arena {
public:
    quint64 add(const char* p, size_t n) {
        if (n == 0)
            return 0;
        if (n > kPiece) {
            pieces_.push_back(std::make_unique_for_overwrite<char[]>(n));
            std::memcpy(pieces_.back().get(), p, n);
            used_ = kPiece;
            return quint64(pieces_.size() - 1) << 32;
        }
        if (pieces_.empty() || used_ + n > kPiece) {
            pieces_.push_back(std::make_unique_for_overwrite<char[]>(kPiece));
            used_ = 0;
        }
        std::memcpy(pieces_.back().get() + used_, p, n);
        const quint64 off = (quint64(pieces_.size() - 1) << 32) | used_;
        used_ += n;
        return off;
    }
    // Only for a cell of non-zero length.
    const char* at(quint64 off) const { return pieces_[size_t(off >> 32)].get() + (off & 0xffffffffu); }
    void clear() {
        pieces_.clear();
        used_ = 0;
    }

private:
    static constexpr size_t kPiece = size_t(1) << 16;
    std::vector<std::unique_ptr<char[]>> pieces_;
    size_t used_ = 0;
};
}  // namespace impl

struct RecordsetImpl {
    // Rows of one field's values, for findFirst: rows in ascending order (deleted ones included).
    struct FieldIndex {
        QHash<QByteArray, std::vector<qint64>> rows;
    };

    DatabaseImpl* db = nullptr;  // null once closed
    bool closed = false;
    std::vector<Field> fields;
    QHash<QString, int> byName;   // folded name -> field
    QHash<QString, int> bySpelling;  // name as the statement spells it -> field (the usual case)
    int stride = 0;              // values per row: the fields, then the row's identity
    CellStore cells;
    Arena arena;
    std::vector<quint64> readAt;  // change sequence at which each row was last read
    std::vector<char> gone;       // deleted rows stay as holes so that bookmarks keep their rows
    qint64 live = 0;
    qint64 pos = kEof;
    bool noMatch = false;
    qint64 lastModified = -1;
    // Rows before lo and from hi on are all deleted, so that deleting loops (delete, MoveFirst)
    // do not pass over the same holes again and again. Valid while no rollback came after hintsAt.
    qint64 lo = 0;
    qint64 hi = 0;
    quint64 hintsAt = 0;
    quint64 revivalsAt = 0;  // change sequence when rows were last checked after a rollback
    std::vector<std::unique_ptr<FieldIndex>> indexes;  // per field, made by the first findFirst
    int indexCount = 0;

    std::shared_ptr<TableInfo> table;  // null: read only
    QString refetchSql;
    quint64 syncStamp = 0;  // every row held is as the table was at this change

    bool plainFields = false;  // every field shows a table column as it is (no expression)

    Pending pending = Pending::None;
    quint64 editStamp = 0;  // change sequence of the table when the pending edit began
    std::vector<std::optional<QVariant>> changes;  // per table column, as stored
    std::vector<int> changed;                      // the table columns set since edit or addNew

    ~RecordsetImpl() {
        if (db)
            std::erase(db->sets, this);
    }

    void detach() {
        db = nullptr;
        closed = true;
        table.reset();
        cells.clear();
        arena.clear();
        std::vector<quint64>().swap(readAt);
        std::vector<char>().swap(gone);
        changes.clear();
        changed.clear();
        indexes.clear();
        indexCount = 0;
    }

    qint64 rows() const { return qint64(readAt.size()); }
    int identityCount() const { return stride - int(fields.size()); }
    Cell& cell(qint64 row, int column) { return cells[size_t(row * stride + column)]; }

    // The value as SQLite keeps it: null, qlonglong, double, QString or QByteArray.
    QVariant cellValue(qint64 row, int column) const {
        const Cell& c = cells[size_t(row * stride + column)];
        switch (c.type) {
        case Cell::Int:
            return qlonglong(c.i);
        case Cell::Real:
            return c.d;
        case Cell::Text:
            return c.len ? QString::fromUtf8(arena.at(c.off), qsizetype(c.len)) : QStringLiteral("");
        case Cell::Blob:
            return c.len ? QByteArray(arena.at(c.off), qsizetype(c.len)) : QByteArray("");
        case Cell::Null:
            break;
        }
        return {};
    }

    QVariantList identity(qint64 row) const {
        QVariantList id;
        for (int k = 0; k < identityCount(); ++k)
            id << cellValue(row, int(fields.size()) + k);
        return id;
    }

    void putBytes(Cell& c, Cell::Type type, const char* p, size_t n) {
        c.type = type;
        c.len = quint32(n);
        c.off = arena.add(p, n);
    }

    void setCell(qint64 row, int column, const QVariant& v) {
        Cell& c = cell(row, column);
        c = Cell{};
        if (!v.isValid())
            return;
        switch (v.typeId()) {
        case QMetaType::LongLong:
            c.type = Cell::Int;
            c.i = v.toLongLong();
            break;
        case QMetaType::Double:
            c.type = Cell::Real;
            c.d = v.toDouble();
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            putBytes(c, Cell::Blob, b.constData(), size_t(b.size()));
            break;
        }
        default: {
            const QByteArray b = v.toString().toUtf8();
            putBytes(c, Cell::Text, b.constData(), size_t(b.size()));
            break;
        }
        }
    }

    void storeColumn(qint64 row, int column, sqlite3_stmt* st, int i) {
        Cell& c = cell(row, column);
        c = Cell{};
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            c.type = Cell::Int;
            c.i = sqlite3_column_int64(st, i);
            break;
        case SQLITE_FLOAT:
            c.type = Cell::Real;
            c.d = sqlite3_column_double(st, i);
            break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            putBytes(c, Cell::Text, p, size_t(sqlite3_column_bytes(st, i)));
            break;
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
            putBytes(c, Cell::Blob, p, size_t(sqlite3_column_bytes(st, i)));
            break;
        }
        default:
            break;
        }
    }

    // Whether a cell equals a value in stored form (findFirst on an untyped field); Null equals nothing.
    bool cellEquals(qint64 row, int column, const QVariant& target, const QByteArray& targetText) const {
        const Cell& c = cells[size_t(row * stride + column)];
        if (c.type == Cell::Text && target.typeId() == QMetaType::QString)
            return c.len == quint32(targetText.size()) &&
                   (c.len == 0 || std::memcmp(arena.at(c.off), targetText.constData(), c.len) == 0);
        if (c.type == Cell::Int && target.typeId() == QMetaType::LongLong)
            return c.i == target.toLongLong();
        return sameStorage(cellValue(row, column), target);
    }

    QByteArray cellKey(qint64 row, int column) const {
        const Cell& c = cells[size_t(row * stride + column)];
        const Kind kind = fields[size_t(column)].kind;
        if (c.type == Cell::Text && kind != Kind::Date && kind != Kind::Bool) {
            QByteArray key;
            key.reserve(qsizetype(c.len) + 1);
            key.append('t');
            if (c.len)
                key.append(arena.at(c.off), qsizetype(c.len));
            return key;
        }
        return findKey(cellValue(row, column), kind);
    }

    void file(int column, const QByteArray& key, qint64 row) {
        if (key.isEmpty())
            return;
        auto& list = indexes[size_t(column)]->rows[key];
        if (list.empty() || list.back() < row) {
            list.push_back(row);
            return;
        }
        const auto at = std::lower_bound(list.begin(), list.end(), row);
        if (at == list.end() || *at != row)
            list.insert(at, row);
    }

    void unfile(int column, const QByteArray& key, qint64 row) {
        if (key.isEmpty())
            return;
        auto& map = indexes[size_t(column)]->rows;
        const auto it = map.find(key);
        if (it == map.end())
            return;
        const auto at = std::lower_bound(it->begin(), it->end(), row);
        if (at != it->end() && *at == row)
            it->erase(at);
        if (it->empty())
            map.erase(it);
    }

    FieldIndex& index(int column) {
        if (indexes.size() != fields.size())
            indexes.resize(fields.size());
        auto& slot = indexes[size_t(column)];
        if (!slot) {
            slot = std::make_unique<FieldIndex>();
            ++indexCount;
            for (qint64 row = 0; row < rows(); ++row)
                file(column, cellKey(row, column), row);
        }
        return *slot;
    }

    int column(const QString& name, const char* source) const {
        if (const auto exact = bySpelling.constFind(name); exact != bySpelling.constEnd())
            return *exact;
        const auto it = byName.constFind(fold(name));
        if (it == byName.constEnd())
            fail(engine_error::ItemNotFound, source, QStringLiteral("集合中没有字段“%1”。").arg(name));
        return *it;
    }

    // A row whose key another record set changed since it was read is looked up under its new key.
    void followKeyChanges(qint64 row) {
        const TableState& s = *table->state;
        const quint64 since = readAt[size_t(row)];
        if (s.keyChanges.empty() || s.keyChanges.back().seq <= since || s.keyChangesFrom > since)
            return;
        const QVariantList before = identity(row);
        QVariantList id = before;
        auto it = std::upper_bound(s.keyChanges.begin(), s.keyChanges.end(), since,
                                   [](quint64 seq, const TableState::KeyChange& k) { return seq < k.seq; });
        for (; it != s.keyChanges.end(); ++it)
            if (it->from == id)
                id = it->to;
        if (id == before)
            return;
        const int base = int(fields.size());
        for (int k = 0; k < id.size(); ++k)
            setCell(row, base + k, id[k]);
    }

    void refetch(qint64 row, const char* source) {
        followKeyChanges(row);
        Lease l = db->prepare(refetchSql, source);
        const int base = int(fields.size());
        for (int k = 0; k < identityCount(); ++k)
            bindStorage(db->db, l.st(), k + 1, cellValue(row, base + k), source);
        const int rc = sqlite3_step(l.st());
        if (rc == SQLITE_ROW) {
            const bool wasGone = gone[size_t(row)];
            // A deleted row comes back only through a rollback; otherwise its key (a reused
            // rowid, an account added again) now names another record.
            if (wasGone && db->rolledBackAt <= readAt[size_t(row)])
                return;
            std::vector<std::pair<int, QByteArray>> keys;
            if (indexCount > 0)
                for (int c = 0; c < int(indexes.size()); ++c)
                    if (indexes[size_t(c)])
                        keys.emplace_back(c, cellKey(row, c));
            for (int c = 0; c < stride; ++c)
                storeColumn(row, c, l.st(), c);
            for (const auto& [c, old] : keys) {
                const QByteArray now = cellKey(row, c);
                if (now != old) {
                    unfile(c, old, row);
                    file(c, now, row);
                }
            }
            if (wasGone) {
                gone[size_t(row)] = 0;
                ++live;
                lo = std::min(lo, row);
                hi = std::max(hi, row + 1);
            }
        } else if (rc == SQLITE_DONE) {
            if (!gone[size_t(row)]) {
                gone[size_t(row)] = 1;
                --live;
            }
        } else {
            db->failed(rc, source, QStringLiteral("记录不能读取"));
        }
    }

    // Re-reads the row when its table changed since; false for a row that no longer exists.
    // A row being edited keeps what edit() read, which update() checks its writes against.
    bool alive(qint64 row, const char* source) {
        if (table && !(pending == Pending::Edit && row == pos)) {
            const quint64 now = db->stamp(*table);
            if (readAt[size_t(row)] < now && syncStamp != now) {
                refetch(row, source);
                readAt[size_t(row)] = now;
            }
        }
        return !gone[size_t(row)];
    }

    // Brings every row up to date after a change by someone else.
    void syncAll(const char* source) {
        if (!table)
            return;
        const quint64 now = db->stamp(*table);
        if (syncStamp == now)
            return;
        for (qint64 i = 0; i < rows(); ++i)
            alive(i, source);
        syncStamp = now;
    }

    // After a rollback, rows deleted in the transaction count again and rows added in it no
    // longer do: every row deleted, read or written since the last look is looked at again.
    void syncRevivals(const char* source) {
        if (!table || db->rolledBackAt <= revivalsAt)
            return;
        for (qint64 i = 0; i < rows(); ++i)
            if (gone[size_t(i)] || readAt[size_t(i)] > revivalsAt)
                alive(i, source);
        revivalsAt = db->seq;
    }

    void requireCurrent(const char* source) {
        if (pos < 0)
            fail(engine_error::NoCurrentRecord, source, QStringLiteral("没有当前记录。"));
        if (!alive(pos, source))
            fail(engine_error::NoCurrentRecord, source, QStringLiteral("没有当前记录：该记录已被删除。"));
    }

    void requireUpdatable(const char* source) const {
        if (!table)
            fail(engine_error::NotUpdatable, source,
                 QStringLiteral("不能更新：数据库或对象只能读取。"));
    }

    // Notes a write of this set. The set's other rows stay valid unless someone else wrote first.
    void ownChange() {
        const quint64 before = db->stamp(*table);
        db->bump(*table);
        if (syncStamp == before)
            syncStamp = db->stamp(*table);
    }

    void cancelPending() {
        pending = Pending::None;
        for (const int c : changed)
            changes[size_t(c)].reset();
        changed.clear();
    }

    void beginPending(Pending kind) {
        cancelPending();
        if (changes.size() != table->columns.size())
            changes.assign(table->columns.size(), std::nullopt);
        pending = kind;
    }

    // Sets a cell and keeps the findFirst lookup of its field in step.
    void setCellIndexed(qint64 row, int column, const QVariant& v) {
        const bool indexed = column < int(indexes.size()) && indexes[size_t(column)];
        const QByteArray old = indexed ? cellKey(row, column) : QByteArray();
        setCell(row, column, v);
        if (indexed) {
            const QByteArray now = cellKey(row, column);
            if (now != old) {
                unfile(column, old, row);
                file(column, now, row);
            }
        }
    }

    void checkHints() {
        if (hintsAt != db->rolledBackAt) {
            lo = 0;
            hi = rows();
            hintsAt = db->rolledBackAt;
        }
    }

    void seekForward(qint64 from, const char* source) {
        checkHints();
        qint64 i = std::max(from, lo);
        while (i < hi && !alive(i, source))
            ++i;
        const bool found = i < hi;
        if (from <= lo)
            lo = found ? i : hi;
        pos = found ? i : kEof;
    }

    void seekBackward(qint64 from, const char* source) {
        checkHints();
        qint64 i = std::min(from, hi - 1);
        while (i >= lo && !alive(i, source))
            --i;
        const bool found = i >= lo;
        if (from >= hi - 1)
            hi = found ? i + 1 : lo;
        pos = found ? i : kBof;
    }

    QString whereIdentity() const {
        QStringList conditions;
        for (const QString& e : table->idExprs)
            conditions << e + QStringLiteral(" = ?");
        return conditions.join(QStringLiteral(" AND "));
    }
};

}  // namespace engine
