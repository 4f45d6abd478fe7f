// Converts a workbook with every cell in scope (or its active sheet) and,
// in the same run, times a plain zlib round trip of the same file: every
// entry inflated and deflated again at zlib's default level. Prints both
// times, their ratio and the peak memory of the conversion.
//
//     phonalyx_bench_convert WORKBOOK [--active] [--keep OUT] [--hold-sheets]
//
// --hold-sheets keeps every converted sheet in memory instead of letting each
// go when the next begins, to show what releasing them saves.

#include "convert/Keypad.h"
#include "spreadsheet/core/Workbook.h"
#include "spreadsheet/xlsx/ZipReader.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace phonalyx::spreadsheet;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Inflates every entry and deflates it again at the default level, all with
// zlib, so that the reference stays the same whatever the engine uses.
std::size_t zlibRoundTrip(const std::filesystem::path& path)
{
    const xlsx::ZipReader zip(path);
    std::size_t total = 0;
    for (const auto& entry : zip.entries()) {
        std::string data = zip.storedData(entry);
        if (entry.method == 8) {
            std::string inflated(entry.size, '\0');
            z_stream in{};
            inflateInit2(&in, -MAX_WBITS);
            in.next_in = reinterpret_cast<Bytef*>(data.data());
            in.avail_in = static_cast<uInt>(data.size());
            in.next_out = reinterpret_cast<Bytef*>(inflated.data());
            in.avail_out = static_cast<uInt>(inflated.size());
            inflate(&in, Z_FINISH);
            inflateEnd(&in);
            crc32_z(0, reinterpret_cast<const Bytef*>(inflated.data()), inflated.size());
            data = std::move(inflated);
        }
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        std::string out(size, '\0');
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        total += z.total_out;
        deflateEnd(&z);
    }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKBOOK [--active] [--keep OUT] [--hold-sheets]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path path = argv[1];
    bool activeOnly = false;
    bool holdSheets = false;
    std::filesystem::path kept;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--active") == 0)
            activeOnly = true;
        else if (std::strcmp(argv[i], "--hold-sheets") == 0)
            holdSheets = true;
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            kept = argv[++i];
    }
    const auto out = kept.empty() ? std::filesystem::temp_directory_path() /
                                        ("phonalyx-bench-" + path.filename().string())
                                  : kept;
    const long baseline = peakKilobytes();

    // The conversion runs first so that the peak memory is its own.
    const auto start = Clock::now();
    std::size_t cells = 0;
    // Where the time goes: reading the sheets, walking their cells, saving.
    double reading = 0, walking = 0, saving = 0;
    {
        const auto book = Workbook::open(path);
        reading = secondsSince(start); // formats that read their sheets when opening
        std::vector<Worksheet*> sheets =
            activeOnly ? std::vector<Worksheet*>{&book->activeSheet()} : book->worksheets();
        Worksheet* previous = nullptr;
        for (auto* sheet : sheets) {
            if (previous && !holdSheets)
                previous->release(); // as the entire-workbook scope does
            auto step = Clock::now();
            const CellRect used = sheet->usedRect();
            reading += secondsSince(step);
            step = Clock::now();
            sheet->forEachNonEmptyCell(used, [&](CellRef, std::string_view text) {
                ++cells;
                return phonalyx::LettersToKeypadDigits(text);
            });
            walking += secondsSince(step);
            previous = sheet;
        }
        const auto step = Clock::now();
        book->saveAs(out);
        saving = secondsSince(step);
    }
    const double ours = secondsSince(start);
    const long peak = peakKilobytes();

    const auto zstart = Clock::now();
    zlibRoundTrip(path);
    const double zlib = secondsSince(zstart);

    std::printf("%s%s: %zu cells converted in %.3f s; zlib round trip %.3f s; ratio %.2f; "
                "peak memory %.1f MB (process %.1f MB)\n",
                path.filename().c_str(), activeOnly ? " (active sheet)" : "", cells, ours, zlib,
                ours / zlib, static_cast<double>(peak - baseline) / 1024.0,
                static_cast<double>(peak) / 1024.0);
    std::printf("  read %.3f s, walk %.3f s, save %.3f s\n", reading, walking, saving);
    if (kept.empty())
        std::filesystem::remove(out);
    return 0;
}
