#include "spreadsheet/core/CellRef.h"

#include "spreadsheet/core/AsciiCase.h"

#include <algorithm>

namespace phonalyx::spreadsheet {
namespace {

bool isAsciiLetter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Reads column letters ("$" allowed before them) at `pos`; 0 when there are
// none or they name a column past the last one.
std::int32_t readColumn(std::string_view text, std::size_t& pos)
{
    if (pos < text.size() && text[pos] == '$')
        ++pos;
    std::int32_t column = 0;
    const std::size_t start = pos;
    while (pos < text.size() && isAsciiLetter(text[pos])) {
        if (pos - start >= 3)
            return 0;
        column = column * 26 + (asciiUpper(text[pos]) - 'A' + 1);
        ++pos;
    }
    return column <= kMaxColumns ? column : 0;
}

// Reads a row number ("$" allowed before it) at `pos`; 0 when there is none or
// it lies past the last row.
std::int32_t readRow(std::string_view text, std::size_t& pos)
{
    if (pos < text.size() && text[pos] == '$')
        ++pos;
    std::int64_t row = 0;
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) {
        row = row * 10 + (text[pos] - '0');
        ++pos;
        if (row > kMaxRows)
            return 0;
    }
    if (pos == start || row < 1 || row > kMaxRows)
        return 0;
    return static_cast<std::int32_t>(row);
}

// One side of a block: a cell, a whole column (row 0) or a whole row
// (column 0). Both zero means nothing was read.
CellRef readCorner(std::string_view text, std::size_t& pos)
{
    CellRef corner{0, 0};
    const std::size_t start = pos;
    corner.column = readColumn(text, pos);
    if (corner.column == 0)
        pos = start;
    const std::size_t rowStart = pos;
    corner.row = readRow(text, pos);
    if (corner.row == 0)
        pos = rowStart;
    return corner;
}

// Splits "Sheet!rest" or "'My ''Sheet'''!rest"; false for a malformed name.
bool splitSheet(std::string_view text, std::optional<std::string>& sheet, std::string_view& rest)
{
    if (!text.empty() && text.front() == '\'') {
        std::string name;
        std::size_t pos = 1;
        for (;;) {
            if (pos >= text.size())
                return false;
            if (text[pos] == '\'') {
                if (pos + 1 < text.size() && text[pos + 1] == '\'') {
                    name += '\'';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            name += text[pos++];
        }
        if (pos >= text.size() || text[pos] != '!' || name.empty())
            return false;
        sheet = std::move(name);
        rest = text.substr(pos + 1);
        return true;
    }
    const std::size_t bang = text.rfind('!');
    if (bang == std::string_view::npos) {
        rest = text;
        return true;
    }
    if (bang == 0)
        return false;
    sheet = std::string(text.substr(0, bang));
    rest = text.substr(bang + 1);
    return true;
}

bool looksLikeCell(std::string_view name)
{
    std::size_t pos = 0;
    const CellRef cell = readCorner(name, pos);
    return pos == name.size() && (cell.row != 0 || cell.column != 0);
}

// R1C1-style names such as "R", "C", "R2C3" or "RC" read as references too.
bool looksLikeR1C1(std::string_view name)
{
    std::size_t pos = 0;
    auto part = [&](char letter) {
        if (pos < name.size() && asciiUpper(name[pos]) == letter) {
            ++pos;
            while (pos < name.size() && isDigit(name[pos]))
                ++pos;
            return true;
        }
        return false;
    };
    const bool r = part('R');
    const bool c = part('C');
    return (r || c) && pos == name.size();
}

} // namespace

void appendColumnLetters(std::string& out, std::int32_t column)
{
    char letters[8];
    int n = 0;
    for (std::int32_t c = column; c > 0 && n < 8; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        out.push_back(letters[--n]);
}

void appendA1(std::string& out, CellRef cell)
{
    appendColumnLetters(out, cell.column);
    out += std::to_string(cell.row);
}

std::string columnLetters(std::int32_t column)
{
    std::string letters;
    appendColumnLetters(letters, column);
    return letters;
}

std::string toA1(CellRef cell)
{
    std::string out;
    appendA1(out, cell);
    return out;
}

std::string toA1(const CellRect& rect)
{
    std::string out;
    appendA1(out, CellRef{rect.firstRow, rect.firstColumn});
    if (rect.firstRow != rect.lastRow || rect.firstColumn != rect.lastColumn) {
        out += ':';
        appendA1(out, CellRef{rect.lastRow, rect.lastColumn});
    }
    return out;
}

std::optional<CellRect> parseA1Rect(std::string_view text) noexcept
{
    const auto colon = text.find(':');
    const auto first = parseA1(text.substr(0, colon));
    if (!first)
        return std::nullopt;
    auto last = first;
    if (colon != std::string_view::npos) {
        last = parseA1(text.substr(colon + 1));
        if (!last)
            return std::nullopt;
    }
    return CellRect{std::min(first->row, last->row), std::min(first->column, last->column),
                    std::max(first->row, last->row), std::max(first->column, last->column)};
}

std::optional<CellRef> parseA1(std::string_view text) noexcept
{
    std::size_t pos = 0;
    CellRef cell;
    cell.column = readColumn(text, pos);
    if (cell.column == 0)
        return std::nullopt;
    cell.row = readRow(text, pos);
    if (cell.row == 0 || pos != text.size())
        return std::nullopt;
    return cell;
}

std::optional<BlockRef> parseBlockRef(std::string_view text)
{
    BlockRef block;
    std::string_view rest;
    if (!splitSheet(text, block.sheet, rest))
        return std::nullopt;

    std::size_t pos = 0;
    const CellRef first = readCorner(rest, pos);
    CellRef last = first;
    if (pos < rest.size() && rest[pos] == ':') {
        ++pos;
        last = readCorner(rest, pos);
    }
    if (pos != rest.size())
        return std::nullopt;

    const bool firstIsCell = first.row != 0 && first.column != 0;
    const bool lastIsCell = last.row != 0 && last.column != 0;
    const bool wholeColumns = first.row == 0 && last.row == 0 && first.column && last.column;
    const bool wholeRows = first.column == 0 && last.column == 0 && first.row && last.row;
    if (firstIsCell && lastIsCell) {
        block.rect = CellRect{first.row, first.column, last.row, last.column};
    } else if (wholeColumns && first.column != 0) {
        // "A:A" needs the colon: a lone "A" names no cells.
        if (rest.find(':') == std::string_view::npos)
            return std::nullopt;
        block.rect = CellRect{1, first.column, kMaxRows, last.column};
    } else if (wholeRows) {
        if (rest.find(':') == std::string_view::npos)
            return std::nullopt;
        block.rect = CellRect{first.row, 1, last.row, kMaxColumns};
    } else {
        return std::nullopt;
    }
    CellRect& r = block.rect;
    if (r.firstRow > r.lastRow)
        std::swap(r.firstRow, r.lastRow);
    if (r.firstColumn > r.lastColumn)
        std::swap(r.firstColumn, r.lastColumn);
    return block;
}

std::string quoteSheetName(std::string_view name)
{
    bool quote = name.empty() || isDigit(name.front()) || name.front() == '.' ||
                 looksLikeCell(name) || looksLikeR1C1(name);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of multi-byte UTF-8 characters count as letters.
        if (!(isAsciiLetter(c) || isDigit(c) || c == '_' || c == '.' || byte >= 0x80))
            quote = true;
    }
    if (!quote)
        return std::string(name);
    std::string quoted = "'";
    for (const char c : name) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

} // namespace phonalyx::spreadsheet
