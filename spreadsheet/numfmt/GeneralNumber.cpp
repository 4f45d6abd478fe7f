#include "GeneralNumber.h"

#include "DecimalDigits.h"

#include <cmath>
#include <cstdint>

namespace phonalyx::spreadsheet::detail {
namespace {

void appendUnsigned(std::uint64_t n, std::string& out)
{
    char buffer[24];
    char* p = buffer + sizeof buffer;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    out.append(p, buffer + sizeof buffer);
}

// Plain decimal notation, or false when the rounded number needs more than `room` characters.
bool appendDecimal(DecimalDigits d, int room, std::string& out)
{
    const int integerLength = std::max(d.point, 1);
    if (integerLength > room)
        return false;
    d.roundToDecimals(std::max(room - integerLength - 1, 0));
    if (std::max(d.point, 1) > room)
        return false;
    if (d.integerLength() == 0)
        out += '0';
    for (int i = 0; i < d.integerLength(); ++i)
        out += d.integerDigit(i);
    const int decimals = d.fractionLength();
    if (decimals > 0) {
        out += '.';
        for (int k = 0; k < decimals; ++k)
            out += d.fractionDigit(k);
    }
    return true;
}

void appendScientific(DecimalDigits d, int room, std::string& out)
{
    int exponent = d.point - 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int exponentLength = std::abs(exponent) >= 100 ? 5 : 4;
        const int mantissaRoom = room - exponentLength;
        DecimalDigits rounded = d;
        rounded.roundToSignificant(mantissaRoom >= 3 ? mantissaRoom - 1 : 1);
        if (rounded.point - 1 != exponent && attempt == 0) {
            exponent = rounded.point - 1; // 9.99999E+99 carried into the next power
            continue;
        }
        d = rounded;
        break;
    }
    out += d.digits[0];
    if (d.count > 1) {
        out += '.';
        out.append(d.digits + 1, d.digits + d.count);
    }
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude < 10)
        out += '0';
    appendUnsigned(static_cast<std::uint64_t>(magnitude), out);
}

} // namespace

void appendGeneral(double value, std::string& out)
{
    if (value == 0) {
        out += '0';
        return;
    }
    if (!std::isfinite(value)) {
        out += "#NUM!"; // what the application shows for a result it cannot hold
        return;
    }
    // The minus sign stands outside the eleven characters.
    const double magnitude = std::fabs(value);
    const int room = kGeneralWidth;
    if (value < 0)
        out += '-';

    // Whole numbers that fit need no decimal conversion at all.
    if (magnitude < 1e11 && magnitude == std::floor(magnitude)) {
        appendUnsigned(static_cast<std::uint64_t>(magnitude), out);
        return;
    }

    DecimalDigits d = DecimalDigits::fromDouble(magnitude);
    // A small number keeps decimal notation while all its digits fit
    // (0.000000123); one that must lose digits to fit rounds in decimal
    // notation from 0.0001 up and goes scientific below.
    if (d.point < 0 && 2 - d.point + d.count <= room) {
        appendDecimal(d, room, out);
        return;
    }
    if (d.point >= -3) {
        const std::size_t mark = out.size();
        if (appendDecimal(d, room, out))
            return;
        out.resize(mark);
    } else {
        DecimalDigits rounded = d;
        rounded.roundToSignificant(room - 5);
        if (rounded.point >= -3) { // 9.99999E-05 rounds to 0.0001
            appendDecimal(rounded, room, out);
            return;
        }
    }
    appendScientific(d, room, out);
}

} // namespace phonalyx::spreadsheet::detail
