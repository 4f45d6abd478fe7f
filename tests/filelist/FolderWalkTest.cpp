#include "filelist/FolderWalk.h"

#include "base/Failure.h"
#include "base/GuardedHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace phonalyx {
namespace {

class FolderWalkTest : public testing::Test {
protected:
    QTemporaryDir temp;
    // The failures of the last walk.
    std::vector<StepFailure> failures;
    QString root() const { return temp.path() + QStringLiteral("/R"); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(root())); }

    void makeFolder(const QString& relative) const
    {
        ASSERT_TRUE(QDir().mkpath(root() + QLatin1Char('/') + relative));
    }
    void makeFile(const QString& relative) const
    {
        QFile file(root() + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }
    // Paths under R written relative to it, for readable expectations.
    QStringList relative(const QStringList& paths) const
    {
        QStringList result;
        for (const QString& path : paths)
            result.append(path.startsWith(root()) ? QStringLiteral("R") + path.mid(root().size())
                                                  : path);
        return result;
    }
    QStringList subdirectories(std::function<QStringList(const QString&)> lister = {})
    {
        QStringList folders{root() + QLatin1Char('/')};
        const FolderWalk walk{[] {}, [](const QString&) {}, std::move(lister), {}, {}};
        failures = GetSubDirectories2016(folders, true, walk);
        return relative(folders);
    }
    QStringList treeFiles(const QString& pattern = QStringLiteral("*.*"))
    {
        FolderTree tree = folderTreeFiles(root(), pattern, kListDropLocation, [] {});
        failures = std::move(tree.failures);
        return relative(tree.files);
    }
};

TEST_F(FolderWalkTest, FoldersComeBreadthFirstGroupedByParentInListingOrder)
{
    // Created out of order, so that only the walk's own ordering can pass.
    for (const char* folder : {"B/B1", "A/A2", "A/A1/A1x"})
        makeFolder(QString::fromLatin1(folder));
    EXPECT_EQ(subdirectories(),
              (QStringList{"R/", "R/A/", "R/B/", "R/A/A1/", "R/A/A2/", "R/B/B1/", "R/A/A1/A1x/"}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(FolderWalkTest, SubfolderWithUnsafeNameIsSkippedWithEverythingBelowIt)
{
    makeFolder(QStringLiteral("ok/deep"));
    makeFolder(QStringLiteral("bad\x01name/deep"));
    makeFolder(QStringLiteral("dash\u0096/deep"));
    makeFile(QStringLiteral("bad\x01name/deep/x.xls"));
    EXPECT_EQ(subdirectories(), (QStringList{"R/", "R/ok/", "R/ok/deep/"}));
    EXPECT_EQ(treeFiles(), QStringList());
}

TEST_F(FolderWalkTest, RefusedOrMissingSubfolderIsDroppedWithoutMessage)
{
    makeFolder(QStringLiteral("A/A1"));
    makeFolder(QStringLiteral("locked/inner"));
    makeFile(QStringLiteral("locked/a.xls"));
    const QString locked = root() + QStringLiteral("/locked/");
    const auto refuse = [&](const QString& folder) -> QStringList {
        if (folder == locked)
            throw Failure(FailureNumber::PermissionDenied, QStringLiteral("Permission denied"));
        return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    };
    EXPECT_EQ(subdirectories(refuse), (QStringList{"R/", "R/A/", "R/A/A1/"}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(FolderWalkTest, RealUnreadableSubfolderIsDroppedWithoutMessage)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where permissions do not stop reads; the refused "
                        "case is covered through the listing seam";
    makeFolder(QStringLiteral("locked/inner"));
    makeFolder(QStringLiteral("open"));
    const QByteArray locked = QFile::encodeName(root() + QStringLiteral("/locked"));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    const QStringList folders = subdirectories();
    ::chmod(locked.constData(), 0700);
    EXPECT_EQ(folders, (QStringList{"R/", "R/open/"}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(FolderWalkTest, OtherListingFailureIsReportedAndTheWalkGoesOn)
{
    makeFolder(QStringLiteral("A/A1"));
    makeFolder(QStringLiteral("B/B1"));
    const QString broken = root() + QStringLiteral("/A/");
    const auto failing = [&](const QString& folder) -> QStringList {
        if (folder == broken)
            throw Failure(75, QStringLiteral("Path/File access error"));
        return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    };
    EXPECT_EQ(subdirectories(failing), (QStringList{"R/", "R/A/", "R/B/", "R/B/B1/"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].location, kGetSubDirectoriesLocation);
    EXPECT_EQ(failures[0].line, 118);
    EXPECT_EQ(failures[0].failure.number(), 75);
    EXPECT_EQ(failures[0].failure.description(), QStringLiteral("Path/File access error"));
}

TEST_F(FolderWalkTest, AddsAcceptedFilesFolderByFolderSkippingTildeAndHiddenArchive)
{
    makeFolder(QStringLiteral("sub"));
    makeFolder(QStringLiteral(".hidden folder"));
    for (const char* file :
         {"b.xlsx", "~$b.xlsx", "A.xls", ".hidden.xls", "sub/c.txt", ".hidden folder/d.xls"})
        makeFile(QString::fromLatin1(file));
    // A hidden file that is also read-only (35) is added; only exactly 34 is not.
    makeFile(QStringLiteral(".readonly.xls"));
    const QByteArray readOnly = QFile::encodeName(root() + QStringLiteral("/.readonly.xls"));
    ::chmod(readOnly.constData(), 0444);
    // Hidden folders are entered; only hidden system folders are not.
    QStringList expected{"R/A.xls", "R/b.xlsx", "R/.hidden folder/d.xls", "R/sub/c.txt"};
    // Root may write any file, so there the file is hidden + archive like the other.
    if (::geteuid() != 0)
        expected.insert(0, QStringLiteral("R/.readonly.xls"));
    EXPECT_EQ(treeFiles(), expected);
}

TEST_F(FolderWalkTest, PatternSelectsByExtension)
{
    for (const char* file : {"a.xls", "~$a.xls", "b.txt", "c.XLS", "d.xlsx"})
        makeFile(QString::fromLatin1(file));
    struct Case {
        const char* pattern;
        QStringList expected;
    };
    const Case cases[] = {
        {"*.xls", {"R/a.xls", "R/c.XLS"}},
        {"*.xl*", {"R/a.xls", "R/c.XLS", "R/d.xlsx"}},
        {"*..xls", {}},
        {"*.*", {"R/a.xls", "R/b.txt", "R/c.XLS", "R/d.xlsx"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(treeFiles(QString::fromLatin1(c.pattern)), c.expected) << c.pattern;
}

TEST_F(FolderWalkTest, LinkBackUpTheTreeIsEnteredOnce)
{
    makeFolder(QStringLiteral("A"));
    makeFile(QStringLiteral("A/a.xls"));
    makeFile(QStringLiteral("r.xls"));
    ASSERT_TRUE(QFile::link(root(), root() + QStringLiteral("/A/up")));
    EXPECT_EQ(treeFiles(), (QStringList{"R/r.xls", "R/A/a.xls"}));
}

TEST_F(FolderWalkTest, ListFilesInFolderLeavesFoldersOutAndAnswersEmptyForMissing)
{
    makeFolder(QStringLiteral("x.xls"));
    makeFile(QStringLiteral("b.xls"));
    makeFile(QStringLiteral("a.xls"));
    EXPECT_EQ(ListFilesInFolder(root(), QStringLiteral("*.xls")), (QStringList{"a.xls", "b.xls"}));
    EXPECT_EQ(ListFilesInFolder(root() + QStringLiteral("/missing"), QStringLiteral("*.*")),
              QStringList());
}

TEST_F(FolderWalkTest, WindowEventsRunBetweenFolders)
{
    makeFolder(QStringLiteral("A"));
    makeFolder(QStringLiteral("B"));
    int yields = 0;
    folderTreeFiles(root(), QStringLiteral("*.*"), kListDropLocation, [&yields] { ++yields; });
    EXPECT_GE(yields, 3);
}

} // namespace
} // namespace phonalyx
