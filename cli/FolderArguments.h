#pragma once
// The command line's paths as files: a folder becomes the files found in it and
// its subfolders, taken as a folder dropped on the file list takes them; any
// other path stays as given.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace phonalyx::cli {

struct ExpandedPaths {
    std::vector<std::string> files;
    // One plain line for each folder the walk could not read completely,
    // naming the folder, without the line break.
    std::vector<std::string> failures;
};

// `listSubfolders` replaces the listing of subfolders when set (tests reach
// failures through it that the file system will not produce on demand).
ExpandedPaths expandPaths(const std::vector<std::string>& paths,
                          const std::function<QStringList(const QString&)>& listSubfolders = {});

} // namespace phonalyx::cli
