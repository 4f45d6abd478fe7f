#include "cli/FolderArguments.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace phonalyx::cli {
namespace {

class FolderArgumentsTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::string path(const char* relative) const
    {
        return (temp.path() + QLatin1Char('/') + QString::fromUtf8(relative)).toStdString();
    }
    void makeFile(const char* relative) const
    {
        const QString file = QString::fromStdString(path(relative));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile created(file);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    }
};

TEST_F(FolderArgumentsTest, FolderBecomesItsFilesAndOtherPathsStayAsGiven)
{
    makeFile("tree/a.csv");
    makeFile("tree/sub/b.csv");
    const ExpandedPaths expanded = expandPaths({path("missing.csv"), path("tree")});
    EXPECT_EQ(expanded.files, (std::vector<std::string>{path("missing.csv"), path("tree/a.csv"),
                                                        path("tree/sub/b.csv")}));
    EXPECT_TRUE(expanded.failures.empty());
}

TEST_F(FolderArgumentsTest, AFolderTheWalkCannotReadGivesOneFailureNamingIt)
{
    makeFile("tree/a.csv");
    makeFile("tree/A/b.csv");
    makeFile("tree/B/c.csv");
    const QString tree = QString::fromStdString(path("tree"));
    // Two failures in one folder still make one line.
    const auto failing = [&](const QString& folder) -> QStringList {
        if (folder != tree + QLatin1Char('/'))
            throw Failure(75, QStringLiteral("Path/File access error\r\n"));
        return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    };
    const ExpandedPaths expanded = expandPaths({path("tree")}, failing);
    EXPECT_EQ(expanded.files, (std::vector<std::string>{path("tree/a.csv"), path("tree/A/b.csv"),
                                                        path("tree/B/c.csv")}));
    ASSERT_EQ(expanded.failures.size(), 1u);
    EXPECT_EQ(expanded.failures[0],
              (FolderFailure{path("tree"), "Not every file in this folder could be listed: "
                                           "Path/File access error"}));
}

TEST_F(FolderArgumentsTest, NamesThatAreNotTextAreReportedNotDroppedSilently)
{
    makeFile("tree/a.csv");
    makeFile("tree/sub/b.csv");
    // Latin-1 names, as an old archive unpacks them: no UTF-8 text reaches
    // them, so they are made and removed here by their bytes.
    const std::string root = temp.path().toStdString();
    struct Created {
        std::vector<std::string> files;
        ~Created()
        {
            for (const auto& file : files)
                ::unlink(file.c_str());
        }
    } created;
    for (const char* name : {"/tree/caf\xE9.csv", "/tree/sub/d\xE9j\xE0.csv"}) {
        const std::string file = root + name;
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0)
            GTEST_SKIP() << "this file system refuses names that are not UTF-8";
        ::close(fd);
        created.files.push_back(file);
    }
    const ExpandedPaths expanded = expandPaths({path("tree")});
    EXPECT_EQ(expanded.files,
              (std::vector<std::string>{path("tree/a.csv"), path("tree/sub/b.csv")}));
    ASSERT_EQ(expanded.failures.size(), 1u);
    EXPECT_EQ(expanded.failures[0].reason,
              "Not every file in this folder could be listed: the name of " + created.files[0] +
                  " and 1 more is not UTF-8 text, so it cannot be opened by its name.");
}

} // namespace
} // namespace phonalyx::cli
