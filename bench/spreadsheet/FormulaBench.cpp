// Times the conversion of the formula benchmark workbook three ways in one
// run: its twin without formulas (the reference), the workbook itself with
// dependency tracking (a formula is calculated again only when a cell it
// reads was written), and with every formula calculated afresh
// (--recalculate). Each runs three times in turn and counts with its best
// time, so that a busy machine and a cold start weigh on none of them alone.
// Prints the times and their ratios to the reference.
//
//     phonalyx_bench_formulas WITH_FORMULAS.xlsx WITHOUT_FORMULAS.xlsx [--profile tracked|fresh]
//
// --profile converts only that way, once, for a profiler to watch.

#include "convert/Keypad.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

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
    if (argc == 5 && std::string_view(argv[3]) == "--profile") {
        const bool fresh = std::string_view(argv[4]) == "fresh";
        std::printf(
            "%.3f s\n",
            convert(fresh || std::string_view(argv[4]) == "tracked" ? argv[1] : argv[2], fresh));
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WITH_FORMULAS.xlsx WITHOUT_FORMULAS.xlsx\n", argv[0]);
        return 2;
    }
    double reference = 1e300, tracked = 1e300, fresh = 1e300;
    for (int round = 0; round < 3; ++round) {
        reference = std::min(reference, convert(argv[2], false));
        tracked = std::min(tracked, convert(argv[1], false));
        fresh = std::min(fresh, convert(argv[1], true));
    }
    std::printf("without formulas %.3f s; with formulas %.3f s (ratio %.2f, at most 1.5); "
                "--recalculate %.3f s (ratio %.2f, at most 2)\n",
                reference, tracked, tracked / reference, fresh, fresh / reference);
    return 0;
}
