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
    // The books always keep an administrator who can log in (IsLoginAdministrator): nobody else
    // can manage users, initialise, or reverse posting and closing.
    static inline const QString kLastAdministratorKept =
        QStringLiteral("不能保存：保存后将没有能登录的系统管理人员。至少要有一位姓名不空、角色为“系统管理人员”的用户！");
    static inline const QString kLastAdministratorNotDeleted =
        QStringLiteral("不能删除：删除后将没有能登录的系统管理人员。至少要有一位姓名不空、角色为“系统管理人员”的用户！");

    enum class SaveResult {
        Saved,              // written, or nothing to write
        NoIdLeft,           // a new person whose id would pass kLastPersonID: nothing written, still dirty
        LastAdministrator,  // would take away the last administrator who can log in: nothing written, still dirty
    };
    enum class RemoveResult {
        Removed,
        LastAdministrator,  // the row is the last administrator who can log in: nothing deleted, nothing moved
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
    // Deletes the record set's current row and moves to the first row, unless that row is the
    // last administrator who can log in.
    RemoveResult remove();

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
    // otherwise NoIdLeft, where SQLite would fail as if the disk were full. A stored person who
    // is the last administrator who can log in keeps a non-blank name and the administrator's
    // role (LastAdministrator otherwise); a change that takes no administrator away is never
    // refused.
    SaveResult Save();

protected:
    CPersons(engine::Database db, const QString& statement);

private:
    void WriteRecord();
    void ReadRecord();
    // Whether the next id AUTOINCREMENT gives a new row is still kLastPersonID or below.
    bool idLeft();
    // Whether row `id`, no longer an administrator who can log in after the change, is the last
    // one: no other row of User is.
    bool isLastAdministrator(qint64 id);

    engine::Database db_;
    engine::Recordset rs_;
    std::unique_ptr<CPerson> person_;
    bool isDirty_ = false;
};

class CLoginUser : public CPersons {
public:
    explicit CLoginUser(engine::Database db);
};
