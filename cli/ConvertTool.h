#pragma once
// The whole of phonalyx-convert behind main(): arguments in, exit status out
// (0 every file converted, 1 some failed, 2 wrong usage).

#include <ostream>
#include <string>
#include <vector>

namespace phonalyx::cli {

// `arguments` excludes the program name. The progress line is shown on
// `err` when `errIsTerminal`.
int runConvertTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal);

} // namespace phonalyx::cli
