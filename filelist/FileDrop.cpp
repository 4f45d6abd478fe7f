#include "FileDrop.h"

#include "filelist/FileListModel.h"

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
