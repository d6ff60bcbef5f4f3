/*
 * Keeps a record set on the User table beside one person object and moves data between them. Find
 * reads a row into the person, the caller changes it and sets the dirty flag itself, and Save
 * writes it back, or adds a row when the id is 0. Both add and Find save first, so a refused save
 * stops them before the person is replaced. Save and remove also check the User table so that its
 * last administrator able to log in is kept.
 */
#include "users/CPersons.h"

#include <algorithm>
#include <new>
#include <optional>

namespace {
const char* const kAllPeople = "select * from User ";
// A Null role fails the comparison too, so address-book entries and role-less rows stay out.
const char* const kLoginPeople = "select * from User where personlevel <>'非程序应用人员' ";
}  // namespace

CPersons::CPersons(engine::Database db) : CPersons(db, QString::fromUtf8(kAllPeople)) {}

CLoginUser::CLoginUser(engine::Database db) : CPersons(db, QString::fromUtf8(kLoginPeople)) {}

CPersons::CPersons(engine::Database db, const QString& statement) : db_(db) {
    try {
        rs_ = db.openRecordset(statement);
    } catch (const NumberedError& e) {
        // Only the description of the engine's error is passed on; its number gives way to
        // kCreateError.
        throw NumberedError(kCreateError, QStringLiteral("CPersons:initialize"), e.description());
    }
    try {
        // The person starts with id 0, so a Save before any Find adds a row.
        person_ = std::make_unique<CPerson>();
    } catch (const std::bad_alloc&) {
        throw NumberedError(CPerson::kCreateError, QStringLiteral("CPerson::initialize"),
                            QStringLiteral("内存不足，用户记录不能创建。"));
    }
}

CPersons::~CPersons() {
    try {
        // An exception leaving a destructor would end the program, so a failing close is dropped.
        // Pending changes are not written here; Save must come first.
        rs_.close();
    } catch (...) {
    }
}

CPersons::SaveResult CPersons::add() {
    const SaveResult saved = Save();
    if (saved != SaveResult::Saved)
        return saved;
    person_ = std::make_unique<CPerson>();
    return saved;
}

CPersons::RemoveResult CPersons::remove() {
    // The id comes from the record set and not from Person, because the row deleted below is the
    // record set's current one.
    if (isLastAdministrator(rs_.value("PersonID").toLongLong()))
        return RemoveResult::LastAdministrator;
    rs_.remove();
    if (rs_.recordCount() > 0)
        rs_.moveFirst();
    return RemoveResult::Removed;
}

CPersons::ListItems CPersons::FillList(const QString& idColumn, const QStringList& columns) {
    ListItems items;
    // An empty table simply gives an empty list.
    if (rs_.recordCount() == 0)
        return items;
    std::optional<engine::Bookmark> position;
    // Before the first or past the last row there is no position to come back to; the record set
    // then stays at the end after the loop.
    if (!rs_.eof() && !rs_.bof())
        position = rs_.bookmark();
    rs_.moveFirst();
    while (!rs_.eof()) {
        QString text;
        for (const QString& column : columns)
            text += rs_.text(column);
        items.append({text, rs_.value(idColumn).toLongLong()});
        rs_.moveNext();
    }
    if (position)
        rs_.setBookmark(*position);
    return items;
}

CPersons::SaveResult CPersons::Find(qint64 id) {
    const SaveResult saved = Save();
    if (saved != SaveResult::Saved)
        return saved;
    rs_.findFirst(QStringLiteral("PersonID"), id);
    // The result tells only how the save went. A caller learns of a missing id by comparing
    // Person().ID() with the id it asked for.
    if (!rs_.noMatch())
        ReadRecord();
    return saved;
}

CPersons::SaveResult CPersons::Save() {
    if (!isDirty_)
        return SaveResult::Saved;
    person_->keepStorable();
    if (person_->PersonName().isEmpty())
        return SaveResult::Saved;
    if (person_->ID() != 0) {
        // The new name and level are tested first, so the table is read only when this person
        // would stop being a login administrator. The table still holds the old values at this
        // point, which is what isLastAdministrator needs.
        if (!IsLoginAdministrator(person_->PersonName(), person_->PersonLevel()) && isLastAdministrator(person_->ID()))
            return SaveResult::LastAdministrator;
        WriteRecord();
        isDirty_ = false;
        return SaveResult::Saved;
    }
    // The id check and the insert share this transaction; leaving before the commit gives it up.
    engine::Transaction t(db_);
    if (!idLeft())
        return SaveResult::NoIdLeft;
    try {
        // WriteRecord sets the person's new id before the commit. If that id outlived a failed
        // commit, the next Save would try to edit a row that was never kept.
        WriteRecord();
        t.commit();
    } catch (...) {
        // Rolled back: the person is still new.
        person_->setID(0);
        throw;
    }
    isDirty_ = false;
    return SaveResult::Saved;
}

bool CPersons::idLeft() {
    // AUTOINCREMENT takes the next id past both the highest id and the sequence, so that an id is
    // never used twice. A file written by another program may lack the sequence table.
    qint64 last =
        db_.openRecordset(QStringLiteral("select max(PersonID) as last from User")).integer(QStringLiteral("last"));
    if (!db_.openRecordset(QStringLiteral("select name from sqlite_master where name = 'sqlite_sequence'")).eof()) {
        // An aggregate query gives one row even when the sequence table has no entry for User, so
        // there is a row to read.
        auto rs = db_.openRecordset(QStringLiteral("select max(seq) as seq from sqlite_sequence where name = 'User'"));
        last = std::max(last, rs.integer(QStringLiteral("seq")));
    }
    // With a highest id of 7 and a sequence of 9, last is 9 and the next id 10. A last equal to
    // kLastPersonID leaves none.
    return last < kLastPersonID;
}

// Reads User afresh instead of using rs_, which in CLoginUser holds only some of the rows. If rows
// 1 and 4 are login administrators, asking about 4 stops at row 1 with false; if only row 4 is,
// the loop ends with true.
bool CPersons::isLastAdministrator(qint64 id) {
    bool found = false;
    for (auto rs = db_.openRecordset(QStringLiteral("select PersonID, PersonName, PersonLevel from User")); !rs.eof();
         rs.moveNext()) {
        if (!IsLoginAdministrator(rs.text(QStringLiteral("PersonName")), rs.text(QStringLiteral("PersonLevel"))))
            continue;
        if (rs.value(QStringLiteral("PersonID")).toLongLong() != id)
            return false;
        found = true;
    }
    // Books that have none already can only gain one.
    return found;
}

// Reading goes through the setters, so Person can differ from the row: a state stored as "ny" is
// read as "NY", and the next save writes it back that way. The dirty flag is left alone.
void CPersons::ReadRecord() {
    CPerson& p = *person_;
    p.setPersonLevel(rs_.text("PersonLevel"));
    p.setPassWord(rs_.text("PassWord"));
    p.setPersonName(rs_.text("PersonName"));
    p.setAddress(rs_.text("Address"));
    p.setCity(rs_.text("City"));
    p.setState(rs_.text("State"));
    p.setZipCode(rs_.text("ZipCode"));
    p.setCompany(rs_.text("Company"));
    p.setTitle(rs_.text("Title"));
    p.setDepartment(rs_.text("Department"));
    p.setPhone(rs_.text("Phone"));
    p.setFAX(rs_.text("FAX"));
    p.setEMail(rs_.text("EMail"));
    p.setNotes(rs_.text("Notes"));
    p.setID(rs_.value("PersonID").toLongLong());
}

void CPersons::WriteRecord() {
    const CPerson& p = *person_;
    // An edit applies to the record set's current row, so that must be this person's row.
    if (p.ID() != 0)
        rs_.edit();
    else
        rs_.addNew();
    try {
        rs_.setValue("PersonLevel", p.PersonLevel());
        rs_.setValue("PassWord", p.PassWord());
        rs_.setValue("PersonName", p.PersonName());
        rs_.setValue("Address", p.Address());
        rs_.setValue("City", p.City());
        rs_.setValue("State", p.State());
        rs_.setValue("ZipCode", p.ZipCode());
        rs_.setValue("Company", p.Company());
        rs_.setValue("Title", p.Title());
        rs_.setValue("Department", p.Department());
        rs_.setValue("Phone", p.Phone());
        rs_.setValue("FAX", p.FAX());
        rs_.setValue("EMail", p.EMail());
        rs_.setValue("Notes", p.Notes());
        rs_.update();
    } catch (...) {
        // A failure to cancel is swallowed so that the caller gets the error that stopped the
        // write.
        try { rs_.cancelUpdate(); } catch (...) {}
        throw;
    }
    // Standing on the written row lets the id given to a new person be read, and makes a following
    // edit hit the same row.
    rs_.setBookmark(rs_.lastModified());
    person_->setID(rs_.value("PersonID").toLongLong());
}
