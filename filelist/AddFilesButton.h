#pragma once
// "Add Excel Files": the file-open dialog with multiple selection, and the
// entries built from its file name exactly as the handler always built them
// (one file as given; several as folder, separator, name, collapsed).

#include <QString>

namespace phonalyx {

class FileDialogs;
class FileListModel;
class Prompts;

inline const QString kAddFilesLocation =
    QStringLiteral("in Phonalyx2021/08/31.Form1.PushButton1_Click ");
inline const QString kAddFilesTitle =
    QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
inline const QString kAddFilesFilter = QStringLiteral("Excel Files (*.xl*)|*.xl*|");
inline const QString kTooManyFilesText =
    QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the "
                   "\"Add All\" button.");

// The guarded click handler, steps 100 to 134 (the numbers its failure
// reports give as lines).
void addFilesFromDialog(FileListModel& list, FileDialogs& dialogs, Prompts& prompts);

} // namespace phonalyx
