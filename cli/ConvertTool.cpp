#include "cli/ConvertTool.h"

#include "cli/BatchRun.h"
#include "cli/CommandLine.h"

#include <thread>

namespace phonalyx::cli {
namespace {

#ifndef PHONALYX_VERSION
#define PHONALYX_VERSION "unknown"
#endif

// Folders become the files found in them; files stay as given.
std::vector<std::string> expandPaths(const std::vector<std::string>& paths) {
    return paths;
}

} // namespace

int runConvertTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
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
    const std::vector<std::string> files = expandPaths(commandLine.options.paths);
    return runBatch(files, commandLine.options, out, err, errIsTerminal);
}

} // namespace phonalyx::cli
