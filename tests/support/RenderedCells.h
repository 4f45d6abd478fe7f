#pragma once
// Sheets as text, cell by cell, for comparing what we show with what another
// program shows: LibreOffice's CSV rendering of the real workbooks, or a
// CSV that LibreOffice or Gnumeric exported from a workbook we saved.

#include "spreadsheet/core/Worksheet.h"

#include <map>
#include <string>
#include <vector>

namespace phonalyx::test {

// Cell name ("A1") -> text, non-empty cells only.
using CellTexts = std::map<std::string, std::string>;

// The fields of a CSV file's bytes, as its cells.
CellTexts csvCells(const std::string& bytes);

// A cell that shows one text here and another there.
struct CellDifference {
    std::string cell;
    std::string ours;
    std::string theirs;
};

// The cells of either sheet that differ, in name order; `compared` counts
// every cell that is non-empty in either.
std::vector<CellDifference> differences(const CellTexts& ours, const CellTexts& theirs,
                                        int& compared);

// What every non-empty cell of the sheet shows.
CellTexts shownCells(spreadsheet::Worksheet& sheet);

// Whether two texts show the same number in the General format: the
// application shows at most 11 characters where LibreOffice shows 15 digits.
bool sameGeneralNumber(const std::string& ours, const std::string& libreOffice);

} // namespace phonalyx::test
