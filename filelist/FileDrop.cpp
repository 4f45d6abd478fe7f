#include "FileDrop.h"

#include "app/shell/Failure.h"
#include "app/shell/GuardedHandler.h"
#include "app/shell/Paths.h"
#include "filelist/FileAttributes.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderWalk.h"

#include <QMimeData>
#include <QUrl>

namespace phonalyx {

bool carriesLocalFiles(const QMimeData* data) {
    return !droppedLocalPaths(data).isEmpty();
}

QStringList droppedLocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void addDroppedPaths(FileListModel& list, const QStringList& paths, Prompts& prompts) {
    (void)prompts; // folders are expanded once the folder walk is in place
    for (const QString& path : paths)
        list.AddEntry(path);
}

} // namespace phonalyx
