#include "base/ProgramFolder.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

class ProgramFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
    }
    QString path(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    void makeFile(const QString& relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir root;
};

TEST_F(ProgramFolderTest, FilesBesideTheProgramComeFirst)
{
    makeFile(QStringLiteral("bin/Samples/a.xlsx"));
    makeFile(QStringLiteral("share/phonalyx/HAND-M.CUR"));
    EXPECT_EQ(ProgramFolder(path(QStringLiteral("bin"))), path(QStringLiteral("bin")));
}

TEST_F(ProgramFolderTest, AnInstalledProgramLooksInItsShareFolder)
{
    makeFile(QStringLiteral("share/phonalyx/Samples/a.xlsx"));
    EXPECT_EQ(ProgramFolder(path(QStringLiteral("bin"))), path(QStringLiteral("share/phonalyx")));
}

TEST_F(ProgramFolderTest, WithNothingShippedAnywhereItIsTheProgramsOwnFolder)
{
    QDir().mkpath(path(QStringLiteral("share/phonalyx")));
    EXPECT_EQ(ProgramFolder(path(QStringLiteral("bin"))), path(QStringLiteral("bin")));
}

} // namespace
} // namespace phonalyx
