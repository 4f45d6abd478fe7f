#include "NumberSection.h"

#include "DigitPlaceholders.h"
#include "GeneralNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>

// Fractions: # ?/? shows a whole part and a proper fraction, ?/? an improper
// one. The fraction is one whose denominator the placeholders allow, or the
// fixed denominator written in the code, not reduced.
namespace phonalyx::spreadsheet::detail {
namespace {

struct Fraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
};

// The fraction for `value` (below 1) whose denominator is at most
// `largestDenominator`: the last convergent of its continued fraction that
// fits or, when `closest`, the largest semiconvergent after it if that one
// lies closer (0.3 with one digit is 2/7, not 1/3). On a tie the smaller
// denominator wins.
Fraction chooseFraction(double value, std::int64_t largestDenominator, bool closest)
{
    std::int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0; // the two latest convergents h/k
    double rest = value;
    for (int term = 0; term < 64; ++term) {
        // A term a hair below a whole number is that number (3.0000000001 from 4/11).
        const double whole = std::floor(rest + 1e-9);
        // Checked in floating point first: a long expansion can outgrow 64 bits.
        if (whole * static_cast<double>(k1) + static_cast<double>(k0) >
                static_cast<double>(largestDenominator) ||
            whole * static_cast<double>(h1) + static_cast<double>(h0) > 1e18) {
            if (k1 == 0)
                break;
            // The next convergent is too fine: the largest step towards it that fits.
            const std::int64_t steps = (largestDenominator - k0) / k1;
            const Fraction semi{h0 + steps * h1, k0 + steps * k1};
            const auto error = [value](const Fraction& f) {
                return std::fabs(value - static_cast<double>(f.numerator) /
                                             static_cast<double>(f.denominator));
            };
            if (closest && steps > 0 && error(semi) < error(Fraction{h1, k1}))
                return semi;
            break;
        }
        const auto a = static_cast<std::int64_t>(whole);
        const std::int64_t h2 = a * h1 + h0;
        const std::int64_t k2 = a * k1 + k0;
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        const double fraction = rest - whole;
        // Close enough that more terms only chase the last binary digits.
        const double error = std::fabs(value - static_cast<double>(h1) / static_cast<double>(k1));
        if (fraction <= 1e-9 || error <= value * 1e-13)
            break;
        rest = 1 / fraction;
    }
    return {h1, k1};
}

int digitCount(std::int64_t n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

void appendInteger(std::int64_t n, std::string& out)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(buffer, end);
}

// Right-aligns a number in its placeholders (numerators).
void appendRightAligned(std::int64_t n, const Token* begin, const Token* end, std::string& out)
{
    for (const Token* token = begin; token < end - digitCount(n); ++token) {
        if (token->ch == '0' || token->ch == '?')
            out += token->ch == '0' ? '0' : ' ';
    }
    appendInteger(n, out);
}

// Left-aligns a number in its placeholders (denominators).
void appendLeftAligned(std::int64_t n, const Token* begin, const Token* end, std::string& out)
{
    appendInteger(n, out);
    for (const Token* token = begin + digitCount(n); token < end; ++token) {
        if (token->ch == '0' || token->ch == '?')
            out += token->ch == '0' ? '0' : ' ';
    }
}

std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Whether a run of tokens holds the digit placeholder `ch`.
bool holds(const Token* begin, const Token* end, char ch)
{
    for (const Token* token = begin; token < end; ++token)
        if (token->kind == TokenKind::Digit && token->ch == ch)
            return true;
    return false;
}

std::size_t barOf(const Section& section)
{
    std::size_t bar = section.numeratorBegin;
    while (section.tokens[bar].kind != TokenKind::FractionBar)
        ++bar;
    return bar;
}

} // namespace

void appendFractionSection(const Section& section, double magnitude, std::string& out)
{
    const bool hasWhole = section.fractionIntegerDigits > 0;
    const double value = magnitude;
    if (value >= 1e15 && !hasWhole) {
        appendGeneral(value, out); // no fraction left to show in digits that fit
        return;
    }
    double whole = hasWhole ? std::floor(value) : 0;
    const double part = value - whole;

    Fraction fraction;
    if (value < 1e15) {
        if (section.fixedDenominator > 0) {
            fraction = {std::llround(part * section.fixedDenominator), section.fixedDenominator};
        } else {
            std::int64_t largest = 1;
            for (int i = 0; i < std::min(section.denominatorDigits, 15); ++i)
                largest *= 10;
            // The application takes the closest fraction for a value below 1
            // and the last convergent that fits for a larger one (123.456
            // shows 123 1/2, not the closer 123 4/9).
            fraction = chooseFraction(part, largest - 1, value < 1);
        }
    }
    if (hasWhole && fraction.numerator == fraction.denominator) {
        whole += 1;
        fraction.numerator = 0;
    }
    const Token* tokens = section.tokens.data();
    const std::size_t bar = barOf(section);
    // A whole number shows its whole part and, where the fraction would be,
    // blanks under a ? denominator and nothing under a # one; a 0 in the
    // numerator shows the zero fraction instead (0/1).
    const bool blank = hasWhole && fraction.numerator == 0 &&
                       !holds(tokens + section.numeratorBegin, tokens + bar, '0');
    const bool padBlank =
        section.fixedDenominator > 0 || holds(tokens + bar, tokens + section.denominatorEnd, '?');

    DecimalDigits wholeDigits = DecimalDigits::fromDouble(whole);
    if (blank && wholeDigits.isZero()) {
        wholeDigits.digits[0] = '0'; // nothing at all to show: 0, as the application does
        wholeDigits.count = 1;
        wholeDigits.point = 1;
    }
    // Text between the whole part and the numerator shows beside digits,
    // turns to blanks beside blank ? placeholders and, beside a whole part
    // that shows nothing, keeps only its spaces.
    const Token* integerEnd = tokens + section.integerEnd;
    const bool wholeShown = !wholeDigits.isZero() || holds(tokens, integerEnd, '0');
    const bool wholeBlank = !wholeShown && holds(tokens, integerEnd, '?');
    const auto appendBetween = [&](const std::string& text) {
        if (wholeShown)
            out += text;
        else if (wholeBlank)
            out.append(characterCount(text), ' ');
        else
            for (const char c : text)
                if (c == ' ')
                    out += c;
    };
    const PlaceholderLayout layout{section.fractionIntegerDigits, section.grouping, magnitude};
    appendPlaceholders(tokens, integerEnd, wholeDigits, layout, out);
    for (std::size_t i = section.integerEnd; i < section.denominatorEnd;) {
        const Token& token = tokens[i];
        if (blank) {
            if (!padBlank)
                break;
            const std::size_t width = token.kind == TokenKind::Literal ? characterCount(token.text)
                                      : token.kind == TokenKind::FractionBar && token.count > 0
                                          ? 1 + static_cast<std::size_t>(digitCount(token.count))
                                          : 1;
            out.append(width, ' ');
            ++i;
        } else if (i == section.numeratorBegin) {
            std::size_t end = i;
            while (tokens[end].kind == TokenKind::Digit)
                ++end;
            appendRightAligned(fraction.numerator, tokens + i, tokens + end, out);
            i = end;
        } else if (token.kind == TokenKind::FractionBar) {
            out += '/';
            if (section.fixedDenominator > 0) {
                appendInteger(section.fixedDenominator, out);
                ++i;
                continue;
            }
            std::size_t begin = i + 1;
            while (tokens[begin].kind == TokenKind::Literal)
                out += tokens[begin++].text;
            appendLeftAligned(fraction.denominator, tokens + begin, tokens + section.denominatorEnd,
                              out);
            i = section.denominatorEnd;
        } else {
            if (token.kind == TokenKind::Literal) {
                if (hasWhole && i < section.numeratorBegin)
                    appendBetween(token.text);
                else
                    out += token.text;
            }
            ++i;
        }
    }
    appendPlaceholders(tokens + section.denominatorEnd, tokens + section.tokens.size(),
                       DecimalDigits(), {0, false, magnitude}, out);
}

} // namespace phonalyx::spreadsheet::detail
