#pragma once
// The sample workbooks shipped in the Samples folder beside the program. The
// first start records which files the folder holds (the snapshot, kept
// scrambled under the key Snapshot); "Load Sample/Example Files" appends the
// recorded samples that still exist and are not listed yet.

#include "app/startup/HomePage.h"
#include "base/Scramble.h"

#include <QString>
#include <QStringList>

namespace phonalyx {

class FileListModel;
class Prompts;
class SettingsStore;

inline const QString kSampleFilesQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

// The Samples folder beside the program, with a trailing separator.
QString SamplesFolder(const QString& programFolder);

// The snapshot text of `fileNames`: each sample path, separated by "|".
QString SnapshotText(const QString& programFolder, const QStringList& fileNames);

// Lists the files of the Samples folder and stores their snapshot, scrambled,
// under Snapshot; an empty or missing folder stores the empty text.
void TakeSamplesSnapshot(SettingsStore& settings, const QString& programFolder,
                         const LetEventsRun& letEventsRun = {});

// Appends every recorded sample that exists and is not yet listed (exact
// text, letter case included), then asks whether to open the Samples folder
// and opens it with `openFolder` on Yes.
void LoadSampleFiles(FileListModel& list, const SettingsStore& settings, Prompts& prompts,
                     const QString& programFolder, const UrlOpener& openFolder,
                     const LetEventsRun& letEventsRun = {});

} // namespace phonalyx
