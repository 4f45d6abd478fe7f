#include "FormulaShifter.h"

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/formula/Tokenizer.h"

namespace phonalyx::spreadsheet::xlsx {

namespace {

using formula::ReferencePart;

// Writes a moved part; a part moved past an edge comes round from the other.
void appendShifted(std::string& out, const ReferencePart& p, int rows, int columns)
{
    if (p.column) {
        if (p.columnAbsolute)
            out.push_back('$');
        appendColumnLetters(
            out, p.columnAbsolute ? p.column : wrappedColumn(std::int64_t{p.column} + columns));
    }
    if (p.row) {
        if (p.rowAbsolute)
            out.push_back('$');
        out += std::to_string(p.rowAbsolute ? p.row : wrappedRow(std::int64_t{p.row} + rows));
    }
}

// The address of a reference token moved, or nullopt when it is not an
// address (an error reference) and stays as it is.
std::optional<std::string> shiftedAddress(std::string_view address, int rows, int columns)
{
    const auto colon = address.find(':');
    ReferencePart first, second;
    if (!formula::parseReferencePart(address.substr(0, colon), first))
        return std::nullopt;
    std::string out;
    appendShifted(out, first, rows, columns);
    if (colon != std::string_view::npos) {
        if (!formula::parseReferencePart(address.substr(colon + 1), second))
            return std::nullopt;
        out.push_back(':');
        appendShifted(out, second, rows, columns);
    }
    return out;
}

} // namespace

std::string shiftFormula(std::string_view f, int rows, int columns)
{
    std::string out;
    out.reserve(f.size() + 8);
    for (const auto& token : formula::tokenize(f)) {
        if (token.kind != formula::Token::Kind::Reference) {
            out += token.text(f);
            continue;
        }
        out += token.prefix(f);
        const auto moved = shiftedAddress(token.body(f), rows, columns);
        out += moved ? std::string_view(*moved) : token.body(f);
    }
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx
