#pragma once
// The people of the account set over one record set, with one current record (Person).
// CLoginUser is the same collection holding only those who may log in.
#include "platform/engine/Engine.h"
#include "users/CPerson.h"

#include <QList>
#include <QPair>
#include <QStringList>

class CPersons {
public:
    static constexpr qint64 kCreateError = 0x80040000LL + 2513;  // 0x800409D1

    // One list entry: the item text and the row's id.
    using ListItems = QList<QPair<QString, qint64>>;

    // Opens the record set on `db`; raises kCreateError ("CPersons:initialize") when it cannot.
    explicit CPersons(engine::Database db);
    virtual ~CPersons();
    CPersons(const CPersons&) = delete;
    CPersons& operator=(const CPersons&) = delete;

    bool IsDirty() const { return isDirty_; }
    void setIsDirty(bool dirty) { isDirty_ = dirty; }
    // The current record; changing it changes the collection's record.
    CPerson& Person() { return *person_; }

    // Saves, then starts an empty record (ID 0) without moving the record set.
    void add();
    // Deletes the record set's current row and moves to the first row.
    void remove();

    // The text of each row is its columns joined with nothing between; the id is idColumn.
    // The record set's position is kept.
    ListItems FillList(const QString& idColumn, const QStringList& columns);
    ListItems FillPersonList() { return FillList(QStringLiteral("PersonID"), {QStringLiteral("PersonName")}); }

    // Saves pending changes, then makes the row with this id current and reads it into Person.
    // An id that no row has changes nothing.
    void Find(qint64 id);
    // Writes Person when it is dirty and has a name; otherwise does nothing. What is written
    // (and kept in Person) is only what the user window's boxes could hold: see
    // CPerson::keepStorable.
    void Save();

protected:
    CPersons(engine::Database db, const QString& statement);

private:
    void WriteRecord();
    void ReadRecord();

    engine::Recordset rs_;
    std::unique_ptr<CPerson> person_;
    bool isDirty_ = false;
};

class CLoginUser : public CPersons {
public:
    explicit CLoginUser(engine::Database db);
};
