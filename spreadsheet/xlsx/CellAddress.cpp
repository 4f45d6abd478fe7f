#include "CellAddress.h"

#include <algorithm>
#include <string>

namespace phonalyx::spreadsheet::xlsx {

std::optional<CellRef> parseCellAddress(std::string_view t) noexcept
{
    std::size_t i = 0;
    std::int32_t column = 0;
    if (i < t.size() && t[i] == '$')
        ++i;
    while (i < t.size() && column <= kMaxColumns) {
        char c = t[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + (c - 'A' + 1);
        ++i;
    }
    if (column == 0 || column > kMaxColumns)
        return std::nullopt;
    if (i < t.size() && t[i] == '$')
        ++i;
    std::int32_t row = 0;
    const std::size_t digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && row <= kMaxRows) {
        row = row * 10 + (t[i] - '0');
        ++i;
    }
    if (i == digits || i != t.size() || row < 1 || row > kMaxRows)
        return std::nullopt;
    return CellRef{row, column};
}

std::optional<CellRect> parseRectAddress(std::string_view text) noexcept
{
    const auto colon = text.find(':');
    const auto first = parseCellAddress(text.substr(0, colon));
    if (!first)
        return std::nullopt;
    auto last = first;
    if (colon != std::string_view::npos) {
        last = parseCellAddress(text.substr(colon + 1));
        if (!last)
            return std::nullopt;
    }
    return CellRect{std::min(first->row, last->row), std::min(first->column, last->column),
                    std::max(first->row, last->row), std::max(first->column, last->column)};
}

void appendColumnLetters(std::string& out, std::int32_t column)
{
    char letters[8];
    int n = 0;
    for (std::int32_t c = column; c > 0 && n < 8; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        out.push_back(letters[--n]);
}

void appendCellAddress(std::string& out, CellRef cell)
{
    appendColumnLetters(out, cell.column);
    out += std::to_string(cell.row);
}

std::string rectAddress(const CellRect& rect)
{
    std::string out;
    appendCellAddress(out, {rect.firstRow, rect.firstColumn});
    if (rect.lastRow != rect.firstRow || rect.lastColumn != rect.firstColumn) {
        out.push_back(':');
        appendCellAddress(out, {rect.lastRow, rect.lastColumn});
    }
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx
