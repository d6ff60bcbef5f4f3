/*
 * Keeps a row set on Status open for the object's whole life and holds the row's fields in memory.
 * The constructor reads them, the setters change only the copy in memory, and nothing is written
 * to the row until Save runs edit, the field writes and update in that order.
 */
#include "app/Cinformation.h"

#include "app/modFunction.h"

Cinformation::Cinformation(engine::Database db) {
    try {
        rs_ = db.openRecordset(QStringLiteral("select * from Status"));
    } catch (const NumberedError& e) {
        // Callers get one number for any NumberedError raised by the opening, with its own
        // description kept.
        throw NumberedError(kCreateError, QStringLiteral("Cinformation::initialize"), e.description());
    }
    LoadStatus();
}

Cinformation::~Cinformation() {
    try {
        // An exception must not leave a destructor, or the program would be terminated.
        rs_.close();
    } catch (...) {
    }
}

void Cinformation::setYear(const QString& value) { year_ = ProperCase(value); }
void Cinformation::setMonth(const QString& value) { month_ = ProperCase(value); }
void Cinformation::setStartMonth(const QString& value) { startMonth_ = ProperCase(value); }
void Cinformation::setCompany(const QString& value) { company_ = ProperCase(value); }
void Cinformation::setHyName(const QString& value) { hyName_ = ProperCase(value); }

void Cinformation::LoadStatus() {
    // A field that cannot be read stops the load; what is not loaded keeps its initial value.
    try {
        year_ = rs_.text("Year");
        month_ = rs_.text("Month");
        startMonth_ = rs_.text("StartMonth");
        company_ = rs_.text("Company");
        hyName_ = rs_.text("HyName");
        // Flags and names pair up by position, so both lists need the same order. A null in IsHsxm
        // leaves it and the two flags after it false, with IniInfo already loaded.
        bool* flags[] = {&iniInfo_, &isHsxm_, &isHssl_, &isCompany_};
        const char* names[] = {"IniInfo", "IsHsxm", "IsHssl", "IsCompany"};
        for (int i = 0; i < 4; ++i) {
            const QString name = QString::fromLatin1(names[i]);
            // A flag that is neither yes nor no (text, 2) raises, so it never enables anything.
            if (rs_.value(name).isNull())
                return;
            *flags[i] = rs_.flag(name);
        }
    } catch (const NumberedError&) {
    }
}

void Cinformation::Save() { StoreStatus(); }

void Cinformation::StoreStatus() {
    // This stands outside the try, so cancelUpdate runs only after an edit has begun.
    rs_.edit();
    try {
        writeFields();
    } catch (...) {
        // Leave the row set usable for the caller's next attempt.
        try { rs_.cancelUpdate(); } catch (...) {}
        // A failure of cancelUpdate is swallowed above, so the caller gets the error that stopped
        // the write.
        throw;
    }
}

void Cinformation::writeFields() {
    rs_.setValue("Year", year_);
    rs_.setValue("Month", month_);
    rs_.setValue("StartMonth", startMonth_);
    rs_.setValue("Company", company_);
    rs_.setValue("HyName", hyName_);
    rs_.setValue("IniInfo", iniInfo_);
    rs_.setValue("IsHsxm", isHsxm_);
    rs_.setValue("IsHssl", isHssl_);
    rs_.setValue("IsCompany", isCompany_);
    rs_.update();
}
