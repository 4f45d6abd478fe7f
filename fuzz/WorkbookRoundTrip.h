#pragma once
// What a conversion does to one file, for the fuzz targets: open it, show
// every cell's text, convert every cell, save, and open the result again.

#include <filesystem>

namespace phonalyx::fuzz {

// A source the engine refuses to open (SpreadsheetError) ends the trip
// quietly, and a sheet it refuses to convert is left as it is. Once a
// workbook is open, its save must succeed and the result must open and show
// its cells; anything else aborts, and so does every exception that is not a
// SpreadsheetError.
void roundTripWorkbook(const std::filesystem::path& source);

} // namespace phonalyx::fuzz
