#include "filelist/FileAttributes.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace phonalyx {
namespace {

class FileAttributesTest : public testing::Test {
protected:
    QTemporaryDir temp;
    QString make(const char* name, bool folder = false) const
    {
        const QString path = temp.filePath(QString::fromLatin1(name));
        if (folder) {
            EXPECT_TRUE(QDir().mkdir(path));
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return path;
    }
};

TEST_F(FileAttributesTest, ValuesAreDerivedFromTheFileSystem)
{
    const bool root = ::geteuid() == 0;
    const QString readOnly = make("locked.xls");
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    QFile::link(make("target", true), temp.filePath(QStringLiteral("link")));
    QFile::link(temp.filePath(QStringLiteral("nowhere")),
                temp.filePath(QStringLiteral("dangling")));
    struct Case {
        QString path;
        int value;
    };
    const Case cases[] = {
        {make("book.xls"), 32},
        {make(".writable"), 34},
        {make("folder", true), 16},
        {make(".folder", true), 18},
        {readOnly, root ? 32 : 33},
        {temp.filePath(QStringLiteral("link")), 1040},
        {temp.filePath(QStringLiteral("link/")), 1040},
        {temp.filePath(QStringLiteral("dangling")), 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileAttributesOf(c.path), c.value) << c.path.toStdString();
}

TEST_F(FileAttributesTest, MissingPathFailsAsPathNotFound)
{
    try {
        FileAttributesOf(temp.filePath(QStringLiteral("missing")));
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), FailureNumber::PathNotFound);
    }
}

TEST(IsRootFolderTest, OnlyTheRootOfTheFileSystem)
{
    EXPECT_TRUE(IsRootFolder(QStringLiteral("/")));
    EXPECT_TRUE(IsRootFolder(QStringLiteral("//")));
    EXPECT_FALSE(IsRootFolder(QStringLiteral("/home/")));
    EXPECT_FALSE(IsRootFolder(QString()));
}

} // namespace
} // namespace phonalyx
