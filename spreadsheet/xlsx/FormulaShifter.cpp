#include "FormulaShifter.h"

#include "spreadsheet/core/CellRef.h"

#include <optional>

namespace phonalyx::spreadsheet::xlsx {

namespace {

bool isWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '$' || c == '\\' || c == '?' || static_cast<unsigned char>(c) >= 0x80;
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One reference part: "$A", "B", "$12", "7", or "$C$9".
struct Part {
    bool columnAbsolute = false;
    std::int32_t column = 0; // 0: none
    bool rowAbsolute = false;
    std::int32_t row = 0; // 0: none
};

std::optional<Part> parsePart(std::string_view w)
{
    Part p;
    std::size_t i = 0;
    if (i < w.size() && w[i] == '$' && i + 1 < w.size() && isLetter(w[i + 1])) {
        p.columnAbsolute = true;
        ++i;
    }
    std::size_t letters = 0;
    while (i < w.size() && isLetter(w[i])) {
        char c = w[i];
        if (c >= 'a')
            c = static_cast<char>(c - 'a' + 'A');
        p.column = p.column * 26 + (c - 'A' + 1);
        ++i;
        if (++letters > 3)
            return std::nullopt;
    }
    if (letters && p.column > kMaxColumns)
        return std::nullopt;
    if (i < w.size() && w[i] == '$') {
        p.rowAbsolute = true;
        ++i;
    }
    std::size_t digits = 0;
    while (i < w.size() && isDigit(w[i])) {
        p.row = p.row * 10 + (w[i] - '0');
        ++i;
        if (++digits > 7)
            return std::nullopt;
    }
    if (i != w.size() || (letters == 0 && digits == 0) || (p.rowAbsolute && digits == 0))
        return std::nullopt;
    if (digits && (p.row < 1 || p.row > kMaxRows))
        return std::nullopt;
    return p;
}

// Writes a moved part; false when it falls off the sheet.
bool appendShifted(std::string& out, Part p, int rows, int columns)
{
    if (p.column) {
        const std::int32_t c = p.columnAbsolute ? p.column : p.column + columns;
        if (c < 1 || c > kMaxColumns)
            return false;
        if (p.columnAbsolute)
            out.push_back('$');
        appendColumnLetters(out, c);
    }
    if (p.row) {
        const std::int32_t r = p.rowAbsolute ? p.row : p.row + rows;
        if (r < 1 || r > kMaxRows)
            return false;
        if (p.rowAbsolute)
            out.push_back('$');
        out += std::to_string(r);
    }
    return true;
}

} // namespace

std::string shiftFormula(std::string_view f, int rows, int columns)
{
    std::string out;
    out.reserve(f.size() + 8);
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            // String literal or quoted sheet name; a doubled quote escapes itself.
            std::size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == c) {
                    if (j + 1 < f.size() && f[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, f.size());
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '[') {
            std::size_t j = i;
            int depth = 0;
            do {
                if (f[j] == '[')
                    ++depth;
                else if (f[j] == ']')
                    --depth;
                ++j;
            } while (j < f.size() && depth > 0);
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        if (!isWordChar(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < f.size() && isWordChar(f[j]))
            ++j;
        const std::string_view word = f.substr(i, j - i);
        const char after = j < f.size() ? f[j] : '\0';
        const bool precededByWord = i > 0 && (isWordChar(f[i - 1]));
        if (after == '(' || after == '!' || precededByWord) {
            out.append(word);
            i = j;
            continue;
        }
        const auto part = parsePart(word);
        if (!part) {
            out.append(word);
            i = j;
            continue;
        }
        // A range of whole columns or whole rows ("A:C", "2:5") or cells ("A1:B2").
        std::optional<Part> second;
        std::size_t k = j;
        if (after == ':') {
            std::size_t m = j + 1;
            while (m < f.size() && isWordChar(f[m]))
                ++m;
            second = parsePart(f.substr(j + 1, m - j - 1));
            const bool sameShape = second && (second->column != 0) == (part->column != 0) &&
                                   (second->row != 0) == (part->row != 0);
            if (sameShape && (m >= f.size() || (f[m] != '(' && f[m] != '!')))
                k = m;
            else
                second.reset();
        }
        const bool wholeLine = part->column == 0 || part->row == 0;
        if (wholeLine && !second) {
            out.append(word); // a number or a name, not a reference
            i = j;
            continue;
        }
        std::string moved;
        bool ok = appendShifted(moved, *part, rows, columns);
        if (second) {
            moved.push_back(':');
            ok = ok && appendShifted(moved, *second, rows, columns);
        }
        out += ok ? moved : std::string("#REF!");
        i = k;
    }
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx
