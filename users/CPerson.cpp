#include "users/CPerson.h"

#include "app/modFunction.h"

void CPerson::setPersonLevel(const QString& v) { personLevel_ = ProperCase(v); }
void CPerson::setAddress(const QString& v) { address_ = ProperCase(v); }
void CPerson::setCity(const QString& v) { city_ = ProperCase(v); }
void CPerson::setCompany(const QString& v) { company_ = ProperCase(v); }
void CPerson::setPersonName(const QString& v) { personName_ = ProperCase(v); }
void CPerson::setState(const QString& v) { state_ = v.trimmed().toUpper(); }
