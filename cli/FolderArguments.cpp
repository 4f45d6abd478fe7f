#include "cli/FolderArguments.h"

#include "base/Paths.h"
#include "filelist/FolderWalk.h"

namespace phonalyx::cli {

ExpandedPaths expandPaths(const std::vector<std::string>& paths,
                          const std::function<QStringList(const QString&)>& listSubfolders)
{
    ExpandedPaths expanded;
    for (const std::string& path : paths) {
        const QString folder = QString::fromStdString(path);
        if (!FolderExists(folder)) {
            expanded.files.push_back(path);
            continue;
        }
        const FolderTree tree = folderTreeFiles(
            folder, QStringLiteral("*.*"), kListDropLocation, [] {}, listSubfolders);
        for (const QString& file : tree.files)
            expanded.files.push_back(file.toStdString());
        // The files that were found are still converted; the first failure
        // says why the rest of the folder was not.
        if (!tree.failures.empty()) {
            const QString reason = tree.failures.front().failure.description().simplified();
            expanded.failures.push_back(
                {path, "Not every file in this folder could be listed: " + reason.toStdString()});
        } else if (!tree.unnamedPaths.empty()) {
            const std::size_t more = tree.unnamedPaths.size() - 1;
            expanded.failures.push_back(
                {path, "Not every file in this folder could be listed: the name of " +
                           tree.unnamedPaths.front().toStdString() +
                           (more ? " and " + std::to_string(more) + " more" : std::string()) +
                           " is not UTF-8 text, so it cannot be opened by its name."});
        }
    }
    return expanded;
}

} // namespace phonalyx::cli
