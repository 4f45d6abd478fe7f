#pragma once
// The error values as legacy workbooks store them: one byte each, in cells,
// cached formula results and formulas' tokens.

#include "spreadsheet/formula/Value.h"

#include <cstdint>
#include <optional>

namespace phonalyx::spreadsheet::xls {

// The error a stored byte stands for; nullopt for a byte that is none.
inline std::optional<formula::ErrorCode> errorOfByte(std::uint8_t code)
{
    using formula::ErrorCode;
    switch (code) {
    case 0x00:
        return ErrorCode::Null;
    case 0x07:
        return ErrorCode::Div0;
    case 0x0F:
        return ErrorCode::Value;
    case 0x17:
        return ErrorCode::Ref;
    case 0x1D:
        return ErrorCode::Name;
    case 0x24:
        return ErrorCode::Num;
    case 0x2A:
        return ErrorCode::NA;
    case 0x2B:
        return ErrorCode::GettingData;
    default:
        return std::nullopt;
    }
}

// The byte that stores an error: #VALUE!'s for the errors the format cannot
// hold (#SPILL!, #CALC!).
inline std::uint8_t byteOfError(formula::ErrorCode code)
{
    for (std::uint8_t byte : {0x00, 0x07, 0x17, 0x1D, 0x24, 0x2A, 0x2B})
        if (errorOfByte(byte) == code)
            return byte;
    return 0x0F;
}

} // namespace phonalyx::spreadsheet::xls
