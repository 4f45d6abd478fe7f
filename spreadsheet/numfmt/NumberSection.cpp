#include "NumberSection.h"

#include "DigitPlaceholders.h"

#include <charconv>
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

// The exponent laid out in the placeholders after E+ or E-: its sign goes
// right before its digits (after any text between the E and them), missing
// digits show as 0, a space or nothing, and at least one digit shows.
void appendExponent(int exponent, const Token* marker, const Token* end, std::string& out)
{
    int placeholders = 0;
    for (const Token* token = marker + 1; token < end; ++token)
        placeholders += token->kind == TokenKind::Digit ? 1 : 0;
    char number[8];
    const auto written = std::to_chars(number, number + sizeof number, std::abs(exponent)).ptr;
    const int length = static_cast<int>(written - number);
    auto appendNumber = [&](const Token* first) {
        if (exponent < 0)
            out += '-';
        else if (marker->count == 1)
            out += '+';
        // Leading placeholders beyond the digits pad as they would in an integer.
        const Token* token = first;
        for (int pad = placeholders - length; pad > 0; --pad) {
            while (token->kind != TokenKind::Digit)
                ++token;
            if (token->ch == '0')
                out += '0';
            else if (token->ch == '?')
                out += ' ';
            ++token;
        }
        out.append(number, written);
    };
    out += marker->ch;
    bool shown = false;
    for (const Token* token = marker + 1; token < end; ++token) {
        if (token->kind == TokenKind::Digit) {
            if (!shown)
                appendNumber(token);
            shown = true;
        } else if (token->kind == TokenKind::Literal) {
            out += token->text;
        } else if (token->kind == TokenKind::Percent) {
            out += '%';
        }
    }
    if (!shown)
        appendNumber(end);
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
// Percent signs and commas show or group as written but scale nothing here.
void appendScientificSection(const Section& section, double magnitude, std::string& out)
{
    const DecimalDigits digits = DecimalDigits::fromDouble(magnitude);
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
    const Token* tokens = section.tokens.data();
    const Token* end = tokens + section.tokens.size();
    const Token* marker = tokens;
    while (marker->kind != TokenKind::Exponent)
        ++marker;
    // Zero fills the whole mantissa: ##0.0E+0 shows 000.0E+0.
    appendPlaceholders(tokens, marker, mantissa,
                       {section.integerDigits, section.grouping, magnitude, digits.isZero()}, out);
    appendExponent(exponent, marker, end, out);
}

} // namespace phonalyx::spreadsheet::detail
