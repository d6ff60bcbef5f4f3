#include "app/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
// The defaults of a fresh installation; an installation changes them in its settings file.
constexpr const char* kDefaultWorkgroupUser = "TelvorMaskinRune";
constexpr const char* kDefaultWorkgroupPassword = "q7#Lw&Zp+3;Rd%";
constexpr const char* kDefaultDatabasePassword = "Dorvask_Lume";
}  // namespace

InstallationSettings InstallationSettings::load(const QString& folder) {
    QSettings file(QDir(folder).filePath(kFileName), QSettings::IniFormat);
    InstallationSettings s;
    s.workgroupUser = file.value("Connection/WorkgroupUser", kDefaultWorkgroupUser).toString();
    s.workgroupPassword = file.value("Connection/WorkgroupPassword", kDefaultWorkgroupPassword).toString();
    s.databasePassword = file.value("Connection/DatabasePassword", kDefaultDatabasePassword).toString();
    s.organisation = file.value("Program/Organisation").toString();
    s.sysInfoCommand = file.value("Program/SysInfoCommand").toString();
    s.pdfFolder = file.value("Program/PdfFolder").toString();
    s.eventLogFile = file.value("Program/EventLogFile").toString();
    s.minimumHashCost = file.value("Program/MinimumHashCost", false).toBool();
    return s;
}

void InstallationSettings::save(const QString& folder) const {
    const QString path = QDir(folder).filePath(kFileName);
    // Create the file owner-only before any secret is written into it.
    {
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    QSettings file(path, QSettings::IniFormat);
    file.setValue("Connection/WorkgroupUser", workgroupUser);
    file.setValue("Connection/WorkgroupPassword", workgroupPassword);
    file.setValue("Connection/DatabasePassword", databasePassword);
    file.setValue("Program/Organisation", organisation);
    file.setValue("Program/SysInfoCommand", sysInfoCommand);
    file.setValue("Program/PdfFolder", pdfFolder);
    file.setValue("Program/EventLogFile", eventLogFile);
    file.setValue("Program/MinimumHashCost", minimumHashCost);
    file.sync();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString InstallationSettings::pdfFolderOrDefault() const {
    return pdfFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : pdfFolder;
}
