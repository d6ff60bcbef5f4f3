#include "app/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {
// The defaults of a fresh installation; an installation changes them in its settings file.
constexpr const char* kDefaultWorkgroupUser = "TelvorMaskinRune";
constexpr const char* kDefaultWorkgroupPassword = "q7#Lw&Zp+3;Rd%";
constexpr const char* kDefaultDatabasePassword = "Dorvask_Lume";

// The file is "key=value" lines under "[Section]" headers. A value is everything after the first
// "=" to the end of the line, surrounding blanks trimmed: secrets hold ";", ",", "=", "#" and
// quotes, so nothing in it is taken as a comment, a list or an escape. Only a value wholly inside
// double quotes is read with backslash escapes; save() writes that form for a value that would
// not come back otherwise (surrounding blanks, control characters, quotes at both ends), and
// earlier versions of the program wrote it for any value holding ";", "," or "=".

QString sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool isHeader(const QString& line) {
    const QString t = line.trimmed();
    return t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']');
}

// The key of a "key=value" line; empty for anything else (blank lines, comments, headers).
QString keyOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || isHeader(t))
        return QString();
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString unquoted(const QString& quoted) {
    const QString s = quoted.mid(1, quoted.size() - 2);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != u'\\' || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const QChar e = s[++i];
        switch (e.unicode()) {
        case u'a': out += u'\a'; break;
        case u'b': out += u'\b'; break;
        case u'f': out += u'\f'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'v': out += u'\v'; break;
        case u'"':
        case u'\'':
        case u'?':
        case u'\\': out += e; break;
        case u'x': {
            char32_t value = 0;
            while (i + 1 < s.size() && hexDigit(s[i + 1]) >= 0)
                value = (value << 4) | char32_t(hexDigit(s[++i]));
            out += QChar(char16_t(value));
            break;
        }
        default:
            if (e >= u'0' && e <= u'7') {
                char32_t value = e.unicode() - u'0';
                while (i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'7')
                    value = (value << 3) | char32_t(s[++i].unicode() - u'0');
                out += QChar(char16_t(value));
            } else {
                out += u'\\';
                out += e;
            }
        }
    }
    // A text that began with "@" was written with it doubled.
    if (out.startsWith(QLatin1String("@@")))
        out.remove(0, 1);
    return out;
}

QString valueOf(const QString& line) {
    const QString v = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        return unquoted(v);
    return v;
}

bool isControl(QChar c) {
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

// The value as save() writes it: as it is, unless reading it back would change it.
QString written(const QString& value) {
    const bool wrapped = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    if (!wrapped && value == value.trimmed() && std::none_of(value.begin(), value.end(), isControl))
        return value;
    QString out = QStringLiteral("\"");
    if (value.startsWith(u'@'))
        out += u'@';
    bool afterHex = false;
    for (const QChar c : value) {
        const bool hex = isControl(c) || (afterHex && hexDigit(c) >= 0);
        afterHex = false;
        if (c == u'\\' || c == u'"') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (hex) {
            out += QLatin1String("\\x") + QString::number(c.unicode(), 16);
            afterHex = true;
        } else {
            out += c;
        }
    }
    return out + u'"';
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first "key=value" line of the section holding the key.
std::optional<qsizetype> find(const QStringList& lines, const QString& section, const QString& key) {
    QString current;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isHeader(lines[i]))
            current = sectionOf(lines[i]);
        else if (current == section && keyOf(lines[i]) == key)
            return i;
    }
    return std::nullopt;
}

struct Values {
    QStringList lines;
    QString get(const char* section, const char* key, const QString& fallback = QString()) const {
        const auto at = find(lines, QString::fromLatin1(section), QString::fromLatin1(key));
        return at ? valueOf(lines[*at]) : fallback;
    }
    // Replaces the key's line, or adds it at the end of its section (the section at the end of
    // the file when there is none); every other line stays as it was.
    void set(const char* section, const char* key, const QString& value) {
        const QString name = QString::fromLatin1(section);
        const QString line = QString::fromLatin1(key) + u'=' + written(value);
        if (const auto at = find(lines, name, QString::fromLatin1(key))) {
            lines[*at] = line;
            return;
        }
        qsizetype header = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (isHeader(lines[i]) && sectionOf(lines[i]) == name)
                header = i;
        if (header < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(u'[' + name + u']');
            lines.append(line);
            return;
        }
        qsizetype end = header + 1;
        while (end < lines.size() && !isHeader(lines[end]))
            ++end;
        while (end > header + 1 && lines[end - 1].trimmed().isEmpty())
            --end;
        lines.insert(end, line);
    }
};

bool isTrue(const QString& text) {
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

}  // namespace

InstallationSettings InstallationSettings::load(const QString& folder) {
    const Values file{readLines(QDir(folder).filePath(kFileName))};
    InstallationSettings s;
    s.workgroupUser = file.get("Connection", "WorkgroupUser", QString::fromUtf8(kDefaultWorkgroupUser));
    s.workgroupPassword = file.get("Connection", "WorkgroupPassword", QString::fromUtf8(kDefaultWorkgroupPassword));
    s.databasePassword = file.get("Connection", "DatabasePassword", QString::fromUtf8(kDefaultDatabasePassword));
    s.organisation = file.get("Program", "Organisation");
    s.sysInfoCommand = file.get("Program", "SysInfoCommand");
    s.pdfFolder = file.get("Program", "PdfFolder");
    s.eventLogFile = file.get("Program", "EventLogFile");
    s.minimumHashCost = isTrue(file.get("Program", "MinimumHashCost"));
    return s;
}

void InstallationSettings::save(const QString& folder) const {
    const QString path = QDir(folder).filePath(kFileName);
    Values file{readLines(path)};
    file.set("Connection", "WorkgroupUser", workgroupUser);
    file.set("Connection", "WorkgroupPassword", workgroupPassword);
    file.set("Connection", "DatabasePassword", databasePassword);
    file.set("Program", "Organisation", organisation);
    file.set("Program", "SysInfoCommand", sysInfoCommand);
    file.set("Program", "PdfFolder", pdfFolder);
    file.set("Program", "EventLogFile", eventLogFile);
    file.set("Program", "MinimumHashCost", minimumHashCost ? QStringLiteral("true") : QStringLiteral("false"));

    // Owner-only before any secret is written into it; the old file stays whole until the new
    // one is complete.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.write((file.lines.join(u'\n') + u'\n').toUtf8());
    if (out.commit())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString InstallationSettings::pdfFolderOrDefault() const {
    return pdfFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : pdfFolder;
}
