#include "app/startup/DesktopFolder.h"

#include "base/Failure.h"
#include "tests/support/QtPrinters.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

TEST(DesktopFolderTest, EndsInExactlyOneSeparator)
{
    EXPECT_EQ(DesktopFolderFrom(QStringLiteral("/home/ann/Desktop")),
              QStringLiteral("/home/ann/Desktop/"));
    EXPECT_EQ(DesktopFolderFrom(QStringLiteral("/home/ann/Desktop/")),
              QStringLiteral("/home/ann/Desktop/"));
    EXPECT_EQ(DesktopFolderFrom(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(DesktopFolderTest, NoDesktopPathIsAFailure)
{
    EXPECT_THROW(DesktopFolderFrom(QString()), Failure);
}

TEST(DesktopFolderTest, UsesThePlatformDesktopLocation)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        GTEST_SKIP() << "the platform names no desktop folder here";
    EXPECT_EQ(DesktopFolder(), DesktopFolderFrom(desktop));
}

} // namespace
} // namespace phonalyx
