#pragma once
// Converting one workbook for phonalyx-convert: open, convert the scope, then
// save it into the output folder or describe every converted cell.

#include "cli/CommandLine.h"

#include <optional>
#include <string>

namespace phonalyx::cli {

struct FileOutcome {
    std::string dryRunLines;            // one line per converted cell (dry run)
    std::optional<std::string> failure; // one line naming the file and the reason
};

FileOutcome convertFile(const std::string& path, const ConvertOptions& options);

// The dry-run form of a text: backslash, tab, CR and LF as \\, \t, \r, \n.
std::string escapeText(std::string_view text);

} // namespace phonalyx::cli
