#include "NumberSection.h"

#include "DigitPlaceholders.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

// Fractions: # ?/? shows a whole part and a proper fraction, ?/? an improper
// one; the denominator is the closest one the placeholders allow (the
// smallest on a tie) or the fixed one written in the code.
namespace phonalyx::spreadsheet::detail {
namespace {

struct Fraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
};

Fraction closestFraction(double value, std::int64_t largestDenominator)
{
    Fraction best{std::llround(value), 1};
    double bestError = std::fabs(value - static_cast<double>(best.numerator));
    for (std::int64_t d = 2; d <= largestDenominator && bestError > 0; ++d) {
        const std::int64_t n = std::llround(value * static_cast<double>(d));
        const double error = std::fabs(value - static_cast<double>(n) / static_cast<double>(d));
        if (error < bestError * (1 - 1e-12)) {
            best = {n, d};
            bestError = error;
        }
    }
    return best;
}

// Right-aligns a number in its placeholders (numerators).
void appendRightAligned(std::int64_t n, const Token* begin, const Token* end, std::string& out)
{
    const std::string digits = std::to_string(n);
    const int places = static_cast<int>(end - begin);
    int padding = places - static_cast<int>(digits.size());
    for (const Token* token = begin; padding > 0; ++token, --padding) {
        if (token->ch == '0')
            out += '0';
        else if (token->ch == '?')
            out += ' ';
    }
    out += digits;
}

// Left-aligns a number in its placeholders (denominators).
void appendLeftAligned(std::int64_t n, const Token* begin, const Token* end, std::string& out)
{
    const std::string digits = std::to_string(n);
    out += digits;
    for (const Token* token = begin + std::min<std::ptrdiff_t>(digits.size(), end - begin);
         token < end; ++token) {
        if (token->ch == '?' || token->ch == '0')
            out += token->ch == '?' ? ' ' : '0';
    }
}

// The magnitude cut to the fifteen significant digits the application keeps.
double fifteenDigits(double magnitude)
{
    const DecimalDigits rounded = DecimalDigits::fromDouble(magnitude);
    if (rounded.isZero())
        return 0;
    char text[48];
    std::memcpy(text, rounded.digits, static_cast<std::size_t>(rounded.count));
    const auto exponent =
        std::to_chars(text + rounded.count + 1, text + sizeof text, rounded.point - rounded.count);
    text[rounded.count] = 'e';
    double value = 0;
    std::from_chars(text, exponent.ptr, value);
    return value;
}

} // namespace

void appendFractionSection(const Section& section, double magnitude, std::string& out)
{
    const auto& tokens = section.tokens;
    std::size_t bar = 0;
    while (tokens[bar].kind != TokenKind::FractionBar)
        ++bar;
    const std::size_t numeratorBegin = bar - static_cast<std::size_t>(section.numeratorDigits);
    const std::size_t denominatorEnd =
        bar + 1 + static_cast<std::size_t>(section.denominatorDigits);

    // Fifteen significant digits, as everywhere else the value is shown.
    const double value = fifteenDigits(magnitude);
    const bool hasWhole = section.fractionIntegerDigits > 0;
    double whole = hasWhole ? std::floor(value) : 0;
    const double part = value - whole;

    Fraction fraction;
    if (section.fixedDenominator > 0) {
        fraction = {std::llround(part * section.fixedDenominator), section.fixedDenominator};
    } else {
        std::int64_t largest = 1;
        for (int i = 0; i < std::min(section.denominatorDigits, 7); ++i)
            largest *= 10;
        fraction = closestFraction(part, largest - 1);
    }
    if (hasWhole && fraction.numerator == fraction.denominator) {
        whole += 1;
        fraction.numerator = 0;
    }
    // A whole number shows its whole part and blanks where the fraction would be.
    const bool blank = hasWhole && fraction.numerator == 0;

    DecimalDigits wholeDigits = DecimalDigits::fromDouble(whole);
    if (blank && wholeDigits.isZero()) {
        wholeDigits.digits[0] = '0'; // nothing at all to show: 0, as the application does
        wholeDigits.count = 1;
        wholeDigits.point = 1;
    }
    const Token* data = tokens.data();
    appendPlaceholders(data, data + numeratorBegin, wholeDigits,
                       {section.fractionIntegerDigits, section.grouping, magnitude}, out);
    if (blank) {
        std::size_t width = bar - numeratorBegin + 1;
        width += section.fixedDenominator > 0 ? std::to_string(section.fixedDenominator).size()
                                              : denominatorEnd - bar - 1;
        out.append(width, ' ');
    } else {
        appendRightAligned(fraction.numerator, data + numeratorBegin, data + bar, out);
        out += '/';
        if (section.fixedDenominator > 0)
            out += std::to_string(section.fixedDenominator);
        else
            appendLeftAligned(fraction.denominator, data + bar + 1, data + denominatorEnd, out);
    }
    appendPlaceholders(data + denominatorEnd, data + tokens.size(), DecimalDigits(),
                       {0, false, magnitude}, out);
}

} // namespace phonalyx::spreadsheet::detail
