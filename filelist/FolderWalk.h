#pragma once
// The folder scan's walk: every accepted file of a folder and of all its
// subfolders, breadth-first, each folder listed in the Windows order (see
// DirectoryListing.h). Hidden system folders, folders with unsafe names and
// over-long paths are never entered; names starting with "~" and files whose
// attribute value is exactly hidden + archive are not added. Window events
// run between folders so the window repaints during a long scan. The walk
// shows nothing itself: it returns its failures, each with the step and the
// handler it happened in, and each caller presents them in its own way.

#include "base/GuardedHandler.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

namespace phonalyx {

inline const QString kGetSubDirectoriesLocation =
    QStringLiteral("in QuorvelTitle2021/08/31.AddFolder.GetSubDirectories2016 ");
// Where a failure in expanding a dropped folder is reported.
inline const QString kListDropLocation =
    QStringLiteral("in Phonalyx2021/08/31.Form1.ListView1_OLEDragDrop ");

// The longest path and name the walk enters: the platform's path limit.
inline constexpr int kPathLimitBytes = 4096;

struct FolderWalk {
    // Lets pending window events run; QCoreApplication::processEvents when empty.
    std::function<void()> letEventsRun;
    // Receives each accepted file, in order.
    std::function<void(const QString&)> addEntry;

    // Lists the subfolders of a folder; listFolder when empty. Tests use it
    // to reach failures that the file system will not produce on demand.
    std::function<QStringList(const QString&)> listSubfolders;

    void yieldToEvents() const;
    QStringList subfoldersOf(const QString& folder) const;

    // The real paths of the folders already taken into the walk, so that a
    // link back up the tree is not followed round and round.
    mutable std::set<QByteArray> enteredFolders;
    // The paths, as bytes, of the files and folders the walk left out because
    // their names are not text (see listFolder).
    mutable std::vector<QByteArray> unnamedPaths;
};

// The names of the files of `folder` matching `pattern` that open as files,
// hidden ones included, in the listing order. Empty when none or when the
// folder cannot be listed; never fails. Names that are not text go to
// `unnamed` as whole paths when given.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern,
                              std::vector<QByteArray>* unnamed = nullptr);

// Appends to `folders` (each ending in "/") all accepted subfolders of every
// depth, breadth-first and grouped by parent; drops, without a failure, each
// entry whose subfolders cannot be listed because it is missing or refused.
// Returns the other failures, at kGetSubDirectoriesLocation.
std::vector<StepFailure> GetSubDirectories2016(QStringList& folders, bool recurse,
                                               const FolderWalk& walk);

// Steps 112 to 128 of the calling handler, whose `location` the failures of
// those steps carry: every accepted file of the tree under `folder` matching
// `pattern`, through walk.addEntry. Returns the failures of the whole walk in
// the order they happened.
std::vector<StepFailure> AddFolderTreeFiles(const QString& location, const QString& folder,
                                            const QString& pattern, const FolderWalk& walk);

struct FolderTree {
    QStringList files;
    std::vector<StepFailure> failures;
    std::vector<QByteArray> unnamedPaths; // left out: their names are not text
};

// The walk without a window: the accepted files under `folder`, exactly as a
// folder dropped on the list adds them with the pattern "*.*", and the
// failures met on the way (at `location` outside the subfolder routine).
FolderTree folderTreeFiles(const QString& folder, const QString& pattern,
                           const QString& location = kListDropLocation,
                           std::function<void()> letEventsRun = {},
                           std::function<QStringList(const QString&)> listSubfolders = {});

} // namespace phonalyx
