#include "SampleFiles.h"

#include "app/startup/SettingsStore.h"
#include "base/Paths.h"
#include "base/Prompts.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderWalk.h"

#include <QUrl>

namespace phonalyx {

namespace {

const QLatin1Char kSnapshotSeparator('|');

} // namespace

QString SamplesFolder(const QString& programFolder)
{
    return CollapseBackslashes(programFolder + QStringLiteral("/Samples/"));
}

QString SnapshotText(const QString& programFolder, const QStringList& fileNames)
{
    const QString folder = SamplesFolder(programFolder);
    QStringList paths;
    paths.reserve(fileNames.size());
    for (const QString& name : fileNames)
        paths.append(folder + name);
    return paths.join(kSnapshotSeparator);
}

void TakeSamplesSnapshot(SettingsStore& settings, const QString& programFolder,
                         const LetEventsRun& letEventsRun)
{
    // A missing or unreadable Samples folder lists no names.
    const QStringList names =
        ListFilesInFolder(SamplesFolder(programFolder), QStringLiteral("*.*"));
    const QString snapshot = SnapshotText(programFolder, names);
    settings.write(SettingsKey::Snapshot, ScrambleText(snapshot, kSnapshotKey, letEventsRun));
}

void LoadSampleFiles(FileListModel& list, const SettingsStore& settings, Prompts& prompts,
                     const QString& programFolder, const UrlOpener& openFolder,
                     const LetEventsRun& letEventsRun)
{
    const QString stored = settings.read(SettingsKey::Snapshot, QString());
    const QString snapshot = UnscrambleText(stored, kSnapshotKey, letEventsRun);
    const QStringList parts =
        snapshot.isEmpty() ? QStringList() : snapshot.split(kSnapshotSeparator);
    for (const QString& path : parts) {
        // Samples deleted since the snapshot are skipped without a word.
        if (!PathExists(path) || list.ContainsEntry(path))
            continue;
        list.AddEntry(path);
    }
    const MessageAnswer answer = prompts.showMessage(
        {kSampleFilesQuestion, QString(), MessageIcon::None, MessageButtons::YesNo});
    // The result is not looked at: a missing folder fails in the file manager.
    if (answer == MessageAnswer::Yes)
        openFolder(QUrl::fromLocalFile(SamplesFolder(programFolder)));
}

} // namespace phonalyx
