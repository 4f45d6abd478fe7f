#pragma once
// "Add All Excel Files In Folder": asks for an extension and a folder,
// remembers both, and adds every matching file of the folder tree while the
// window shows the busy pointer.

#include <QString>
#include <functional>

namespace phonalyx {

class FileDialogs;
class FileListModel;
class Prompts;
class WindowPointer;

inline const QString kFolderScanLocation =
    QStringLiteral("in Phonalyx2021/08/31.Form1.PushButton5_Click ");
inline const QString kExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                   "doc for all doc files, etc.)");
inline const QString kChooseFolderTitle = QStringLiteral("Please select folder:");
inline const QString kExtensionKey = QStringLiteral("Extension");
inline const QString kLastFolderKey = QStringLiteral("LastFolder");

// The settings the scan reads and writes (keys Extension and LastFolder).
struct FolderScanSettings {
    // The stored text of a key, or the default when the key is absent.
    std::function<QString(const QString& key, const QString& defaultValue)> read;
    std::function<void(const QString& key, const QString& value)> write;
};

struct FolderScan {
    FileListModel& list;
    FileDialogs& dialogs;
    Prompts& prompts;
    WindowPointer& pointer;
    FolderScanSettings settings;
    // Lets pending window events run; QCoreApplication::processEvents when empty.
    std::function<void()> letEventsRun;
};

// The guarded click handler: steps 100 to 108, 333, 334 and 110 to 132 (the
// numbers its failure reports give as lines).
void addAllFilesInFolder(const FolderScan& scan);

} // namespace phonalyx
