#pragma once
// Settings of one installation, kept in "quorvex.conf" in the program folder (mode 0600).
// The three connection secrets are never logged or shown.
#include <QString>

struct InstallationSettings {
    QString workgroupUser;
    QString workgroupPassword;
    QString databasePassword;
    QString organisation;     // shown in the about box
    QString sysInfoCommand;   // system-information program of the about box; empty: none
    QString pdfFolder;        // where printing writes PDF files when no printer is installed
                              // (empty: the user's documents folder, see pdfFolderOrDefault)
    QString eventLogFile;     // empty: the event log goes to syslog
    bool minimumHashCost = false;  // cheap password hashing (tests only)

    static constexpr const char* kFileName = "quorvex.conf";
    // Reads the file in `folder`; missing keys (or a missing file) take the defaults. The file
    // holds "key=value" lines under [Connection] and [Program]; each value is read exactly as
    // written to the end of its line, surrounding blanks trimmed. A value wholly in double quotes
    // is read with backslash escapes (\\, \", \n, \t, \xHHHH).
    static InstallationSettings load(const QString& folder);
    QString pdfFolderOrDefault() const;
    // Writes the values into the file with owner-only permissions, keeping its other lines
    // (comments, keys of others). A value goes in as it is, or quoted when reading it back would
    // change it (surrounding blanks, control characters, double quotes at both ends).
    void save(const QString& folder) const;
};
