#pragma once
// The functions a BIFF8 parsed formula calls by number (PtgFunc, PtgFuncVar):
// each number's name and, for those called with a fixed number of
// arguments, that number.

#include <cstdint>
#include <string_view>

namespace phonalyx::spreadsheet::xls {

struct BuiltinFunction {
    std::string_view name; // empty for a number no function has
    int fixedArguments;    // -1 when the call says how many
};

// The function with number `index`, or one with an empty name.
BuiltinFunction builtinFunction(std::uint16_t index) noexcept;

// The number that calls a user-defined or add-in function: its name is the
// first argument.
inline constexpr std::uint16_t kExternalCall = 255;

} // namespace phonalyx::spreadsheet::xls
