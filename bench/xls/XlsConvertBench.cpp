// Converts one workbook with every cell in scope, opened by its content as
// the window and the command line open it, and prints the time and the peak
// memory of this process. run-xls-bench.sh runs it on the legacy workbook
// and on the .xlsx of the same cells, and times a LibreOffice round trip of
// the legacy one beside them.
//
//     phonalyx_bench_xls WORKBOOK [OUT]

#include "convert/Keypad.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace phonalyx::spreadsheet;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKBOOK [OUT]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path path = argv[1];
    const std::filesystem::path out = argc > 2 ? std::filesystem::path(argv[2])
                                               : std::filesystem::temp_directory_path() /
                                                     ("phonalyx-bench-" + path.filename().string());
    const auto start = std::chrono::steady_clock::now();
    std::size_t cells = 0;
    try {
        const auto book = Workbook::open(path);
        for (auto* sheet : book->worksheets())
            sheet->forEachNonEmptyCell(sheet->usedRect(), [&](CellRef, std::string_view text) {
                ++cells;
                return phonalyx::LettersToKeypadDigits(text);
            });
        book->saveAs(out);
    } catch (const SpreadsheetError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %zu cells converted in %.3f s, peak memory %.1f MB\n", path.filename().c_str(),
                cells, seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (argc <= 2)
        std::filesystem::remove(out);
    return 0;
}
