#pragma once
// The options of phonalyx-convert, read from its arguments:
// [--scope entire|active|block] [--block REF] (--out DIR | --dry-run)
// [--recalculate] [--jobs N] PATH...

#include "spreadsheet/core/CellRef.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace phonalyx::cli {

enum class Scope { Entire, Active, Block };

struct ConvertOptions {
    Scope scope = Scope::Entire;
    std::optional<spreadsheet::BlockRef> block;
    std::optional<std::filesystem::path> outDir; // unset for a dry run
    bool dryRun = false;
    bool recalculate = false; // calculate every formula, trusting no cached result
    unsigned jobs = 1;
    std::vector<std::string> paths; // as given
};

struct CommandLine {
    enum class Action { Convert, Help, Version, UsageError };
    Action action = Action::UsageError;
    ConvertOptions options;
    std::string error; // for UsageError: what is wrong, in a sentence
};

// `arguments` excludes the program name. `defaultJobs` is used when --jobs
// is not given.
CommandLine parseCommandLine(const std::vector<std::string>& arguments, unsigned defaultJobs);

// The text of --help.
std::string usageText();

} // namespace phonalyx::cli
