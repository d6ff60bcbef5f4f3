// Dynaset semantics over rows held in memory: moves, finds and writes keep the rows in step
// with what this and other record sets, execute() and rollbacks did to the table.
#include "platform/engine/RecordsetImpl.h"

#include <optional>

namespace engine {

namespace impl {

namespace {

// Every public operation enters through here. Closing a set only empties and detaches its shared
// data, so a handle can be non-null and still unusable; both cases raise ObjectClosed instead of
// reaching a null db.
RecordsetImpl& liveSet(const std::shared_ptr<RecordsetImpl>& r, const char* source) {
    if (!r || r->closed)
        fail(engine_error::ObjectClosed, source, QStringLiteral("对象无效或不再可用：记录集已关闭。"));
    return *r;
}

// A field as stored: while an edit or addition is pending, its value set, else the row's.
QVariant storedValue(RecordsetImpl& r, int index, const char* source) {
    const Field& f = r.fields[size_t(index)];
    // A pending edit or addition is read ahead of the row, so a caller sees its own unsaved
    // values. For a new record a field not yet set reads as null, because no row exists to fall
    // back on. For an edit it comes from the cells edit() read, without another look at the table.
    if (r.pending != Pending::None) {
        if (f.tableColumn >= 0 && r.changes[size_t(f.tableColumn)])
            return *r.changes[size_t(f.tableColumn)];
        if (r.pending == Pending::AddNew)
            return {};
        return r.cellValue(r.pos, index);
    }
    r.requireCurrent(source);
    return r.cellValue(r.pos, index);
}

// The type is compared first because QVariant equality converts between numbers: an integer 1 and
// a real 1.0 would otherwise count as the same stored value.
bool sameStored(const QVariant& a, const QVariant& b) { return a.typeId() == b.typeId() && a == b; }

}  // namespace

}  // namespace impl

// ---- making a record set --------------------------------------------------------------------

Recordset Database::openRecordset(const QString& sql, const QVariantList& params) {
    static const char* const src = "Database::openRecordset";
    DatabaseImpl& d = liveDatabase(impl_, src);
    const Plan plan = d.plan(sql);
    auto rs = std::make_shared<RecordsetImpl>();

    // A one-table select also fetches each row's identity, which the set uses to write the
    // row and to read it again; without an order of its own it comes in key order.
    QString runSql = plan.engineSql;
    // Without a single known table t stays null. The set then has no identity columns, is never
    // re-read and refuses edit(), addNew() and remove().
    std::shared_ptr<TableInfo> t = plan.shape.oneTable ? d.table(plan.shape.table, src) : nullptr;
    if (t) {
        const auto& shape = plan.shape;
        QStringList ids, aliases;
        for (int k = 0; k < t->idExprs.size(); ++k) {
            aliases << QStringLiteral("__qv_id%1").arg(k);
            ids << t->idExprs[k] + QStringLiteral(" AS ") + aliases.last();
        }
        const QString idList = ids.join(QStringLiteral(", "));
        // The identity columns go in just before FROM, so the visible fields keep positions 0 and
        // up and the identity follows them. For example, SELECT name FROM acct LIMIT 5 becomes
        // SELECT name, key AS __qv_id0 FROM acct ORDER BY __qv_id0 LIMIT 5, where orderInsertPos
        // marks the start of LIMIT.
        runSql = plan.engineSql.left(shape.fromPos) + QStringLiteral(", ") + idList + u' ' +
                 plan.engineSql.mid(shape.fromPos, shape.orderInsertPos - shape.fromPos);
        if (!shape.hasOrderBy)
            runSql += QStringLiteral(" ORDER BY ") + aliases.join(QStringLiteral(", "));
        runSql += u' ' + plan.engineSql.mid(shape.orderInsertPos);
        // Has to be set before refetchSql is built, because whereIdentity() reads the identity
        // expressions from it.
        rs->table = t;
        // Selects the same columns in the same order as the opening statement, which lets
        // refetch() store result column c straight into cell c. The condition is the identity
        // alone, so a row stays in the set even when a write makes it fail the original WHERE.
        rs->refetchSql = QStringLiteral("SELECT ") + shape.selectList + QStringLiteral(", ") + idList +
                         QStringLiteral(" FROM ") + shape.fromClause + QStringLiteral(" WHERE ") +
                         rs->whereIdentity();
    }

    Lease l = d.prepare(runSql, src);
    sqlite3_stmt* st = l.st();
    // Checked before the first step, so a statement that modifies data is refused without having
    // run.
    if (!sqlite3_stmt_readonly(st))
        fail(engine_error::SqlError, src, QStringLiteral("记录集只能由查询语句打开；修改数据的语句应直接执行。"));
    bindParams(d, st, params, src);
    const int total = sqlite3_column_count(st);
    const int hidden = t ? int(t->idExprs.size()) : 0;
    if (total <= hidden)
        fail(engine_error::SqlError, src, QStringLiteral("语句没有返回任何字段。"));
    rs->stride = total;
    for (int i = 0; i < total - hidden; ++i) {
        Field f;
        f.name = plan.rewrite.originalName(sql, QString::fromUtf8(sqlite3_column_name(st, i)));
        f.kind = kindOf(sqlite3_column_decltype(st, i));
        const char* originTable = sqlite3_column_table_name(st, i);
        const char* originColumn = sqlite3_column_origin_name(st, i);
        // SQLite gives no origin names for an expression, so such a field keeps tableColumn -1 and
        // setValue() rejects it. The table name is compared too, so that a column of some other
        // origin is not taken for one of this table.
        if (t && originTable && originColumn &&
            QString::fromUtf8(originTable).compare(t->name, Qt::CaseInsensitive) == 0)
            f.tableColumn = t->byName.value(fold(QString::fromUtf8(originColumn)), -1);
        const QString key = fold(f.name);
        // The first field of a given name wins; a later duplicate can only be reached by its index
        // or by its qualified table.column name.
        if (!rs->byName.contains(key))
            rs->byName.insert(key, i);
        if (!rs->bySpelling.contains(f.name))
            rs->bySpelling.insert(f.name, i);
        if (originTable && originColumn) {
            const QString qualified = fold(QString::fromUtf8(originTable) + u'.' + QString::fromUtf8(originColumn));
            if (!rs->byName.contains(qualified))
                rs->byName.insert(qualified, i);
        }
        rs->fields.push_back(std::move(f));
    }
    int rc;
    qint64 row = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // grow() leaves the new cells uninitialised, and storeColumn() then writes each one, nulls
        // included.
        rs->cells.grow(size_t(total));
        for (int c = 0; c < total; ++c)
            rs->storeColumn(row, c, st, c);
        ++row;
    }
    if (rc != SQLITE_DONE)
        d.failed(rc, src, QStringLiteral("语句不能执行"));

    // The division is sound because total was checked to be greater than hidden, so it is at least
    // 1. With 3 columns and 12 cells there are 4 rows.
    const size_t n = rs->cells.size() / size_t(total);
    rs->syncStamp = t ? d.stamp(*t) : 0;
    rs->readAt.assign(n, rs->syncStamp);
    rs->gone.assign(n, 0);
    rs->live = qint64(n);
    // An empty result starts at kEof, a filled one on its first row.
    rs->pos = n > 0 ? 0 : kEof;
    rs->hi = qint64(n);
    rs->plainFields = std::all_of(rs->fields.begin(), rs->fields.end(), [](const Field& f) { return f.tableColumn >= 0; });
    rs->hintsAt = d.rolledBackAt;
    rs->revivalsAt = d.seq;
    // Set only once the rows are loaded: if anything above raises, the destructor finds a null db
    // and has no registration to remove.
    rs->db = &d;
    // The connection keeps a plain pointer, not ownership. The destructor or close() must take it
    // out again before the set goes away.
    d.sets.push_back(rs.get());
    return Recordset(rs);
}

// ---- Recordset ---------------------------------------------------------------------------

bool Recordset::isOpen() const { return impl_ && !impl_->closed; }

bool Recordset::updatable() const { return liveSet(impl_, "Recordset::updatable").table != nullptr; }

bool Recordset::eof() const {
    RecordsetImpl& r = liveSet(impl_, "Recordset::eof");
    if (r.pos == kEof)
        return true;
    // At kBof the set is also at its end only if it holds no live row. A position on a deleted row
    // is neither bof nor eof.
    if (r.pos != kBof)
        return false;
    r.syncRevivals("Recordset::eof");
    return r.live == 0;
}

bool Recordset::bof() const {
    RecordsetImpl& r = liveSet(impl_, "Recordset::bof");
    if (r.pos == kBof)
        return true;
    if (r.pos != kEof)
        return false;
    r.syncRevivals("Recordset::bof");
    return r.live == 0;
}

int Recordset::recordCount() const {
    RecordsetImpl& r = liveSet(impl_, "Recordset::recordCount");
    // A rollback can bring back deleted rows and take away added ones, so live is corrected first.
    // Otherwise the count is what this set knows: a row deleted elsewhere counts until something
    // re-reads it.
    r.syncRevivals("Recordset::recordCount");
    return int(r.live);
}

void Recordset::moveFirst() {
    RecordsetImpl& r = liveSet(impl_, "Recordset::moveFirst");
    r.cancelPending();
    r.seekForward(0, "Recordset::moveFirst");
}

void Recordset::moveLast() {
    RecordsetImpl& r = liveSet(impl_, "Recordset::moveLast");
    r.cancelPending();
    // On a set without rows this starts from -1 and ends at kBof.
    r.seekBackward(r.rows() - 1, "Recordset::moveLast");
    // With no live row the position becomes kEof, the same place moveFirst() ends up on an empty
    // set.
    if (r.pos == kBof)
        r.pos = kEof;
}

void Recordset::moveNext() {
    static const char* const src = "Recordset::moveNext";
    RecordsetImpl& r = liveSet(impl_, src);
    // Tested before cancelPending(), so a move that is refused leaves a pending edit or addition
    // in place.
    if (r.pos == kEof)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("没有当前记录。"));
    r.cancelPending();
    // Deleted rows are passed over: from row 2 with row 3 deleted, the search starts at 3 and
    // stops at 4. With no live row left the position becomes kEof, and a further moveNext()
    // raises.
    r.seekForward(r.pos == kBof ? 0 : r.pos + 1, src);
}

void Recordset::movePrevious() {
    static const char* const src = "Recordset::movePrevious";
    RecordsetImpl& r = liveSet(impl_, src);
    if (r.pos == kBof)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("没有当前记录。"));
    r.cancelPending();
    // kEof is -2, so subtracting from it would miss the rows altogether; it has to be turned into
    // the last row number. From row 0 the search starts at -1 and ends at kBof.
    r.seekBackward(r.pos == kEof ? r.rows() - 1 : r.pos - 1, src);
}

void Recordset::findFirst(const QString& field, const QVariant& value) {
    static const char* const src = "Recordset::findFirst";
    RecordsetImpl& r = liveSet(impl_, src);
    // Resolved first, so an unknown field name raises before the pending edit is dropped.
    const int c = r.column(field, src);
    r.cancelPending();
    // Assumed until a row is found, so each early return below reports no match. The position
    // changes only on a match.
    r.noMatch = true;
    const Kind kind = r.fields[size_t(c)].kind;
    QVariant target;
    try {
        target = toStorage(value, kind, src, r.fields[size_t(c)].name);
    } catch (const NumberedError&) {
        return;  // a value the field cannot hold matches no row
    }
    // An invalid target, the stored form of null, matches nothing, not even a row whose field is
    // null.
    if (!target.isValid() || !heldExactly(value, target, kind))
        return;
    if (kind == Kind::Any || kind == Kind::Blob) {
        // An expression or untyped column: compared as stored, row by row.
        const QByteArray targetText = target.typeId() == QMetaType::QString ? target.toString().toUtf8() : QByteArray();
        // Starts at row 0 whatever the current position, so the lowest matching row wins.
        for (qint64 i = 0; i < r.rows(); ++i) {
            // alive() has to run before the comparison, because it may re-read the row and change
            // the very cell being compared.
            if (r.alive(i, src) && r.cellEquals(i, c, target, targetText)) {
                r.pos = i;
                r.noMatch = false;
                return;
            }
        }
        return;
    }
    const QByteArray key = findKey(target, kind);
    // The index is made from the cells held here, so these must match the table before it is built
    // or searched. Rows re-read by this call are also refiled in indexes that already exist.
    r.syncAll(src);
    const auto& index = r.index(c).rows;
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return;
    // Row numbers are in ascending order and include deleted rows. If a key lists rows 3 and 7 and
    // row 3 is gone, the result is 7.
    for (const qint64 row : *it) {
        if (!r.gone[size_t(row)]) {
            r.pos = row;
            r.noMatch = false;
            return;
        }
    }
}

bool Recordset::noMatch() const { return liveSet(impl_, "Recordset::noMatch").noMatch; }

Bookmark Recordset::bookmark() const {
    static const char* const src = "Recordset::bookmark";
    RecordsetImpl& r = liveSet(impl_, src);
    r.requireCurrent(src);
    // A bookmark is the plain row number. It stays valid while the set is open, because deleted
    // rows remain as holes and new rows are appended at the end.
    return r.pos;
}

void Recordset::setBookmark(Bookmark mark) {
    static const char* const src = "Recordset::setBookmark";
    RecordsetImpl& r = liveSet(impl_, src);
    // The lower bound also rejects kBof and kEof, which are negative and must not be set as a
    // position from outside.
    if (mark < 0 || mark >= r.rows())
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("书签无效。"));
    r.cancelPending();
    // The bookmark of a deleted row is accepted; the next read or edit there raises
    // NoCurrentRecord.
    r.pos = mark;
}

Bookmark Recordset::lastModified() const {
    static const char* const src = "Recordset::lastModified";
    const RecordsetImpl& r = liveSet(impl_, src);
    // Stays -1 until the first successful update().
    if (r.lastModified < 0)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("此记录集还没有写入过记录。"));
    return r.lastModified;
}

void Recordset::edit() {
    static const char* const src = "Recordset::edit";
    RecordsetImpl& r = liveSet(impl_, src);
    r.requireUpdatable(src);
    // Must come before requireCurrent(): alive() does not re-read a row under edit, so a second
    // edit() of the same row would otherwise start from old values.
    r.cancelPending();
    r.requireCurrent(src);
    r.beginPending(Pending::Edit);
    // Taken after requireCurrent() has brought the row up to date, so it stands for the table
    // state the edit began from. update() compares against it to notice writes by others.
    r.editStamp = r.db->stamp(*r.table);
}

void Recordset::addNew() {
    static const char* const src = "Recordset::addNew";
    RecordsetImpl& r = liveSet(impl_, src);
    r.requireUpdatable(src);
    // The position does not move and no current row is needed, so this works on an empty set, and
    // cancelUpdate() leaves the caller on the row it was on.
    r.beginPending(Pending::AddNew);
}

void Recordset::update() {
    static const char* const src = "Recordset::update";
    RecordsetImpl& r = liveSet(impl_, src);
    if (r.pending == Pending::None)
        fail(engine_error::UpdateWithoutEdit, src, QStringLiteral("没有正在添加或编辑的记录，不能更新或取消更新。"));
    DatabaseImpl& d = *r.db;
    d.requireWritable(src);
    TableInfo& t = *r.table;
    const QString tableName = sqltext::quoteIdentifier(t.name);
    // In column order, so that the same changes make the same statement.
    std::sort(r.changed.begin(), r.changed.end());
    QStringList columns;
    // Pointers into r.changes, which cancelPending() resets. They must be bound before any path
    // that goes on cancels the pending state.
    std::vector<const QVariant*> values;
    bool typeless = false;  // a column whose stored value SQLite may still convert
    for (const int c : r.changed) {
        columns << sqltext::quoteIdentifier(t.columns[size_t(c)].name);
        values.push_back(&*r.changes[size_t(c)]);
        typeless = typeless || t.columns[size_t(c)].kind == Kind::Any || t.columns[size_t(c)].kind == Kind::Blob;
    }
    // Cells from this position on hold the row's identity, after the visible fields.
    const int base = int(r.fields.size());

    if (r.pending == Pending::Edit) {
        if (r.pos < 0 || r.gone[size_t(r.pos)])
            fail(engine_error::NoCurrentRecord, src, QStringLiteral("没有当前记录。"));
        // Nothing was set, so no statement runs and no change is recorded, but the row still
        // counts as the last modified one.
        if (columns.isEmpty()) {
            r.cancelPending();
            r.lastModified = r.pos;
            return;
        }
        if (d.stamp(t) != r.editStamp) {
            // Written elsewhere during the edit: a field set here that changed meanwhile may
            // have been set from its old value, so nothing is written over it.
            std::vector<std::pair<int, QVariant>> seen;
            // The old values are copied before refetch() overwrites the cells. Only fields set in
            // this edit are kept: if another set changed column B while this edit sets only A,
            // both changes stand.
            for (int f = 0; f < base; ++f) {
                const int c = r.fields[size_t(f)].tableColumn;
                if (c >= 0 && r.changes[size_t(c)])
                    seen.emplace_back(f, r.cellValue(r.pos, f));
            }
            // Called directly because alive() leaves a row under edit untouched.
            r.refetch(r.pos, src);
            r.readAt[size_t(r.pos)] = d.stamp(t);
            if (r.gone[size_t(r.pos)]) {
                r.cancelPending();
                fail(engine_error::NoCurrentRecord, src, QStringLiteral("没有当前记录：该记录已被删除。"));
            }
            for (const auto& [f, before] : seen) {
                if (!sameStored(r.cellValue(r.pos, f), before)) {
                    r.cancelPending();
                    fail(engine_error::WriteConflict, src,
                         QStringLiteral("记录没有写入：开始编辑以后，字段“%1”已在别处被修改。"
                                        "请重新编辑该记录。")
                             .arg(r.fields[size_t(f)].name));
                }
            }
            // The cells now match this state of the table. If the write below fails and update()
            // is called again, it compares against the values just read.
            r.editStamp = d.stamp(t);
        }
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        // Only columns set in this edit are named, so values others wrote to the remaining columns
        // are not overwritten.
        const QString sql = QStringLiteral("UPDATE ") + tableName + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + r.whereIdentity();
        int changed = 0;
        {
            Lease l = d.prepare(sql, src);
            // SQLite numbers parameters from 1 in text order, SET before WHERE. With two changed
            // columns and one identity column, the values take 1 and 2 and the identity takes 3.
            int i = 1;
            for (const QVariant* v : values)
                bindStorage(d.db, l.st(), i++, *v, src);
            // These cells still hold the key the row has in the table, even when the edit sets a
            // new one. They may be replaced only after the statement has run.
            for (int k = 0; k < r.identityCount(); ++k)
                bindStorage(d.db, l.st(), i++, r.cellValue(r.pos, base + k), src);
            beforeWrite(src);
            const int rc = sqlite3_step(l.st());
            if (rc != SQLITE_DONE)
                d.failed(rc, src, QStringLiteral("记录不能写入"));
            // Counts the rows of the latest write on the connection, so it is read before another
            // write can run there.
            changed = sqlite3_changes(d.db);
        }
        // No row has this identity any more. The row becomes a hole here; live can be lowered
        // without a further test because a row already gone was refused above.
        if (changed == 0) {
            r.gone[size_t(r.pos)] = 1;
            --r.live;
            r.cancelPending();
            fail(engine_error::NoCurrentRecord, src, QStringLiteral("没有当前记录：该记录已被删除。"));
        }
        r.ownChange();
        // A changed key moves the row's identity with it, and other sets follow it there.
        bool keyChanged = false;
        for (const int c : t.idColumns)
            keyChanged = keyChanged || r.changes[size_t(c)].has_value();
        // The identity cells take the new key now, since the refetch() below and later writes find
        // the row by them.
        if (keyChanged) {
            const QVariantList before = r.identity(r.pos);
            for (int k = 0; k < int(t.idColumns.size()); ++k)
                if (const auto& v = r.changes[size_t(t.idColumns[size_t(k)])])
                    r.setCell(r.pos, base + k, *v);
            const QVariantList after = r.identity(r.pos);
            // Setting a key to the value it already had is not logged. Sets that read the row
            // earlier replay the entries in order: after 5 to 7 and 7 to 9, a set still holding 5
            // looks for 9.
            if (after != before)
                d.logKeyChange(t, before, after);
        }
        r.lastModified = r.pos;
        // Read after ownChange() has moved the stamp; an earlier value would make alive() read the
        // row again for this set's own write.
        r.readAt[size_t(r.pos)] = d.stamp(t);
        // In these cases the values sent may not be the values shown: an expression field can
        // depend on a changed column, and SQLite may convert what an untyped column receives. The
        // row is then read back.
        if (!r.plainFields || typeless || t.rereadAfterWrite) {
            r.cancelPending();
            r.refetch(r.pos, src);
            return;
        }
        // The row holds what was written: no need to read it back.
        for (const int c : r.changed)
            for (int f = 0; f < base; ++f)
                if (r.fields[size_t(f)].tableColumn == c)
                    r.setCellIndexed(r.pos, f, *r.changes[size_t(c)]);
        // Comes after the loop, which still needs the changed columns and their values that this
        // call clears.
        r.cancelPending();
        return;
    }

    QString sql;
    // SQLite does not accept an empty column list, so a record with no field set needs its own
    // form.
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        // Columns that were not set are left out, so the table's defaults apply to them instead of
        // an explicit null.
        sql = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
              QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
    }
    {
        Lease l = d.prepare(sql, src);
        int i = 1;
        for (const QVariant* v : values)
            bindStorage(d.db, l.st(), i++, *v, src);
        beforeWrite(src);
        const int rc = sqlite3_step(l.st());
        if (rc != SQLITE_DONE)
            d.failed(rc, src, QStringLiteral("记录不能添加"));
    }
    // The row is written: from here on nothing may write it a second time.
    r.ownChange();
    // rows() is the size of readAt, so the number must be taken before readAt grows below. The new
    // row goes to the end, whatever order the set was opened in.
    const qint64 row = r.rows();
    r.cells.grow(size_t(r.stride));
    // grow() leaves the cells uninitialised, and refetch() may read them for an index key before
    // it stores the row, so they must be Null first.
    for (int c = 0; c < r.stride; ++c)
        r.cell(row, c) = Cell{};
    r.readAt.push_back(d.stamp(t));
    r.gone.push_back(0);
    ++r.live;
    // Must run before hi is set: after a rollback it resets both bounds. Otherwise lo can stay,
    // since the new row lies at or beyond it. If three rows were all deleted and lo is 3, the new
    // row is row 3 and hi becomes 4.
    r.checkHints();
    r.hi = r.rows();
    // A WITHOUT ROWID table gives no inserted rowid, so the identity comes from the key values
    // that were set; a key column not set is null here.
    if (t.withoutRowid) {
        for (int k = 0; k < int(t.idColumns.size()); ++k)
            r.setCell(row, base + k, r.changes[size_t(t.idColumns[size_t(k)])].value_or(QVariant()));
    } else {
        // A rowid table has its identity in the single cell at base. The rowid must be read before
        // anything else inserts on this connection.
        r.setCell(row, base, qlonglong(sqlite3_last_insert_rowid(d.db)));
    }
    r.cancelPending();
    // The current position stays where it was before addNew(); passing lastModified() to
    // setBookmark() leads to the new row.
    r.lastModified = row;
    r.refetch(row, src);  // defaults and engine-assigned values
}

void Recordset::cancelUpdate() {
    static const char* const src = "Recordset::cancelUpdate";
    RecordsetImpl& r = liveSet(impl_, src);
    if (r.pending == Pending::None)
        fail(engine_error::UpdateWithoutEdit, src, QStringLiteral("没有正在添加或编辑的记录，不能更新或取消更新。"));
    // Only the unsaved values are dropped; the position stays the same.
    r.cancelPending();
}

void Recordset::remove() {
    static const char* const src = "Recordset::remove";
    RecordsetImpl& r = liveSet(impl_, src);
    r.requireUpdatable(src);
    r.db->requireWritable(src);
    // Ends a pending edit first, as in edit(), so that requireCurrent() really re-reads the row.
    r.cancelPending();
    r.requireCurrent(src);
    DatabaseImpl& d = *r.db;
    const QString sql = QStringLiteral("DELETE FROM ") + sqltext::quoteIdentifier(r.table->name) +
                        QStringLiteral(" WHERE ") + r.whereIdentity();
    int changed = 0;
    {
        Lease l = d.prepare(sql, src);
        const int base = int(r.fields.size());
        for (int k = 0; k < r.identityCount(); ++k)
            bindStorage(d.db, l.st(), k + 1, r.cellValue(r.pos, base + k), src);
        beforeWrite(src);
        const int rc = sqlite3_step(l.st());
        if (rc != SQLITE_DONE)
            d.failed(rc, src, QStringLiteral("记录不能删除"));
        changed = sqlite3_changes(d.db);
    }
    // Marked deleted even when the statement matched nothing, since the row is absent either way.
    // The position stays on the hole: reading there raises, while moveNext() goes on from it.
    r.gone[size_t(r.pos)] = 1;
    --r.live;
    if (changed == 0)
        fail(engine_error::NoCurrentRecord, src, QStringLiteral("没有当前记录：该记录已被删除。"));
    // Reached only when this set really deleted the row, so a failed attempt does not count as a
    // change to the table.
    r.ownChange();
    // Keeps the stamp of the deletion. refetch() brings a deleted row back only if a rollback came
    // later than this; otherwise a row found under the same key is a different record.
    r.readAt[size_t(r.pos)] = d.stamp(*r.table);
}

// The hidden identity columns are not counted.
int Recordset::fieldCount() const { return int(liveSet(impl_, "Recordset::fieldCount").fields.size()); }

QStringList Recordset::fieldNames() const {
    const RecordsetImpl& r = liveSet(impl_, "Recordset::fieldNames");
    QStringList names;
    for (const Field& f : r.fields)
        names << f.name;
    return names;
}

bool Recordset::hasField(const QString& name) const {
    const RecordsetImpl& r = liveSet(impl_, "Recordset::hasField");
    // The exact spelling is tried first to save folding the name. The folded names also include
    // the table.column form.
    return r.bySpelling.contains(name) || r.byName.contains(fold(name));
}

QVariant Recordset::value(const QString& field) const {
    static const char* const src = "Recordset::value";
    RecordsetImpl& r = liveSet(impl_, src);
    return value(r.column(field, src));
}

QVariant Recordset::value(int index) const {
    static const char* const src = "Recordset::value";
    RecordsetImpl& r = liveSet(impl_, src);
    // The upper bound is the number of fields, not the stride, because the cells after the fields
    // hold the identity and must not be readable by index.
    if (index < 0 || index >= int(r.fields.size()))
        fail(engine_error::ItemNotFound, src, QStringLiteral("集合中没有序号为 %1 的字段。").arg(index));
    const Field& f = r.fields[size_t(index)];
    return fromStorage(storedValue(r, index, src), f.kind, f.name, src);
}

namespace {

// A typed read of the current row: the reader decides what the stored value may be.
template <typename T>
T typedRead(const std::shared_ptr<RecordsetImpl>& impl, const QString& field, const char* src,
            T (*read)(const QVariant&, Kind, const QString&, const char*)) {
    // Hands the reader the stored value without passing it through fromStorage(). Values pending
    // in an edit or addition are seen here too, through storedValue().
    RecordsetImpl& r = liveSet(impl, src);
    const int c = r.column(field, src);
    const Field& f = r.fields[size_t(c)];
    return read(storedValue(r, c, src), f.kind, f.name, src);
}

}  // namespace

Money Recordset::money(const QString& field) const { return typedRead(impl_, field, "Recordset::money", moneyOf); }
qint64 Recordset::integer(const QString& field) const {
    return typedRead(impl_, field, "Recordset::integer", integerOf);
}
bool Recordset::flag(const QString& field) const { return typedRead(impl_, field, "Recordset::flag", flagOf); }

// Unlike the typed reads above, this formats the result of value(), which has already been
// converted from its stored form.
QString Recordset::text(const QString& field) const { return textOf(value(field)); }

void Recordset::setValue(const QString& field, const QVariant& value) {
    static const char* const src = "Recordset::setValue";
    RecordsetImpl& r = liveSet(impl_, src);
    const int c = r.column(field, src);
    if (r.pending == Pending::None)
        fail(engine_error::UpdateWithoutEdit, src, QStringLiteral("没有正在添加或编辑的记录，不能更新或取消更新。"));
    // Changes are kept per table column, so two fields showing the same column share one pending
    // value.
    const int tc = r.fields[size_t(c)].tableColumn;
    if (tc < 0)
        fail(engine_error::NotUpdatable, src, QStringLiteral("字段“%1”不能更新。").arg(field));
    // Converted for the kind of the table column and before the slot is touched, so a value that
    // cannot be stored raises and leaves an earlier pending one intact.
    QVariant stored = toStorage(value, r.table->columns[size_t(tc)].kind, src, r.fields[size_t(c)].name);
    auto& slot = r.changes[size_t(tc)];
    // An empty slot means not set, while a slot holding an invalid QVariant means set to null. A
    // column is listed only on its first assignment, so one set twice appears once in the
    // statement, with the last value.
    if (!slot)
        r.changed.push_back(tc);
    slot = std::move(stored);
}

void Recordset::close() {
    // Closing twice, or closing an empty handle, does nothing.
    if (!impl_ || impl_->closed)
        return;
    // Must come before detach(), which clears db. Other handles sharing this data then find it
    // closed and raise on use.
    if (impl_->db)
        std::erase(impl_->db->sets, impl_.get());
    impl_->detach();
}

}  // namespace engine
