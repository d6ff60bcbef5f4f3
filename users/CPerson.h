#pragma once
// One row of User as the windows see it. Setters normalise what they store.
#include <QString>

class CPerson {
public:
    static constexpr qint64 kCreateError = 0x80040000LL + 2512;  // 0x800409D0

    // The longest text each field keeps; the boxes of the user window take no more.
    static constexpr int kNameLength = 16, kLevelLength = 16, kAddressLength = 64, kCityLength = 16,
                         kStateLength = 8, kZipCodeLength = 10, kCompanyLength = 32, kTitleLength = 32,
                         kDepartmentLength = 32, kPhoneLength = 14, kFaxLength = 14, kEMailLength = 100,
                         kNotesLength = 255;
    // Text as a field keeps it (FieldText of modFunction.h, which the books' other stored texts
    // go through too), no longer than `length`.
    static QString fieldText(const QString& text, int length, bool multiLine = false);

    QString PersonLevel() const { return personLevel_; }
    QString Address() const { return address_; }
    QString City() const { return city_; }
    QString Company() const { return company_; }
    QString Department() const { return department_; }
    QString EMail() const { return email_; }
    QString FAX() const { return fax_; }
    QString PersonName() const { return personName_; }
    qint64 ID() const { return id_; }
    QString PassWord() const { return password_; }
    QString Notes() const { return notes_; }
    QString Phone() const { return phone_; }
    QString State() const { return state_; }
    QString Title() const { return title_; }
    QString ZipCode() const { return zipCode_; }

    // Trimmed and in proper case.
    void setPersonLevel(const QString& v);
    void setAddress(const QString& v);
    void setCity(const QString& v);
    void setCompany(const QString& v);
    void setPersonName(const QString& v);
    // Trimmed and in upper case.
    void setState(const QString& v);
    // Exactly as given.
    void setDepartment(const QString& v) { department_ = v; }
    void setEMail(const QString& v) { email_ = v; }
    void setFAX(const QString& v) { fax_ = v; }
    void setID(qint64 v) { id_ = v; }
    void setPassWord(const QString& v) { password_ = v; }
    void setNotes(const QString& v) { notes_ = v; }
    void setPhone(const QString& v) { phone_ = v; }
    void setTitle(const QString& v) { title_ = v; }
    void setZipCode(const QString& v) { zipCode_ = v; }

    // Keeps of every typed field only what fieldText keeps with the field's length (the stored
    // password value stays exactly as it is).
    void keepStorable();

private:
    QString personLevel_, address_, city_, company_, department_, email_, fax_, personName_;
    qint64 id_ = 0;
    QString password_, notes_, phone_, state_, title_, zipCode_;
};
