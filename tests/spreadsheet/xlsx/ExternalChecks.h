#pragma once
// The independent checks of a saved workbook: the ooxml-check validator
// (against the original, so that only findings the edit introduced count)
// and openpyxl.

#include <filesystem>
#include <optional>
#include <string>

namespace phonalyx::test {

struct CheckResult {
    int status = 0;
    std::string output;
};

// validate.sh --baseline ORIGINAL SAVED; nullopt when the validator is absent.
std::optional<CheckResult> validateAgainst(const std::filesystem::path& original,
                                           const std::filesystem::path& saved);

// Loads the workbook with openpyxl and prints every cell value; nullopt when
// /usr/bin/python3 with openpyxl is absent.
std::optional<CheckResult> loadWithOpenpyxl(const std::filesystem::path& workbook);

} // namespace phonalyx::test
