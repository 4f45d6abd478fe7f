// The folder walk over a tree of 100,000 files in 10,000 folders (goal: a
// few seconds), next to a bare recursive directory iteration of the same tree
// measured in the same run; the counter "vs_bare_walk" is their ratio.

#include "filelist/FolderWalk.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubfoldersEach = 99; // 100 + 100 * 99 = 10,000 folders
constexpr int kFilesPerFolder = 10; // 100,000 files

void fillFolder(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i)
        std::ofstream(folder / ("Book " + std::to_string(i) + ".xlsx")).put('x');
}

// The tree is made once per run, in a temporary folder removed at exit.
const QString& tree()
{
    static QTemporaryDir temp;
    static const QString root = [] {
        const std::filesystem::path base = temp.path().toStdString();
        for (int top = 0; top < kTopFolders; ++top) {
            const auto topFolder = base / ("Folder " + std::to_string(top));
            fillFolder(topFolder);
            for (int sub = 0; sub < kSubfoldersEach; ++sub)
                fillFolder(topFolder / ("sub " + std::to_string(sub)));
        }
        return temp.path();
    }();
    return root;
}

// Seconds per pass of the bare iteration, measured first in the same run.
double g_bareSeconds = 0;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BareRecursiveIteration(benchmark::State& state)
{
    const std::filesystem::path root = tree().toStdString();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            files += entry.is_regular_file() ? 1 : 0;
        benchmark::DoNotOptimize(files);
    }
    g_bareSeconds = secondsSince(start) / static_cast<double>(state.iterations());
}

void FolderTreeFiles(benchmark::State& state)
{
    const QString& root = tree();
    std::size_t files = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const phonalyx::FolderTree tree = phonalyx::folderTreeFiles(
            root, QStringLiteral("*.*"), phonalyx::kListDropLocation, [] {});
        for (const phonalyx::StepFailure& failed : tree.failures)
            std::fprintf(stderr, "%s\n", qPrintable(failed.failure.description()));
        files = tree.files.size();
    }
    if (files != std::size_t(kTopFolders) * (kSubfoldersEach + 1) * kFilesPerFolder)
        state.SkipWithError("the walk did not find every file");
    state.counters["files"] = static_cast<double>(files);
    if (g_bareSeconds > 0)
        state.counters["vs_bare_walk"] =
            secondsSince(start) / static_cast<double>(state.iterations()) / g_bareSeconds;
}

} // namespace

BENCHMARK(BareRecursiveIteration)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FolderTreeFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
