#include "base/Paths.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

TEST(Paths, CollapseBackslashesFoldsDoubledSeparatorsInOnePass)
{
    struct Case {
        const char* path;
        const char* collapsed;
    };
    constexpr Case cases[] = {
        {"", ""},
        {"home//ann//out//a.xlsx", "home/ann/out/a.xlsx"},
        {"out///a.xlsx", "out//a.xlsx"},  // three in a row keep two
        {"out////a.xlsx", "out//a.xlsx"}, // four become two
        {"out/a.xlsx", "out/a.xlsx"},     // nothing doubled: unchanged
        {"/home/ann/a.xlsx", "/home/ann/a.xlsx"},
        {"//home//ann//a.xlsx", "/home/ann/a.xlsx"}, // absolute: one leading "/"
        {"////home//a.xlsx", "/home/a.xlsx"},
        {"///", "/"},
        {"/", "/"},
        {"out/", "out/"},
        {"/results//", "/results/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollapseBackslashes(QString::fromUtf8(c.path)), QString::fromUtf8(c.collapsed))
            << c.path;
}

TEST(Paths, FileNameOfTakesTheLastComponent)
{
    EXPECT_EQ(FileNameOf(QStringLiteral("/home/ann/Book 1.xlsx")), QStringLiteral("Book 1.xlsx"));
    EXPECT_EQ(FileNameOf(QStringLiteral("/home/ann/")), QString());
    EXPECT_EQ(FileNameOf(QStringLiteral("Book.xlsx")), QStringLiteral("Book.xlsx"));
    EXPECT_EQ(FileNameOf(QString()), QString());
}

TEST(Paths, ExistenceTestsNeverFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("b\u00FCcher.xlsx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString missing = dir.filePath(QStringLiteral("missing"));

    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_TRUE(FolderExists(QStringLiteral("/")));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(missing));
    EXPECT_FALSE(FolderExists(QString()));
    EXPECT_FALSE(FolderExists(QString::fromUtf16(u"a\0b", 3)));

    EXPECT_TRUE(PathExists(file));
    EXPECT_TRUE(PathExists(dir.path()));
    EXPECT_FALSE(PathExists(missing));
    EXPECT_FALSE(PathExists(QString()));
    EXPECT_FALSE(PathExists(file + QStringLiteral("/inside")));
}

} // namespace
} // namespace phonalyx
