#include "SectionAnalysis.h"

#include <algorithm>

namespace phonalyx::spreadsheet::detail {
namespace {

bool isDatePart(TokenKind kind) noexcept
{
    switch (kind) {
    case TokenKind::Year:
    case TokenKind::Month:
    case TokenKind::Minute:
    case TokenKind::Day:
    case TokenKind::Hour:
    case TokenKind::Second:
    case TokenKind::ElapsedHours:
    case TokenKind::ElapsedMinutes:
    case TokenKind::ElapsedSeconds:
    case TokenKind::BuddhistYear:
    case TokenKind::EraYear:
    case TokenKind::EraName:
        return true;
    default:
        return false;
    }
}

bool isCalendarLetter(TokenKind kind) noexcept
{
    return kind == TokenKind::BuddhistYear || kind == TokenKind::EraYear ||
           kind == TokenKind::EraName;
}

bool isThousandsSeparator(const Token& token) noexcept
{
    return token.kind == TokenKind::Comma;
}

// The characters a token of a number section shows when it stands in a date section.
std::string spelling(const Token& token)
{
    switch (token.kind) {
    case TokenKind::Digit:
    case TokenKind::DecimalPoint:
    case TokenKind::Comma:
    case TokenKind::Percent:
    case TokenKind::TextValue:
        return std::string(1, token.ch);
    case TokenKind::FractionBar: {
        // Appended rather than "/" + to_string(): GCC 12 at -O2 reports a
        // false -Wrestrict overlap for the latter.
        std::string text = "/";
        if (token.count > 0)
            text += std::to_string(token.count);
        return text;
    }
    case TokenKind::Exponent:
        return std::string(1, token.ch) + (token.count ? "+" : "-");
    case TokenKind::BuddhistYear:
    case TokenKind::EraYear:
    case TokenKind::EraName:
        return std::string(static_cast<std::size_t>(token.count), token.ch);
    default:
        return token.text;
    }
}

void finishDateTime(Section& section)
{
    section.kind = SectionKind::DateTime;
    auto& tokens = section.tokens;
    // m and mm mean minutes right after an hour or right before a second;
    // in a section without such minutes, right after a second too (s:m shows
    // seconds and minutes, hh:mm:ss AM/P a month after the seconds).
    const auto neighbour = [&tokens](std::size_t i, bool forward) {
        std::size_t at = i;
        if (forward) {
            for (++at; at < tokens.size(); ++at)
                if (isDatePart(tokens[at].kind))
                    return tokens[at].kind;
        } else {
            while (at > 0)
                if (isDatePart(tokens[--at].kind))
                    return tokens[at].kind;
        }
        return TokenKind::Literal;
    };
    const auto isMonthNumber = [&tokens](std::size_t i) {
        return tokens[i].kind == TokenKind::Month && tokens[i].count <= 2;
    };
    bool minutes = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!isMonthNumber(i))
            continue;
        const TokenKind before = neighbour(i, false);
        const TokenKind after = neighbour(i, true);
        if (before == TokenKind::Hour || before == TokenKind::ElapsedHours ||
            after == TokenKind::Second || after == TokenKind::ElapsedSeconds) {
            tokens[i].kind = TokenKind::Minute;
            minutes = true;
        }
    }
    for (std::size_t i = 0; i < tokens.size() && !minutes; ++i) {
        const TokenKind before = isMonthNumber(i) ? neighbour(i, false) : TokenKind::Literal;
        if (before == TokenKind::Second || before == TokenKind::ElapsedSeconds)
            tokens[i].kind = TokenKind::Minute;
    }
    // An elapsed unit after a plain larger one (HH[MM], mm:[ss]) is a code
    // the application refuses.
    bool hoursSeen = false, minutesSeen = false;
    for (const Token& token : tokens) {
        if ((token.kind == TokenKind::ElapsedMinutes && hoursSeen) ||
            (token.kind == TokenKind::ElapsedSeconds && (hoursSeen || minutesSeen)))
            section.unusable = true;
        hoursSeen = hoursSeen || token.kind == TokenKind::Hour;
        minutesSeen = minutesSeen || token.kind == TokenKind::Minute;
    }
    // Once a section counts elapsed hours, minutes or seconds, a later plain
    // h, m or s of the same unit counts them too: [h] "h" shows 75 twice.
    bool elapsedHours = false, elapsedMinutes = false, elapsedSeconds = false;
    for (Token& token : tokens) {
        if (token.kind == TokenKind::ElapsedHours)
            elapsedHours = true;
        else if (token.kind == TokenKind::ElapsedMinutes)
            elapsedMinutes = true;
        else if (token.kind == TokenKind::ElapsedSeconds)
            elapsedSeconds = true;
        else if (token.kind == TokenKind::Hour && elapsedHours)
            token.kind = TokenKind::ElapsedHours;
        else if (token.kind == TokenKind::Minute && elapsedMinutes)
            token.kind = TokenKind::ElapsedMinutes;
        else if (token.kind == TokenKind::Second && elapsedSeconds)
            token.kind = TokenKind::ElapsedSeconds;
    }
    std::vector<Token> result;
    result.reserve(tokens.size());
    auto appendLiteral = [&result](std::string text) {
        if (!result.empty() && result.back().kind == TokenKind::Literal)
            result.back().text += text;
        else
            result.push_back(Token{TokenKind::Literal, 0, 0, std::move(text), {}});
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& token = tokens[i];
        if (token.kind == TokenKind::DecimalPoint && i + 1 < tokens.size() &&
            tokens[i + 1].kind == TokenKind::Digit && tokens[i + 1].ch == '0') {
            int digits = 0;
            while (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Digit &&
                   tokens[i + 1].ch == '0') {
                ++digits;
                ++i;
            }
            digits = std::min(digits, 3);
            section.subSecondDigits = std::max(section.subSecondDigits, digits);
            result.push_back(Token{TokenKind::SubSecond, 0, digits, {}, {}});
            continue;
        }
        if (token.kind == TokenKind::AmPm)
            section.twelveHour = true;
        section.showsTime =
            section.showsTime || token.kind == TokenKind::AmPm || token.kind == TokenKind::Hour ||
            token.kind == TokenKind::Minute || token.kind == TokenKind::Second ||
            token.kind == TokenKind::ElapsedHours || token.kind == TokenKind::ElapsedMinutes ||
            token.kind == TokenKind::ElapsedSeconds;
        if (token.kind == TokenKind::Literal || token.kind == TokenKind::Digit ||
            token.kind == TokenKind::DecimalPoint || token.kind == TokenKind::Comma ||
            token.kind == TokenKind::Percent || token.kind == TokenKind::FractionBar ||
            token.kind == TokenKind::Exponent || token.kind == TokenKind::TextValue ||
            token.kind == TokenKind::General) {
            appendLiteral(token.kind == TokenKind::General ? std::string() : spelling(token));
            continue;
        }
        result.push_back(std::move(token));
    }
    tokens = std::move(result);
}

// Commas between digit placeholders group thousands; commas after the last
// placeholder of a run divide by a thousand each; any other comma is text.
void resolveCommas(Section& section)
{
    auto& tokens = section.tokens;
    std::vector<Token> result;
    result.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!isThousandsSeparator(tokens[i])) {
            result.push_back(std::move(tokens[i]));
            continue;
        }
        std::size_t end = i;
        while (end < tokens.size() && isThousandsSeparator(tokens[end]))
            ++end;
        const bool afterDigit = !result.empty() && result.back().kind == TokenKind::Digit;
        const bool beforeDigit = end < tokens.size() && tokens[end].kind == TokenKind::Digit;
        if (afterDigit && beforeDigit) {
            section.grouping = true;
        } else if (afterDigit) {
            section.thousandsScale += static_cast<int>(end - i);
        } else {
            for (std::size_t k = i; k < end; ++k)
                result.push_back(Token{TokenKind::Literal, 0, 0, ",", {}});
        }
        i = end - 1;
    }
    tokens = std::move(result);
}

// Finds numerator, bar and denominator; false when the bar is plain text.
// Text may stand between them: # "h" ? "a" / "b" ? is a fraction too.
bool resolveFraction(Section& section)
{
    const auto& tokens = section.tokens;
    const auto isDigit = [&tokens](std::size_t i) { return tokens[i].kind == TokenKind::Digit; };
    std::size_t bar = 0;
    while (bar < tokens.size() && tokens[bar].kind != TokenKind::FractionBar)
        ++bar;
    if (bar == tokens.size())
        return false;
    std::size_t numeratorEnd = bar;
    while (numeratorEnd > 0 && tokens[numeratorEnd - 1].kind == TokenKind::Literal)
        --numeratorEnd;
    if (numeratorEnd == 0 || !isDigit(numeratorEnd - 1))
        return false;
    std::size_t numeratorBegin = numeratorEnd - 1;
    while (numeratorBegin > 0 && isDigit(numeratorBegin - 1))
        --numeratorBegin;
    std::size_t denominatorEnd = bar + 1;
    int denominatorDigits = 0;
    if (tokens[bar].count == 0) {
        while (denominatorEnd < tokens.size() && tokens[denominatorEnd].kind == TokenKind::Literal)
            ++denominatorEnd;
        while (denominatorEnd < tokens.size() && isDigit(denominatorEnd)) {
            ++denominatorEnd;
            ++denominatorDigits;
        }
        if (denominatorDigits == 0)
            return false;
    }
    section.kind = SectionKind::Fraction;
    section.denominatorDigits = denominatorDigits;
    section.fixedDenominator = tokens[bar].count;
    section.numeratorBegin = numeratorBegin;
    section.denominatorEnd = denominatorEnd;
    for (std::size_t i = 0; i < numeratorBegin; ++i) {
        if (isDigit(i)) {
            ++section.fractionIntegerDigits;
            section.integerEnd = i + 1;
        }
    }
    return true;
}

void finishNumber(Section& section)
{
    resolveCommas(section);
    auto& tokens = section.tokens;
    bool digits = false;
    bool general = false;
    bool textValue = false;
    for (const Token& token : tokens) {
        digits = digits || token.kind == TokenKind::Digit;
        general = general || token.kind == TokenKind::General;
        textValue = textValue || token.kind == TokenKind::TextValue;
        if (token.kind == TokenKind::Percent)
            ++section.percents;
    }
    if (textValue && !digits) {
        section.kind = SectionKind::Text;
        return;
    }
    section.digitless = !digits && !general;
    if (resolveFraction(section))
        return;
    // Only the first decimal point and the first exponent count; later ones are text.
    bool seenPoint = false;
    bool seenExponent = false;
    for (Token& token : tokens) {
        if (token.kind == TokenKind::FractionBar) {
            token = Token{TokenKind::Literal, 0, 0, spelling(token), {}};
        } else if (token.kind == TokenKind::DecimalPoint) {
            if (seenPoint || seenExponent)
                token = Token{TokenKind::Literal, 0, 0, ".", {}};
            seenPoint = true;
        } else if (token.kind == TokenKind::Exponent) {
            if (seenExponent)
                token = Token{TokenKind::Literal, 0, 0, spelling(token), {}};
            seenExponent = true;
        } else if (token.kind == TokenKind::Digit) {
            if (seenExponent)
                section.exponentDigits += token.ch == '0' ? 1 : 0;
            else if (seenPoint)
                ++section.fractionDigits;
            else
                ++section.integerDigits;
        }
    }
    if (seenExponent)
        section.kind = SectionKind::Scientific;
}

} // namespace

void analyseSection(Section& section)
{
    bool date = false;
    bool onlyCalendarLetters = true;
    bool digits = false;
    for (const Token& token : section.tokens) {
        const bool part = isDatePart(token.kind) || token.kind == TokenKind::AmPm;
        date = date || part;
        onlyCalendarLetters = onlyCalendarLetters && (!part || isCalendarLetter(token.kind));
        digits = digits || token.kind == TokenKind::Digit || token.kind == TokenKind::General ||
                 token.kind == TokenKind::TextValue;
    }
    // Beside digit placeholders, General or @, b, e and g alone are text:
    // 0 "k"g shows 5 kg.
    if (date && digits && onlyCalendarLetters) {
        for (Token& token : section.tokens)
            if (isCalendarLetter(token.kind))
                token = Token{TokenKind::Literal, 0, 0, spelling(token), {}};
        date = false;
    }
    if (date)
        finishDateTime(section);
    else
        finishNumber(section);
}

} // namespace phonalyx::spreadsheet::detail
