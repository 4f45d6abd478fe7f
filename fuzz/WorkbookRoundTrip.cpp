#include "fuzz/WorkbookRoundTrip.h"

#include "convert/ConversionScopes.h"
#include "fuzz/FuzzScratch.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace phonalyx::fuzz {
namespace {

using spreadsheet::SpreadsheetError;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

// Reads every cell's displayed text, as the dry run and the window do.
std::size_t showEveryCell(Workbook& workbook)
{
    std::size_t characters = 0;
    for (Worksheet* sheet : workbook.worksheets()) {
        sheet->forEachNonEmptyCell(sheet->usedRect(),
                                   [&](spreadsheet::CellRef, std::string_view text) {
                                       characters += text.size();
                                       return std::optional<std::string>();
                                   });
    }
    (void)workbook.activeSheet().name();
    return characters;
}

[[noreturn]] void fail(const char* step, const SpreadsheetError& error)
{
    std::fprintf(stderr, "%s failed after a successful open: %s\n", step, error.what());
    std::abort();
}

} // namespace

void roundTripWorkbook(const std::filesystem::path& source)
{
    std::unique_ptr<Workbook> workbook;
    try {
        workbook = Workbook::open(source);
        showEveryCell(*workbook);
    } catch (const SpreadsheetError&) {
        return; // refused: what a user sees as one failed file
    }
    // Sheet by sheet, so that a refusal on one (a protected cell) still
    // leaves the others converted for the save.
    for (Worksheet* sheet : workbook->worksheets()) {
        const spreadsheet::CellRect used = sheet->usedRect();
        try {
            ConvertBlock(*workbook,
                         spreadsheet::Range(*sheet, {1, 1, used.lastRow, used.lastColumn}));
        } catch (const SpreadsheetError&) {
        }
    }

    const std::filesystem::path result = scratchFolder() / ("result" + source.extension().string());
    try {
        workbook->saveAs(result);
    } catch (const SpreadsheetError& error) {
        fail("Saving", error);
    }
    workbook.reset();
    try {
        std::unique_ptr<Workbook> reopened = Workbook::open(result);
        showEveryCell(*reopened);
    } catch (const SpreadsheetError& error) {
        fail("Opening the saved result", error);
    }
}

} // namespace phonalyx::fuzz
