// The phonalyx-convert executable itself: its exit statuses and streams, as
// a script calling it sees them.

#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

struct Result {
    int status;
    QByteArray out;
    QByteArray err;
};

Result runProgram(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(PHONALYX_CONVERT_EXE), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return Result{process.exitCode(), process.readAllStandardOutput(),
                  process.readAllStandardError()};
}

TEST(Program, ExitStatusesAndStreams)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    std::ofstream(good.toStdString()) << "ab\n";
    std::ofstream(bad.toStdString()) << "\x89PNG\r\n\x1A\n";

    const Result ok = runProgram({QStringLiteral("--dry-run"), good});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, (good + QStringLiteral("\tgood\tA1\tab\t22\n")).toUtf8());
    EXPECT_EQ(ok.err, QByteArray()) << "no progress line when stderr is not a terminal";

    const Result failed = runProgram({QStringLiteral("--dry-run"), bad, good});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err,
              (bad + QStringLiteral(": The format of this file is not supported.\n")).toUtf8());
    EXPECT_EQ(failed.out, ok.out);

    const Result usage = runProgram({QStringLiteral("--scope"), QStringLiteral("x")});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.startsWith("phonalyx-convert: "));

    const Result version = runProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("phonalyx-convert "));
}

} // namespace
