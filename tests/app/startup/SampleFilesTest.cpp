#include "app/startup/SampleFiles.h"

#include "app/startup/SettingsStore.h"
#include "base/Scramble.h"
#include "filelist/FileListModel.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

class SampleFilesTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("program"));
    SettingsStore settings{dir.filePath(QStringLiteral("settings.ini"))};
    FileListModel list;
    test::ScriptedPrompts prompts;
    std::vector<QUrl> opened;
    UrlOpener openFolder = [this](const QUrl& url) {
        opened.push_back(url);
        return true;
    };

    QString sample(const QString& name) const
    {
        return program + QStringLiteral("/Samples/") + name;
    }
    void addSample(const QString& name) const
    {
        QDir().mkpath(program + QStringLiteral("/Samples"));
        QFile file(sample(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString plainSnapshot() const
    {
        return UnscrambleText(settings.read(SettingsKey::Snapshot, QStringLiteral("absent")),
                              kSnapshotKey);
    }
    void storeSnapshot(const QString& plain)
    {
        settings.write(SettingsKey::Snapshot, ScrambleText(plain, kSnapshotKey));
    }
};

TEST_F(SampleFilesTest, SnapshotJoinsSamplePathsWithoutATrailingSeparator)
{
    const QString text = SnapshotText(
        program, {QStringLiteral("a.xlsx"), QStringLiteral("b.xlsx"), QStringLiteral("c.csv")});
    EXPECT_EQ(text, sample(QStringLiteral("a.xlsx")) + QLatin1Char('|') +
                        sample(QStringLiteral("b.xlsx")) + QLatin1Char('|') +
                        sample(QStringLiteral("c.csv")));
    EXPECT_EQ(text.count(QLatin1Char('|')), 2);
    EXPECT_EQ(SnapshotText(program, {}), QString());
    EXPECT_EQ(SamplesFolder(QStringLiteral("/")), QStringLiteral("/Samples/"));
}

TEST_F(SampleFilesTest, TakesFilesOnlyHiddenOnesIncludedInListingOrder)
{
    addSample(QStringLiteral("b.xlsx"));
    addSample(QStringLiteral("A.xlsx"));
    addSample(QStringLiteral(".hidden"));
    QDir().mkpath(sample(QStringLiteral("sub folder")));

    TakeSamplesSnapshot(settings, program);

    EXPECT_EQ(plainSnapshot(),
              QStringList({sample(QStringLiteral(".hidden")), sample(QStringLiteral("A.xlsx")),
                           sample(QStringLiteral("b.xlsx"))})
                  .join(QLatin1Char('|')));
    // Stored scrambled, one stored character per byte of the path.
    EXPECT_NE(settings.read(SettingsKey::Snapshot, QString()), plainSnapshot());
}

TEST_F(SampleFilesTest, MissingOrEmptySamplesFolderStoresTheEmptyText)
{
    TakeSamplesSnapshot(settings, program);
    EXPECT_TRUE(settings.contains(SettingsKey::Snapshot));
    EXPECT_EQ(settings.read(SettingsKey::Snapshot, QStringLiteral("absent")), QString());

    QDir().mkpath(program + QStringLiteral("/Samples"));
    TakeSamplesSnapshot(settings, program);
    EXPECT_EQ(settings.read(SettingsKey::Snapshot, QStringLiteral("absent")), QString());
}

TEST_F(SampleFilesTest, SnapshotLetsEventsRunPerScrambledCharacter)
{
    addSample(QStringLiteral("a.xlsx"));
    int calls = 0;
    TakeSamplesSnapshot(settings, program, [&] { ++calls; });
    EXPECT_EQ(calls, sample(QStringLiteral("a.xlsx")).toUtf8().size());
}

TEST_F(SampleFilesTest, LoadSkipsEmptyPartsAndPathsThatDoNotExist)
{
    addSample(QStringLiteral("a.xlsx"));
    addSample(QStringLiteral("b.xlsx"));
    storeSnapshot(sample(QStringLiteral("a.xlsx")) + QStringLiteral("||") +
                  sample(QStringLiteral("gone.xlsx")) + QLatin1Char('|') +
                  sample(QStringLiteral("b.xlsx")));

    LoadSampleFiles(list, settings, prompts, program, openFolder);

    EXPECT_EQ(list.entries(),
              QStringList({sample(QStringLiteral("a.xlsx")), sample(QStringLiteral("b.xlsx"))}));
    EXPECT_EQ(prompts.messages().size(), 1u);
}

TEST_F(SampleFilesTest, NoSnapshotAddsNothingAndStillAsks)
{
    addSample(QStringLiteral("a.xlsx"));
    prompts.answerMessage(MessageAnswer::Yes);
    LoadSampleFiles(list, settings, prompts, program, openFolder);
    EXPECT_EQ(list.EntryCount(), 0);
    EXPECT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(opened,
              std::vector<QUrl>{QUrl::fromLocalFile(program + QStringLiteral("/Samples/"))});
}

TEST_F(SampleFilesTest, PathsBeyondLatin1SurviveTheSnapshot)
{
    addSample(QStringLiteral("Telefon\u00e9 \u96fb\u8a71.xlsx"));
    TakeSamplesSnapshot(settings, program);
    LoadSampleFiles(list, settings, prompts, program, openFolder);
    EXPECT_EQ(list.entries(),
              QStringList({sample(QStringLiteral("Telefon\u00e9 \u96fb\u8a71.xlsx"))}));
}

} // namespace
} // namespace phonalyx
