// Times the conversion of the formula benchmark workbook three ways in one
// run: its twin without formulas (the reference), the workbook itself with
// dependency tracking (a formula is calculated again only when a cell it
// reads was written), and with every formula calculated afresh
// (--recalculate). Prints the times and their ratios to the reference.
//
//     phonalyx_bench_formulas WITH_FORMULAS.xlsx WITHOUT_FORMULAS.xlsx

#include "convert/Keypad.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"

#include <chrono>
#include <cstdio>

using namespace phonalyx::spreadsheet;
using Clock = std::chrono::steady_clock;

namespace {

double convert(const std::filesystem::path& path, bool recalculate)
{
    const auto out = std::filesystem::temp_directory_path() /
                     ("phonalyx-formula-bench-" + path.filename().string());
    const auto start = Clock::now();
    {
        const auto book = openXlsxWorkbook(path);
        if (recalculate)
            book->recalculateEverything();
        for (auto* sheet : book->worksheets())
            sheet->forEachNonEmptyCell(sheet->usedRect(), [](CellRef, std::string_view text) {
                return phonalyx::LettersToKeypadDigits(text);
            });
        book->saveAs(out);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove(out);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WITH_FORMULAS.xlsx WITHOUT_FORMULAS.xlsx\n", argv[0]);
        return 2;
    }
    const double reference = convert(argv[2], false);
    const double tracked = convert(argv[1], false);
    const double fresh = convert(argv[1], true);
    std::printf("without formulas %.3f s; with formulas %.3f s (ratio %.2f, at most 1.5); "
                "--recalculate %.3f s (ratio %.2f, at most 2)\n",
                reference, tracked, tracked / reference, fresh, fresh / reference);
    return 0;
}
