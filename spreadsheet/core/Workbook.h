#pragma once
// An open workbook: its worksheets, the active one, and saving.

#include "spreadsheet/core/Worksheet.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace phonalyx::spreadsheet {

class Workbook {
public:
    virtual ~Workbook() = default;

    // Opens the workbook at `path` in the format its content shows (Office
    // Open XML, delimited text). Throws SpreadsheetError naming the file.
    static std::unique_ptr<Workbook> open(const std::filesystem::path& path);

    virtual const std::filesystem::path& path() const = 0;

    // The worksheets (no chart sheets), in the workbook's order.
    virtual std::vector<Worksheet*> worksheets() = 0;
    virtual Worksheet& activeSheet() = 0;
    Worksheet* worksheetNamed(std::string_view name); // case-insensitive, or null

    // Saves in the format the workbook was opened in, atomically: the target
    // is replaced only by a complete file. Saving over the source is safe.
    virtual void saveAs(const std::filesystem::path& fileName) = 0;

    // From now on every formula is calculated afresh from its precedents,
    // trusting no cached result; one that cannot be calculated fails its
    // cell with SpreadsheetError (CannotCalculate). Formats without formulas
    // have nothing to do.
    virtual void recalculateEverything() {}
};

} // namespace phonalyx::spreadsheet
