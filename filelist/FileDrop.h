#pragma once
// What a drop from the file manager adds to the list: each dropped file as it
// is, each dropped folder expanded with the folder walk and the pattern "*.*".

#include <QStringList>

class QMimeData;

namespace phonalyx {

class FileListModel;
class Prompts;

// True when the drag carries at least one local file or folder.
bool carriesLocalFiles(const QMimeData* data);

// The local paths of the drag, in the file manager's order.
QStringList droppedLocalPaths(const QMimeData* data);

// True when a dropped path is a folder to walk rather than a file to add.
bool isDroppedFolder(const QString& path);

// Appends the dropped items in order. Failures of the walk are reported
// through `prompts` as the walk does.
void addDroppedPaths(FileListModel& list, const QStringList& paths, Prompts& prompts);

} // namespace phonalyx
