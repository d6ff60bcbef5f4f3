#include "platform/forms/Help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace forms {

HelpResult openHelpPage(const QString& path) {
    const QFileInfo page(path);
    if (path.isEmpty() || !page.isFile())
        return HelpResult::Missing;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(page.absoluteFilePath())) ? HelpResult::Opened
                                                                                   : HelpResult::Failed;
}

}  // namespace forms
