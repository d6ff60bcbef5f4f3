#pragma once
// The account-set status record (the one row of Status), read and written through the connection
// it is given. It never closes that connection: its caller does.
#include "platform/engine/Engine.h"

#include <QString>

class Cinformation {
public:
    static constexpr qint64 kCreateError = kObjectErrorBase + 2513;  // 0x800409D1

    // Loads the first Status row. Raises kCreateError when the row set cannot be opened (a null or
    // closed connection among the causes).
    explicit Cinformation(engine::Database db);
    ~Cinformation();
    Cinformation(const Cinformation&) = delete;
    Cinformation& operator=(const Cinformation&) = delete;

    QString Year() const { return year_; }
    QString Month() const { return month_; }
    QString StartMonth() const { return startMonth_; }
    QString Company() const { return company_; }
    QString HyName() const { return hyName_; }
    bool IniInfo() const { return iniInfo_; }
    bool IsHsxm() const { return isHsxm_; }
    bool IsHssl() const { return isHssl_; }
    bool IsCompany() const { return isCompany_; }

    // Text setters store the value trimmed and in proper case.
    void setYear(const QString& value);
    void setMonth(const QString& value);
    void setStartMonth(const QString& value);
    void setCompany(const QString& value);
    void setHyName(const QString& value);
    void setIniInfo(bool value) { iniInfo_ = value; }
    void setIsHsxm(bool value) { isHsxm_ = value; }
    void setIsHssl(bool value) { isHssl_ = value; }
    void setIsCompany(bool value) { isCompany_ = value; }

    // Writes all nine fields into the row. Failures reach the caller.
    void Save();

private:
    void LoadStatus();
    void StoreStatus();
    void writeFields();

    engine::Recordset rs_;
    QString year_, month_, startMonth_, company_, hyName_;
    bool iniInfo_ = false, isHsxm_ = false, isHssl_ = false, isCompany_ = false;
};
