#include "FormatParser.h"

#include "LocaleNames.h"

#include <charconv>
#include <cstdlib>

namespace phonalyx::spreadsheet::detail {
namespace {

char lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != prefix[i])
            return false;
    }
    return true;
}

// Length of the UTF-8 character that starts at `at`.
std::size_t characterLength(std::string_view text, std::size_t at) noexcept
{
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

// Splits at semicolons outside quotes, brackets and escapes.
std::vector<std::string_view> splitSections(std::string_view code)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == '\\' || c == '!' || c == '_' || c == '*') {
            ++i;
        } else if (c == ';') {
            sections.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(code.substr(std::min(start, code.size())));
    return sections;
}

class SectionParser {
public:
    explicit SectionParser(Section& section)
        : m_section(section)
    {}

    void parse(std::string_view raw);
    // The code that stands for a system date or time tag ([$-F800], [$-F400]), if any.
    std::string_view systemFormat() const noexcept { return m_systemFormat; }

private:
    void literal(std::string_view text);
    void add(TokenKind kind, char ch = 0, int count = 0);
    std::size_t run(std::string_view raw, std::size_t at) const;
    void bracket(std::string_view content);

    Section& m_section;
    std::string_view m_systemFormat;
};

void SectionParser::literal(std::string_view text)
{
    auto& tokens = m_section.tokens;
    if (!tokens.empty() && tokens.back().kind == TokenKind::Literal)
        tokens.back().text += text;
    else
        tokens.push_back(Token{TokenKind::Literal, 0, 0, std::string(text), {}});
}

void SectionParser::add(TokenKind kind, char ch, int count)
{
    m_section.tokens.push_back(Token{kind, ch, count, {}, {}});
}

std::size_t SectionParser::run(std::string_view raw, std::size_t at) const
{
    std::size_t end = at + 1;
    while (end < raw.size() && lower(raw[end]) == lower(raw[at]))
        ++end;
    return end - at;
}

void SectionParser::bracket(std::string_view content)
{
    if (content.empty())
        return;
    const char first = content.front();
    if (first == '$') {
        const std::string_view rest = content.substr(1);
        const std::size_t dash = rest.find('-');
        literal(rest.substr(0, dash));
        if (dash == std::string_view::npos)
            return;
        const std::string_view locale = rest.substr(dash + 1);
        if (startsWithNoCase(locale, "f800") || startsWithNoCase(locale, "x-sysdate")) {
            m_systemFormat = "dddd, mmmm d, yyyy";
            return;
        }
        if (startsWithNoCase(locale, "f400") || startsWithNoCase(locale, "x-systime")) {
            m_systemFormat = "h:mm:ss AM/PM";
            return;
        }
        if (locale.find('-') != std::string_view::npos) {
            m_section.language = languageOfTag(locale); // [$-de-DE]
            return;
        }
        unsigned lcid = 0;
        std::from_chars(locale.data(), locale.data() + locale.size(), lcid, 16);
        m_section.language = languageOfLocale(lcid & 0xFFFF); // [$-407], [$-1000407]
        return;
    }
    if (first == '<' || first == '>' || first == '=') {
        Condition& condition = m_section.condition;
        std::size_t length = 1;
        if (content.size() > 1 && content[1] == '=') {
            condition.op = first == '<'   ? Comparison::LessEqual
                           : first == '>' ? Comparison::GreaterEqual
                                          : Comparison::Equal;
            length = 2;
        } else if (first == '<' && content.size() > 1 && content[1] == '>') {
            condition.op = Comparison::NotEqual;
            length = 2;
        } else {
            condition.op = first == '<'   ? Comparison::Less
                           : first == '>' ? Comparison::Greater
                                          : Comparison::Equal;
        }
        const std::string operand(content.substr(length));
        condition.operand = std::strtod(operand.c_str(), nullptr);
        return;
    }
    const char letter = lower(first);
    if (letter == 'h' || letter == 'm' || letter == 's') {
        for (const char c : content) {
            if (lower(c) != letter)
                return; // a colour such as [Magenta]
        }
        const int count = static_cast<int>(std::min<std::size_t>(content.size(), 2));
        add(letter == 'h'   ? TokenKind::ElapsedHours
            : letter == 'm' ? TokenKind::ElapsedMinutes
                            : TokenKind::ElapsedSeconds,
            0, count);
    }
    // Colours, [DBNum1] and the like change nothing in the text.
}

void SectionParser::parse(std::string_view raw)
{
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        const char l = lower(c);
        switch (l) {
        case '"': {
            const std::size_t close = raw.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? raw.size() : close;
            literal(raw.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        case '\\':
        case '!':
            if (i + 1 < raw.size()) {
                const std::size_t length = characterLength(raw, i + 1);
                literal(raw.substr(i + 1, length));
                i += 1 + length;
            } else {
                ++i;
            }
            continue;
        case '_':
            literal(" ");
            i += i + 1 < raw.size() ? 1 + characterLength(raw, i + 1) : 1;
            continue;
        case '*':
            i += i + 1 < raw.size() ? 1 + characterLength(raw, i + 1) : 1;
            continue;
        case '[': {
            const std::size_t close = raw.find(']', i + 1);
            const std::size_t end = close == std::string_view::npos ? raw.size() : close;
            bracket(raw.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        case '0':
        case '#':
        case '?':
            add(TokenKind::Digit, c);
            break;
        case '.':
            add(TokenKind::DecimalPoint, c);
            break;
        case ',':
            add(TokenKind::Comma, c);
            break;
        case '%':
            add(TokenKind::Percent, c);
            break;
        case '@':
            add(TokenKind::TextValue, c);
            break;
        case '/':
            if (i + 1 < raw.size() && raw[i + 1] >= '1' && raw[i + 1] <= '9') {
                std::size_t end = i + 1;
                while (end < raw.size() && raw[end] >= '0' && raw[end] <= '9')
                    ++end;
                int denominator = 0;
                std::from_chars(raw.data() + i + 1, raw.data() + end, denominator);
                add(TokenKind::FractionBar, c, denominator);
                i = end;
                continue;
            }
            add(TokenKind::FractionBar, c);
            break;
        case 'e':
            if (i + 1 < raw.size() && (raw[i + 1] == '+' || raw[i + 1] == '-')) {
                add(TokenKind::Exponent, c, raw[i + 1] == '+' ? 1 : 0);
                i += 2;
                continue;
            }
            literal(raw.substr(i, 1));
            break;
        case 'g':
            if (startsWithNoCase(raw.substr(i), "general")) {
                add(TokenKind::General);
                i += 7;
                continue;
            }
            literal(raw.substr(i, 1));
            break;
        case 'a':
            if (startsWithNoCase(raw.substr(i), "am/pm")) {
                // The application shows AM and PM in capitals however the code spells them.
                m_section.tokens.push_back(Token{TokenKind::AmPm, 0, 0, "AM", "PM"});
                i += 5;
                continue;
            }
            if (startsWithNoCase(raw.substr(i), "a/p")) {
                m_section.tokens.push_back(Token{TokenKind::AmPm, 0, 0,
                                                 std::string(raw.substr(i, 1)),
                                                 std::string(raw.substr(i + 2, 1))});
                i += 3;
                continue;
            }
            literal(raw.substr(i, 1));
            break;
        case 'y':
        case 'm':
        case 'd':
        case 'h':
        case 's': {
            const std::size_t length = run(raw, i);
            const TokenKind kind = l == 'y'   ? TokenKind::Year
                                   : l == 'm' ? TokenKind::Month
                                   : l == 'd' ? TokenKind::Day
                                   : l == 'h' ? TokenKind::Hour
                                              : TokenKind::Second;
            // Numeric parts show at most two digits: hhh is hh.
            const bool numeric = l == 'h' || l == 's';
            add(kind, l, static_cast<int>(numeric ? std::min<std::size_t>(length, 2) : length));
            i += length;
            continue;
        }
        default:
            literal(raw.substr(i, 1));
            break;
        }
        ++i;
    }
}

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
        return true;
    default:
        return false;
    }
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
    case TokenKind::FractionBar:
        return token.count > 0 ? "/" + std::to_string(token.count) : "/";
    case TokenKind::Exponent:
        return std::string(1, token.ch) + (token.count ? "+" : "-");
    default:
        return token.text;
    }
}

void finishDateTime(Section& section)
{
    section.kind = SectionKind::DateTime;
    auto& tokens = section.tokens;
    // m and mm mean minutes right after an hour or right before a second.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Month || tokens[i].count > 2)
            continue;
        std::size_t before = i;
        while (before > 0 && !isDatePart(tokens[before - 1].kind))
            --before;
        std::size_t after = i + 1;
        while (after < tokens.size() && !isDatePart(tokens[after].kind))
            ++after;
        const bool afterHour = before > 0 && (tokens[before - 1].kind == TokenKind::Hour ||
                                              tokens[before - 1].kind == TokenKind::ElapsedHours);
        const bool beforeSecond =
            after < tokens.size() && (tokens[after].kind == TokenKind::Second ||
                                      tokens[after].kind == TokenKind::ElapsedSeconds);
        if (afterHour || beforeSecond)
            tokens[i].kind = TokenKind::Minute;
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
    section.bar = bar;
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
    for (const Token& token : tokens) {
        digits = digits || token.kind == TokenKind::Digit;
        section.hasTextValue = section.hasTextValue || token.kind == TokenKind::TextValue;
        section.hasGeneral = section.hasGeneral || token.kind == TokenKind::General;
        if (token.kind == TokenKind::Percent)
            ++section.percents;
    }
    if (section.hasTextValue && !digits) {
        section.kind = SectionKind::Text;
        return;
    }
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
                ++section.exponentDigits;
            else if (seenPoint)
                ++section.fractionDigits;
            else
                ++section.integerDigits;
        }
    }
    if (seenExponent)
        section.kind = SectionKind::Scientific;
}

Section parseSection(std::string_view raw)
{
    Section section;
    SectionParser parser(section);
    parser.parse(raw);
    if (!parser.systemFormat().empty()) {
        // The rest of the section is only the writer's preview of the system format.
        Section system;
        system.condition = section.condition;
        SectionParser(system).parse(parser.systemFormat());
        section = std::move(system);
    }
    bool date = false;
    for (const Token& token : section.tokens)
        date = date || isDatePart(token.kind) || token.kind == TokenKind::AmPm;
    if (date)
        finishDateTime(section);
    else
        finishNumber(section);
    return section;
}

} // namespace

bool Condition::matches(double value) const noexcept
{
    switch (op) {
    case Comparison::None:
        return true;
    case Comparison::Less:
        return value < operand;
    case Comparison::LessEqual:
        return value <= operand;
    case Comparison::Greater:
        return value > operand;
    case Comparison::GreaterEqual:
        return value >= operand;
    case Comparison::Equal:
        return value == operand;
    case Comparison::NotEqual:
        return value != operand;
    }
    return true;
}

bool isGeneralCode(std::string_view code) noexcept
{
    return code.empty() || (code.size() == 7 && startsWithNoCase(code, "general"));
}

std::vector<Section> parseFormatCode(std::string_view code)
{
    std::vector<Section> sections;
    for (const std::string_view raw : splitSections(code)) {
        if (sections.size() == 4)
            break;
        sections.push_back(parseSection(raw));
    }
    return sections;
}

} // namespace phonalyx::spreadsheet::detail
