#include "cli/ConvertTool.h"

#include "cli/BatchRun.h"
#include "cli/CommandLine.h"
#include "cli/StderrPrompts.h"

#include "base/Paths.h"
#include "filelist/FolderWalk.h"

#include <thread>

namespace phonalyx::cli {
namespace {

#ifndef PHONALYX_VERSION
#define PHONALYX_VERSION "unknown"
#endif

// A folder becomes the files found in it and its subfolders, taken as a
// folder dropped on the file list takes them; files stay as given.
std::vector<std::string> expandPaths(const std::vector<std::string>& paths, std::ostream& err)
{
    std::vector<std::string> files;
    StderrPrompts prompts(err);
    for (const std::string& path : paths) {
        const QString folder = QString::fromStdString(path);
        if (!FolderExists(folder)) {
            files.push_back(path);
            continue;
        }
        const QStringList found =
            folderTreeFiles(folder, QStringLiteral("*.*"), prompts, kListDropLocation, [] {});
        for (const QString& file : found)
            files.push_back(file.toStdString());
    }
    return files;
}

} // namespace

int runConvertTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal)
{
    const CommandLine commandLine =
        parseCommandLine(arguments, std::max(1u, std::thread::hardware_concurrency()));
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        out << usageText();
        return 0;
    case CommandLine::Action::Version:
        out << "phonalyx-convert " << PHONALYX_VERSION << '\n';
        return 0;
    case CommandLine::Action::UsageError:
        err << "phonalyx-convert: " << commandLine.error << '\n'
            << "Try 'phonalyx-convert --help' for more information.\n";
        return 2;
    case CommandLine::Action::Convert:
        break;
    }
    const std::vector<std::string> files = expandPaths(commandLine.options.paths, err);
    return runBatch(files, commandLine.options, out, err, errIsTerminal);
}

} // namespace phonalyx::cli
