#pragma once
// The program's help: HTML pages opened in the desktop's browser.
#include <QString>

namespace forms {

enum class HelpResult { Opened, Missing, Failed };

// Opens the page at `path` with the desktop; Missing when there is no such file.
HelpResult openHelpPage(const QString& path);

}  // namespace forms
