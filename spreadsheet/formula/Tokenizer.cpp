#include "Tokenizer.h"

#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/CellRef.h"

#include <array>

namespace phonalyx::spreadsheet::formula {

namespace {

using Kind = Token::Kind;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters of names, functions, sheet names and A1 references.
bool isWordChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isWordStart(char c)
{
    return isLetter(c) || c == '_' || c == '\\' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

constexpr std::array<std::string_view, 10> kErrors = {
    "#NULL!", "#DIV/0!", "#VALUE!",       "#REF!",   "#NAME?",
    "#NUM!",  "#N/A",    "#GETTING_DATA", "#SPILL!", "#CALC!"};

class Scanner {
public:
    Scanner(std::string_view f, std::vector<Token>& tokens)
        : m_f(f)
        , m_tokens(tokens)
    {
        m_tokens.clear();
    }

    void run()
    {
        while (m_i < m_f.size())
            next();
    }

private:
    char at(std::size_t i) const { return i < m_f.size() ? m_f[i] : '\0'; }

    void emit(Kind kind, std::size_t begin, std::size_t end, std::size_t prefixEnd)
    {
        m_tokens.push_back({kind, static_cast<std::uint32_t>(begin),
                            static_cast<std::uint32_t>(end),
                            static_cast<std::uint32_t>(prefixEnd)});
        m_i = end;
    }
    void emit(Kind kind, std::size_t end) { emit(kind, m_i, end, m_i); }

    std::size_t wordEnd(std::size_t i) const
    {
        while (i < m_f.size() && isWordChar(m_f[i]))
            ++i;
        return i;
    }

    // Past a quoted run starting at `i` (a doubled quote escapes itself).
    std::size_t quotedEnd(std::size_t i) const
    {
        const char q = m_f[i];
        ++i;
        while (i < m_f.size()) {
            if (m_f[i] == q) {
                if (at(i + 1) == q) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return m_f.size();
    }

    std::size_t errorEnd(std::size_t i) const
    {
        for (const auto e : kErrors)
            if (equalsIgnoringAsciiCase(m_f.substr(i, e.size()), e))
                return i + e.size();
        return i;
    }

    // The end of an A1 address at `i`: a cell, a cell range, a column range
    // or a row range; `i` when there is none.
    std::size_t addressEnd(std::size_t i) const
    {
        const std::size_t first = wordEnd(i);
        ReferencePart a;
        if (first == i || !parseReferencePart(m_f.substr(i, first - i), a))
            return i;
        std::size_t end = first;
        if (at(first) == ':') {
            const std::size_t second = wordEnd(first + 1);
            ReferencePart b;
            if (second > first + 1 && at(second) != '(' && at(second) != '!' &&
                parseReferencePart(m_f.substr(first + 1, second - first - 1), b) &&
                (a.row != 0) == (b.row != 0) && (a.column != 0) == (b.column != 0))
                end = second;
        }
        const bool wholeLine = a.row == 0 || a.column == 0;
        if (wholeLine && end == first)
            return i; // "A" or "12" alone is a name or a number
        if (at(end) == '(' || at(end) == '[' || (end < m_f.size() && isWordChar(m_f[end])))
            return i;
        return end;
    }

    // After a sheet prefix ending at `i`: an address, #REF! or a name.
    void referenceAfterPrefix(std::size_t begin, std::size_t i)
    {
        if (at(i) == '#') {
            if (const auto e = errorEnd(i); e > i)
                return emit(Kind::Reference, begin, e, i);
        }
        if (const auto e = addressEnd(i); e > i)
            return emit(Kind::Reference, begin, e, i);
        const auto e = wordEnd(i);
        if (e > i) {
            if (at(e) == '(')
                return emit(Kind::Function, begin, e, i);
            return emit(Kind::Name, begin, e, i);
        }
        emit(Kind::Invalid, begin, i, begin);
    }

    // A sheet prefix at `i` ("Sheet1!", "Sheet1:Sheet3!", "'My Sheet'!",
    // "[1]Sheet1!"); returns its end past "!" or `i`.
    std::size_t prefixEnd(std::size_t i) const
    {
        std::size_t j = i;
        if (at(j) == '[') {
            const std::size_t close = m_f.find(']', j);
            if (close == std::string_view::npos)
                return i;
            j = close + 1;
            if (at(j) == '!')
                return j + 1; // [1]!Name: a name in another workbook
        }
        if (at(j) == '\'') {
            j = quotedEnd(j);
        } else {
            const std::size_t e = wordEnd(j);
            if (e == j)
                return i;
            j = e;
            if (at(j) == ':' && isWordStart(at(j + 1))) {
                const std::size_t e2 = wordEnd(j + 1);
                if (at(e2) == '!')
                    j = e2;
            }
        }
        return at(j) == '!' ? j + 1 : i;
    }

    void next()
    {
        const std::size_t i = m_i;
        const char c = m_f[i];
        switch (c) {
        case '"':
            return emit(Kind::Text, quotedEnd(i));
        case '(':
            return emit(Kind::OpenParen, i + 1);
        case ')':
            return emit(Kind::CloseParen, i + 1);
        case ',':
            return emit(Kind::Comma, i + 1);
        case '{':
            return emit(Kind::OpenBrace, i + 1);
        case '}':
            return emit(Kind::CloseBrace, i + 1);
        case ';':
            return emit(Kind::Semicolon, i + 1);
        case '+':
        case '-':
        case '*':
        case '/':
        case '^':
        case '&':
        case '=':
        case '%':
        case ':':
            return emit(Kind::Operator, i + 1);
        case '<':
            return emit(Kind::Operator, (at(i + 1) == '=' || at(i + 1) == '>') ? i + 2 : i + 1);
        case '>':
            return emit(Kind::Operator, at(i + 1) == '=' ? i + 2 : i + 1);
        case ' ':
        case '\n':
        case '\r':
        case '\t': {
            std::size_t j = i;
            while (j < m_f.size() &&
                   (m_f[j] == ' ' || m_f[j] == '\n' || m_f[j] == '\r' || m_f[j] == '\t'))
                ++j;
            return emit(Kind::Whitespace, j);
        }
        case '#': {
            const auto e = errorEnd(i);
            return emit(e > i ? Kind::Error : Kind::Invalid, e > i ? e : i + 1);
        }
        case '\'': {
            const auto p = prefixEnd(i);
            if (p > i)
                return referenceAfterPrefix(i, p);
            return emit(Kind::Invalid, quotedEnd(i));
        }
        case '[': {
            const auto p = prefixEnd(i);
            if (p > i)
                return referenceAfterPrefix(i, p);
            return emit(Kind::Structured, i, bracketGroupEnd(m_f, i), i);
        }
        default:
            break;
        }
        if (isDigit(c) || c == '.') {
            if (const auto e = addressEnd(i); e > i)
                return emit(Kind::Reference, e); // a row range such as 3:5
            std::size_t j = i;
            while (isDigit(at(j)))
                ++j;
            if (at(j) == '.') {
                ++j;
                while (isDigit(at(j)))
                    ++j;
            }
            if ((at(j) == 'e' || at(j) == 'E') &&
                (isDigit(at(j + 1)) ||
                 ((at(j + 1) == '+' || at(j + 1) == '-') && isDigit(at(j + 2))))) {
                j += 2;
                while (isDigit(at(j)))
                    ++j;
            }
            return emit(j > i + (c == '.' ? 1 : 0) ? Kind::Number : Kind::Invalid,
                        j > i ? j : i + 1);
        }
        if (!isWordStart(c))
            return emit(Kind::Invalid, i + 1);
        if (const auto p = prefixEnd(i); p > i)
            return referenceAfterPrefix(i, p);
        if (const auto e = addressEnd(i); e > i)
            return emit(Kind::Reference, e);
        const std::size_t e = wordEnd(i);
        if (at(e) == '(')
            return emit(Kind::Function, e);
        if (at(e) == '[')
            return emit(Kind::Structured, i, bracketGroupEnd(m_f, e), e);
        const auto word = m_f.substr(i, e - i);
        if (equalsIgnoringAsciiCase(word, "TRUE") || equalsIgnoringAsciiCase(word, "FALSE"))
            return emit(Kind::Boolean, e);
        emit(Kind::Name, e);
    }

    std::string_view m_f;
    std::size_t m_i = 0;
    std::vector<Token>& m_tokens;
};

} // namespace

std::vector<Token> tokenize(std::string_view formula)
{
    std::vector<Token> tokens;
    // Room for most formulas at once, rather than growing by one, two, four.
    tokens.reserve(16);
    Scanner(formula, tokens).run();
    return tokens;
}

void tokenize(std::string_view formula, std::vector<Token>& tokens)
{
    Scanner(formula, tokens).run();
}

bool parseReferencePart(std::string_view w, ReferencePart& p)
{
    p = {};
    std::size_t i = 0;
    if (i < w.size() && w[i] == '$' && i + 1 < w.size() && isLetter(w[i + 1])) {
        p.columnAbsolute = true;
        ++i;
    }
    std::size_t letters = 0;
    while (i < w.size() && isLetter(w[i])) {
        p.column = p.column * 26 + (asciiUpper(w[i]) - 'A' + 1);
        ++i;
        if (++letters > 3)
            return false;
    }
    if (letters && p.column > kMaxColumns)
        return false;
    if (i < w.size() && w[i] == '$') {
        p.rowAbsolute = true;
        ++i;
    }
    std::size_t digits = 0;
    while (i < w.size() && isDigit(w[i])) {
        p.row = p.row * 10 + (w[i] - '0');
        ++i;
        if (++digits > 7)
            return false;
    }
    if (i != w.size() || (letters == 0 && digits == 0) || (p.rowAbsolute && digits == 0))
        return false;
    if (digits && (p.row < 1 || p.row > kMaxRows))
        return false;
    return true;
}

std::size_t bracketGroupEnd(std::string_view f, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < f.size(); ++i) {
        if (f[i] == '\'') {
            ++i;
            continue;
        }
        if (f[i] == '[')
            ++depth;
        else if (f[i] == ']' && --depth == 0)
            return i + 1;
    }
    return f.size();
}

} // namespace phonalyx::spreadsheet::formula
