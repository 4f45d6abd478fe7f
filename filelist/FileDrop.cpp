#include "FileDrop.h"

#include "base/Failure.h"
#include "base/GuardedHandler.h"
#include "base/Paths.h"
#include "filelist/FileAttributes.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderWalk.h"

#include <QMimeData>
#include <QUrl>

namespace phonalyx {

bool carriesLocalFiles(const QMimeData* data)
{
    return !droppedLocalPaths(data).isEmpty();
}

QStringList droppedLocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool isDroppedFolder(const QString& path)
{
    try {
        return PathExists(path) && (FileAttributesOf(path) & FileAttribute::Directory) != 0;
    } catch (const Failure&) {
        return false; // gone since the drop began: added as dropped, like a file
    }
}

void addDroppedPaths(FileListModel& list, const QStringList& paths, Prompts& prompts)
{
    for (const QString& path : paths) {
        if (!isDroppedFolder(path)) {
            list.AddEntry(path);
            continue;
        }
        // Each folder walks with a folder list of its own.
        const FolderWalk walk{
            {}, [&list](const QString& file) { list.AddEntry(file); }, {}, {}, {}};
        ReportStepFailures(
            prompts, AddFolderTreeFiles(kListDropLocation, path, QStringLiteral("*.*"), walk));
    }
}

} // namespace phonalyx
