#include "filelist/FileTests.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace phonalyx {
namespace {

TEST(IsExistingFileTest, OnlyFilesThatOpen)
{
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("a.xls"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString unreadable = temp.filePath(QStringLiteral("secret.xls"));
    QFile(unreadable).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(unreadable).constData(), 0);
    QFile::link(file, temp.filePath(QStringLiteral("link.xls")));
    struct Case {
        QString path;
        bool exists;
    };
    const Case cases[] = {
        {file, true},
        {unreadable, true}, // the probe asks for no access rights
        {temp.filePath(QStringLiteral("link.xls")), true},
        {temp.path(), false},
        {temp.filePath(QStringLiteral("missing.xls")), false},
        {QString(), false},
        {file + QChar(0) + QStringLiteral("x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExistingFile(c.path), c.exists) << c.path.toStdString();
}

TEST(HasUnsafeNameCharsTest, ControlCharactersQuestionMarksAndBadBytes)
{
    struct Case {
        QString name;
        bool unsafe;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("Reports 2021"), false},
        {QStringLiteral("Zürich ~ ÿ"), false},
        {QStringLiteral("a\x1f"), true},
        {QStringLiteral("tab\tname"), true},
        {QStringLiteral("del\x7f"), true},
        {QStringLiteral("en\u0096dash"), true},
        {QStringLiteral("\u009f"), true},
        {QStringLiteral("\u00a0"), false},
        {QStringLiteral("what?"), true},
        {QString::fromUtf8("bad\xff"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasUnsafeNameChars(c.name), c.unsafe) << c.name.toStdString();
}

} // namespace
} // namespace phonalyx
