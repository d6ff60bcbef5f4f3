// The start-up messages the supplied help quotes are the ones the program shows.
#include "platform/forms/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

TEST(SuppliedHelp, StartPageQuotesTheMessageForMissingBooks) {
    QFile page(QDir(QStringLiteral(QV_HELP_DIR)).filePath(QStringLiteral("start.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // The page writes "…" where the program names the file.
    const QString shown = forms::unusableBooksText(QStringLiteral("…"), ENOENT);
    EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
}
