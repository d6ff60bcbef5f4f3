#pragma once
// Texts as typed or pasted with a control character in them, and what a stored text keeps of them.
#include <QString>
#include <vector>

namespace testing_support {

struct ControlCharacterCase {
    const char* name;
    QString typed;
    QString kept;
};

inline std::vector<ControlCharacterCase> controlCharacterCases() {
    const auto around = [](const QString& inner) { return QStringLiteral("差旅") + inner + QStringLiteral("费"); };
    const QString kept = QStringLiteral("差旅费");
    return {
        {"NUL", around(QString(QChar(0x00))), kept},
        {"ESC", around(QString(QChar(0x1B))), kept},
        {"CR", around(QString(QChar(0x0D))), kept},
        {"LF", around(QString(QChar(0x0A))), kept},
        {"TAB", around(QString(QChar(0x09))), kept},
        {"CR LF", around(QStringLiteral("\r\n")), kept},
        {"DEL", around(QString(QChar(0x7F))), kept},
        {"line separator", around(QString(QChar(0x2028))), kept},
        {"at both ends", QStringLiteral("\x1b[31m") + kept + QStringLiteral("\n"), QStringLiteral("[31m") + kept},
    };
}

}  // namespace testing_support
