// Values per second through a parsed format, single-threaded, next to a
// reference in the same process: the C library printing the same values.

#include "spreadsheet/numfmt/NumberFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using phonalyx::spreadsheet::DateSystem;
using phonalyx::spreadsheet::NumberFormat;

// A mix like a real sheet's numbers: counts, prices, measurements, large ids.
std::vector<double> numbers()
{
    std::mt19937_64 random(42);
    std::vector<double> values;
    for (int i = 0; i < 4096; ++i) {
        switch (i % 4) {
        case 0:
            values.push_back(static_cast<double>(random() % 100000));
            break;
        case 1:
            values.push_back(static_cast<double>(random() % 1000000) / 100.0);
            break;
        case 2:
            values.push_back(std::uniform_real_distribution<double>(-1e6, 1e6)(random));
            break;
        default:
            values.push_back(std::uniform_real_distribution<double>(1e11, 1e15)(random));
            break;
        }
    }
    return values;
}

// Dates from 1950 to 2050, some with a time of day.
std::vector<double> dates()
{
    std::mt19937_64 random(7);
    std::vector<double> values;
    for (int i = 0; i < 4096; ++i) {
        const double day = static_cast<double>(18264 + random() % 36525);
        values.push_back(i % 2 == 0 ? day : day + static_cast<double>(random() % 86400) / 86400.0);
    }
    return values;
}

void runFormat(benchmark::State& state, const char* code, const std::vector<double>& values)
{
    const NumberFormat format(code);
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        format.format(values[i++ & 4095], DateSystem::Date1900, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_General(benchmark::State& state)
{
    runFormat(state, "General", numbers());
}
void BM_ShortDate(benchmark::State& state)
{
    runFormat(state, "m/d/yyyy", dates());
}
void BM_MonthDay(benchmark::State& state)
{
    runFormat(state, "mmm-dd", dates());
}
void BM_Thousands(benchmark::State& state)
{
    runFormat(state, "#,##0.00", numbers());
}
void BM_DateTime(benchmark::State& state)
{
    runFormat(state, "m/d/yyyy h:mm AM/PM", dates());
}

// A code of `range(0)` characters, half digit placeholders and half quoted
// text: the bytes processed per second stay flat as the code grows when the
// cost of a cell is linear in its code's length.
void BM_LongCode(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string code =
        std::string(length / 2, '0') + '"' + std::string(length - length / 2 - 2, 'x') + '"';
    const NumberFormat format(code);
    const std::vector<double> values = numbers();
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        format.format(values[i++ & 4095], DateSystem::Date1900, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

// The reference: snprintf of the same numbers with ten significant digits.
void BM_ReferenceSnprintf(benchmark::State& state)
{
    const std::vector<double> values = numbers();
    char buffer[32];
    std::size_t i = 0;
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%.10G", values[i++ & 4095]);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_General);
BENCHMARK(BM_ShortDate);
BENCHMARK(BM_MonthDay);
BENCHMARK(BM_Thousands);
BENCHMARK(BM_DateTime);
BENCHMARK(BM_LongCode)->Arg(255)->Arg(4096)->Arg(100'000);
BENCHMARK(BM_ReferenceSnprintf);

} // namespace

BENCHMARK_MAIN();
