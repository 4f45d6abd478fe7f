#include "NumberSection.h"

#include "DigitPlaceholders.h"

#include <cstdlib>

namespace phonalyx::spreadsheet::detail {
namespace {

DecimalDigits scaledDigits(const Section& section, double magnitude)
{
    DecimalDigits digits = DecimalDigits::fromDouble(magnitude);
    digits.shift(2 * section.percents - 3 * section.thousandsScale);
    return digits;
}

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void appendExponent(int exponent, const Token& marker, int digits, std::string& out)
{
    out += marker.ch;
    if (exponent < 0)
        out += '-';
    else if (marker.count == 1)
        out += '+';
    const std::string number = std::to_string(std::abs(exponent));
    for (int i = static_cast<int>(number.size()); i < digits; ++i)
        out += '0';
    out += number;
}

} // namespace

bool appendDecimalSection(const Section& section, double magnitude, std::string& out)
{
    DecimalDigits digits = scaledDigits(section, magnitude);
    digits.roundToDecimals(section.fractionDigits);
    const Token* tokens = section.tokens.data();
    appendPlaceholders(tokens, tokens + section.tokens.size(), digits,
                       {section.integerDigits, section.grouping, magnitude}, out);
    return digits.isZero() && section.integerDigits + section.fractionDigits > 0;
}

// The exponent is a multiple of the mantissa's integer placeholders, so
// ##0.0E+0 gives engineering notation and 0.00E+00 one digit before the point.
void appendScientificSection(const Section& section, double magnitude, std::string& out)
{
    const DecimalDigits digits = scaledDigits(section, magnitude);
    const int step = std::max(section.integerDigits, 1);
    DecimalDigits mantissa = digits;
    int exponent = 0;
    if (!digits.isZero()) {
        for (int pass = 0; pass < 2; ++pass) {
            const int natural = pass == 0 ? digits.point - 1 : mantissa.point - 1 + exponent;
            exponent = floorDiv(natural, step) * step;
            mantissa = digits;
            mantissa.shift(-exponent);
            mantissa.roundToDecimals(section.fractionDigits);
            if (mantissa.integerLength() <= step)
                break; // otherwise 9.99 rounded up into the next power of ten
        }
    }
    const auto& tokens = section.tokens;
    std::size_t marker = 0;
    while (tokens[marker].kind != TokenKind::Exponent)
        ++marker;
    // Zero fills the whole mantissa: ##0.0E+0 shows 000.0E+0.
    appendPlaceholders(tokens.data(), tokens.data() + marker, mantissa,
                       {section.integerDigits, section.grouping, magnitude, digits.isZero()}, out);
    appendExponent(exponent, tokens[marker], section.exponentDigits, out);
    for (std::size_t i = marker + 1; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Literal)
            out += tokens[i].text;
        else if (tokens[i].kind == TokenKind::Percent)
            out += '%';
    }
}

} // namespace phonalyx::spreadsheet::detail
