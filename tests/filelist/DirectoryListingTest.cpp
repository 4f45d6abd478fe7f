#include "filelist/DirectoryListing.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

TEST(DirectoryListingTest, OrderComparesUpperCaseFormsCharacterByCharacter)
{
    QStringList names{"b.xls", "_x", "A.xls", "a1", "B", "~$a", "Z", "a.xlsx", "10", "9", "ä"};
    std::sort(names.begin(), names.end(), windowsNameLess);
    // Upper-case code units: digits < letters < "_" (5F) < "~" (7E) < non-ASCII.
    EXPECT_EQ(names, (QStringList{"10", "9", "A.xls", "a.xlsx", "a1", "B", "b.xls", "Z", "_x",
                                  "~$a", "ä"}));
}

TEST(DirectoryListingTest, NamesDifferingOnlyInCaseKeepAFixedOrder)
{
    EXPECT_TRUE(windowsNameLess(QStringLiteral("ABC"), QStringLiteral("abc")));
    EXPECT_FALSE(windowsNameLess(QStringLiteral("abc"), QStringLiteral("ABC")));
    EXPECT_FALSE(windowsNameLess(QStringLiteral("abc"), QStringLiteral("abc")));
}

TEST(DirectoryListingTest, PatternsMatchLikeAWindowsDirectorySearch)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"book.xls", "*.*", true},     {"README", "*.*", true},      {".hidden", "*.*", true},
        {"book.xls", "*.xls", true},   {"BOOK.XLS", "*.xls", true},  {"book.xlsx", "*.xls", false},
        {"book.xlsx", "*.xl*", true},  {"book.xlsm", "*.xl*", true}, {"book.csv", "*.xl*", false},
        {"book.xls", "*..xls", false}, {"a.b.xls", "*.xls", true},   {"book.txt", "*.t?t", true},
        {"book.tt", "*.t?t", false},   {"book", "*.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.matches)
            << c.name << " against " << c.pattern;
}

TEST(DirectoryListingTest, ListsOneKindHiddenIncludedInListingOrder)
{
    QTemporaryDir temp;
    const QDir dir(temp.path());
    for (const char* folder : {"b", "A", ".git"})
        ASSERT_TRUE(dir.mkdir(QString::fromLatin1(folder)));
    for (const char* file : {"z.xls", ".dot", "C.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("A")), dir.filePath(QStringLiteral("L"))));
    EXPECT_EQ(listFolder(temp.path(), EntryKind::Folders), (QStringList{".git", "A", "b", "L"}));
    EXPECT_EQ(listFolder(temp.path(), EntryKind::Files), (QStringList{".dot", "C.txt", "z.xls"}));
}

TEST(DirectoryListingTest, MissingFolderFailsAsPathNotFoundNamingIt)
{
    QTemporaryDir temp;
    const QString missing = temp.filePath(QStringLiteral("gone"));
    try {
        listFolder(missing, EntryKind::Files);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), FailureNumber::PathNotFound);
        EXPECT_TRUE(failure.description().contains(missing));
    }
}

} // namespace
} // namespace phonalyx
