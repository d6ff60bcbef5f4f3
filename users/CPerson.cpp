/*
 * Brings a person's text into the form in which it is stored. The setters defined here fix case at
 * once but leave length alone; keepStorable applies the length limits later, to every text field
 * but the password. CPersons::Save calls it before its own checks, so what is checked is what is
 * written.
 */
#include "users/CPerson.h"

#include "app/modFunction.h"

QString CPerson::fieldText(const QString& text, int length, bool multiLine) {
    return FieldText(text, length, multiLine);
}

void CPerson::setPersonLevel(const QString& v) { personLevel_ = ProperCase(v); }
void CPerson::setAddress(const QString& v) { address_ = ProperCase(v); }
void CPerson::setCity(const QString& v) { city_ = ProperCase(v); }
void CPerson::setCompany(const QString& v) { company_ = ProperCase(v); }
void CPerson::setPersonName(const QString& v) { personName_ = ProperCase(v); }
void CPerson::setState(const QString& v) { state_ = v.trimmed().toUpper(); }

void CPerson::keepStorable() {
    // Through the setters again: a cut may leave a blank at the end.
    setPersonLevel(fieldText(personLevel_, kLevelLength));
    setAddress(fieldText(address_, kAddressLength));
    setCity(fieldText(city_, kCityLength));
    setCompany(fieldText(company_, kCompanyLength));
    setPersonName(fieldText(personName_, kNameLength));
    setState(fieldText(state_, kStateLength));
    // The setters of the fields from here on store text as given, so assigning the member directly
    // loses nothing.
    department_ = fieldText(department_, kDepartmentLength);
    email_ = fieldText(email_, kEMailLength);
    fax_ = fieldText(fax_, kFaxLength);
    notes_ = fieldText(notes_, kNotesLength, true);
    phone_ = fieldText(phone_, kPhoneLength);
    title_ = fieldText(title_, kTitleLength);
    zipCode_ = fieldText(zipCode_, kZipCodeLength);
}
