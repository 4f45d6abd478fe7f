#include "cli/ConvertTool.h"

#include "cli/BatchRun.h"
#include "cli/CommandLine.h"
#include "cli/FolderArguments.h"

#include <algorithm>
#include <thread>

#ifndef PHONALYX_VERSION
#define PHONALYX_VERSION "unknown"
#endif

namespace phonalyx::cli {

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
    const ExpandedPaths expanded = expandPaths(commandLine.options.paths);
    for (const std::string& failure : expanded.failures)
        err << failure << '\n';
    const int status = runBatch(expanded.files, commandLine.options, out, err, errIsTerminal);
    return expanded.failures.empty() ? status : std::max(status, 1);
}

} // namespace phonalyx::cli
