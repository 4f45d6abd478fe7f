// Fuzz target: a number-format code and a value, parsed and rendered.
// Input: the value's 8 bytes (host order), then the format code.

#include "spreadsheet/numfmt/NumberFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

using phonalyx::spreadsheet::DateSystem;
using phonalyx::spreadsheet::NumberFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    double value = 0;
    if (size < sizeof value)
        return 0;
    std::memcpy(&value, data, sizeof value);
    const std::string_view code(reinterpret_cast<const char*>(data) + sizeof value,
                                size - sizeof value);

    const NumberFormat format(code);
    // Values every section kind meets, besides the one from the input: zero,
    // signs, fractions, dates at both ends of the calendar, and the extremes.
    const std::array<double, 11> values = {value,
                                           0.0,
                                           -1.5,
                                           0.333,
                                           45292.75,
                                           2958465.99999,
                                           -45292.75,
                                           1e15,
                                           -1e-9,
                                           std::numeric_limits<double>::max(),
                                           std::numeric_limits<double>::quiet_NaN()};
    std::string out;
    for (double v : values) {
        for (DateSystem dates : {DateSystem::Date1900, DateSystem::Date1904}) {
            out.clear();
            format.format(v, dates, out);
        }
    }
    (void)format.formatText("1-800-FLOWERS");
    (void)format.isDateTime();
    return 0;
}
