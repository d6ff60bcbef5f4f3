#pragma once
// The people of the account set over one record set, with one current record (Person).
// CLoginUser is the same collection holding only those who may log in.
#include "app/modFunction.h"
#include "platform/engine/Engine.h"
#include "users/CPerson.h"

#include <QList>
#include <QPair>
#include <QStringList>

class CPersons {
public:
    static constexpr qint64 kCreateError = 0x80040000LL + 2513;  // 0x800409D1
    // Person ids are long integers in the books' format: 1 to kLastPersonID.
    static constexpr qint64 kLastPersonID = kLongMax;
    static inline const QString kNoIdLeft = QStringLiteral("用户编号已用完，不能再增加用户！");

    enum class SaveResult {
        Saved,     // written, or nothing to write
        NoIdLeft,  // a new person whose id would pass kLastPersonID: nothing written, still dirty
    };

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

    // Saves, then starts an empty record (ID 0) without moving the record set; a refused save
    // keeps the record.
    SaveResult add();
    // Deletes the record set's current row and moves to the first row.
    void remove();

    // The text of each row is its columns joined with nothing between; the id is idColumn.
    // The record set's position is kept.
    ListItems FillList(const QString& idColumn, const QStringList& columns);
    ListItems FillPersonList() { return FillList(QStringLiteral("PersonID"), {QStringLiteral("PersonName")}); }

    // Saves pending changes, then makes the row with this id current and reads it into Person.
    // An id that no row has changes nothing, and so does a refused save.
    SaveResult Find(qint64 id);
    // Writes Person when it is dirty and has a name; otherwise does nothing. What is written
    // (and kept in Person) is only what the user window's boxes could hold: see
    // CPerson::keepStorable. A new person is added in one transaction with the check that an id
    // is left for it (the next id is past both the AUTOINCREMENT sequence and the highest id):
    // otherwise NoIdLeft, where SQLite would fail as if the disk were full.
    SaveResult Save();

protected:
    CPersons(engine::Database db, const QString& statement);

private:
    void WriteRecord();
    void ReadRecord();
    // Whether the next id AUTOINCREMENT gives a new row is still kLastPersonID or below.
    bool idLeft();

    engine::Database db_;
    engine::Recordset rs_;
    std::unique_ptr<CPerson> person_;
    bool isDirty_ = false;
};

class CLoginUser : public CPersons {
public:
    explicit CLoginUser(engine::Database db);
};
