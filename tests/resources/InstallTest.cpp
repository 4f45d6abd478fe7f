// What an installation carries: the launcher entry and AppStream metadata
// pass their validators, the manual page knows every option of
// phonalyx-convert, and the Debian package made from this build installs a
// phonalyx-convert that runs on the installed samples. Checks whose tool is
// missing skip with a message.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

const QString kSourceDir = QStringLiteral(PHONALYX_SOURCE_DIR);
const QString kBinaryDir = QStringLiteral(PHONALYX_BINARY_DIR);
const QString kConvertProgram = QStringLiteral(PHONALYX_CONVERT_PROGRAM);
const QString kAppId = QStringLiteral("com.vantorel.Phonalyx");

struct Outcome {
    int exitCode = -1;
    QString output; // standard output and error, merged
};

Outcome run(const QString& program, const QStringList& arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Outcome outcome;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        outcome.output = QStringLiteral("did not finish: ") + process.errorString();
        return outcome;
    }
    outcome.exitCode = process.exitCode();
    outcome.output = QString::fromUtf8(process.readAll());
    return outcome;
}

#define SKIP_WITHOUT(tool)                                                                         \
    if (QStandardPaths::findExecutable(QStringLiteral(tool)).isEmpty())                            \
    GTEST_SKIP() << tool " is not installed"

TEST(InstallTest, LauncherEntryAndMetadataPassTheirValidators)
{
    const QString desktop = kSourceDir + "/resources/desktop/" + kAppId + ".desktop";
    const QString metainfo = kSourceDir + "/resources/desktop/" + kAppId + ".metainfo.xml";
    SKIP_WITHOUT("desktop-file-validate");
    SKIP_WITHOUT("appstreamcli");
    const Outcome entry = run("desktop-file-validate", {desktop});
    EXPECT_EQ(entry.exitCode, 0) << entry.output.toStdString();
    EXPECT_TRUE(entry.output.trimmed().isEmpty()) << entry.output.toStdString();
    const Outcome metadata = run("appstreamcli", {"validate", "--no-net", metainfo});
    EXPECT_EQ(metadata.exitCode, 0) << metadata.output.toStdString();
}

TEST(InstallTest, LauncherOffersEveryWorkbookTypeTheEngineOpens)
{
    QFile file(kSourceDir + "/resources/desktop/" + kAppId + ".desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    for (const char* type :
         {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
          "application/vnd.ms-excel.sheet.macroEnabled.12",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
          "application/vnd.ms-excel.template.macroEnabled.12", "application/vnd.ms-excel",
          "application/vnd.oasis.opendocument.spreadsheet",
          "application/vnd.oasis.opendocument.spreadsheet-template", "text/csv"})
        EXPECT_TRUE(entry.contains(QString::fromLatin1(type) + ';')) << type;
    EXPECT_TRUE(entry.contains("\nExec=phonalyx %F\n"));
    EXPECT_TRUE(entry.contains("\nCategories=Office;"));
}

TEST(InstallTest, ManualPageDescribesEveryOptionOfTheHelpText)
{
    const Outcome help = run(kConvertProgram, {"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.output.toStdString();
    QFile page(kSourceDir + "/resources/man/phonalyx-convert.1");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString roff = QString::fromUtf8(page.readAll());
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    int options = 0;
    for (const QRegularExpressionMatch& match : option.globalMatch(help.output)) {
        ++options;
        QString escaped = match.captured();
        escaped.replace('-', QStringLiteral("\\-"));
        EXPECT_TRUE(roff.contains(escaped)) << match.captured().toStdString();
    }
    EXPECT_GT(options, 0) << help.output.toStdString();
}

// The package of this build, made once for the tests below.
class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                s_missing = QString::fromLatin1(tool) + " is not installed";
                return;
            }
        }
        s_dir = new QTemporaryDir;
        const Outcome made = run("cpack", {"--config", kBinaryDir + "/CPackConfig.cmake", "-G",
                                           "DEB", "-B", s_dir->path()});
        const QStringList made_files =
            QDir(s_dir->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        if (made.exitCode != 0 || made_files.size() != 1) {
            s_failure = "cpack: " + made.output;
            return;
        }
        s_package = s_dir->filePath(made_files.first());
        s_root = s_dir->filePath("root");
        const Outcome extracted = run("dpkg-deb", {"-x", s_package, s_root});
        if (extracted.exitCode != 0)
            s_failure = "dpkg-deb: " + extracted.output;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << s_missing.toStdString();
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QString s_missing, s_failure, s_package, s_root;
};

TEST_F(PackageTest, InstalledConverterRunsOnTheInstalledSamples)
{
    const QString samples = s_root + "/usr/share/phonalyx/Samples";
    const QStringList files = QDir(samples).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << samples.toStdString();
    const Outcome dryRun = run(s_root + "/usr/bin/phonalyx-convert", {"--dry-run", samples});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.output.toStdString();
    // One line per converted cell: path, sheet, cell, text and digits.
    const QStringList lines = dryRun.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(samples + '/')) << line.toStdString();
        EXPECT_EQ(line.count('\t'), 4) << line.toStdString();
    }
    for (const QString& file : files)
        EXPECT_TRUE(dryRun.output.contains(samples + '/' + file + '\t')) << file.toStdString();
}

TEST_F(PackageTest, CarriesTheDesktopFilesAndDependsOnTheLibrariesItLinks)
{
    for (const QString& path :
         {QStringLiteral("/usr/bin/phonalyx"), QStringLiteral("/usr/bin/phonalyx-convert"),
          "/usr/share/applications/" + kAppId + ".desktop",
          "/usr/share/metainfo/" + kAppId + ".metainfo.xml",
          "/usr/share/icons/hicolor/48x48/apps/" + kAppId + ".png",
          "/usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
          QStringLiteral("/usr/share/man/man1/phonalyx-convert.1.gz"),
          QStringLiteral("/usr/share/doc/phonalyx/copyright"),
          QStringLiteral("/usr/share/phonalyx/HAND-M.CUR")})
        EXPECT_TRUE(QFileInfo::exists(s_root + path)) << path.toStdString();

    const Outcome depends = run("dpkg-deb", {"--field", s_package, "Depends"});
    ASSERT_EQ(depends.exitCode, 0) << depends.output.toStdString();
    for (const char* library : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libisal2",
                                "libpugixml1v5", "libstdc++6", "libc6"})
        EXPECT_TRUE(depends.output.contains(QString::fromLatin1(library)))
            << library << " in " << depends.output.toStdString();
}

TEST_F(PackageTest, LintianFindsNoErrors)
{
    SKIP_WITHOUT("lintian");
    const Outcome lint = run("lintian", {"--fail-on", "error", s_package});
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
}

} // namespace
} // namespace phonalyx
