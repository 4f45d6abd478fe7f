#pragma once
// The independent checks of a saved workbook: the ooxml-check validator
// (against the original, so that only findings the edit introduced count)
// and openpyxl.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// Loads a legacy workbook with xlrd and prints every text cell as
// "sheet<TAB>row<TAB>column<TAB>text" (0-based); nullopt when /usr/bin/python3
// with xlrd is absent.
std::optional<CheckResult> loadWithXlrd(const std::filesystem::path& workbook);

// Converts every sheet of each workbook to CSV in `outDir` with LibreOffice
// headless ("<base>-<sheet>.csv", cell text as shown); nullopt when soffice
// is absent.
std::optional<CheckResult> convertWithLibreOffice(const std::vector<std::filesystem::path>& books,
                                                  const std::filesystem::path& outDir);

// Loads a workbook with Gnumeric's ssconvert; nullopt when it is absent.
std::optional<CheckResult> loadWithGnumeric(const std::filesystem::path& workbook,
                                            const std::filesystem::path& outCsv);

} // namespace phonalyx::test
