#include "OpenFormula.h"

#include "Tokenizer.h"
#include "Value.h"
#include "spreadsheet/core/AsciiCase.h"
#include "spreadsheet/core/CellRef.h"

#include <optional>

namespace phonalyx::spreadsheet::formula {

namespace {

// One side of a reference: "$Sheet1.A1", ".B$2", "'My sheet'.C:C".
struct ReferenceSide {
    std::optional<std::string> sheet;
    std::string cell;
    bool external = false; // 'file:///other.ods'#$Sheet1.A1
    bool broken = false;   // #REF! in place of the sheet or the cell
};

// The end of a quoted run at `i` (a doubled quote escapes itself).
std::size_t quotedEnd(std::string_view text, std::size_t i)
{
    const char q = text[i];
    for (++i; i < text.size(); ++i) {
        if (text[i] != q)
            continue;
        if (i + 1 < text.size() && text[i + 1] == q) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return text.size();
}

std::string unquoted(std::string_view quoted)
{
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == '\'' && quoted[i + 1] == '\'')
            ++i;
    }
    return out;
}

ReferenceSide readSide(std::string_view text)
{
    ReferenceSide side;
    // The sheet ends at the last dot outside quotes: a cell address has none.
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\'') {
            const std::size_t end = quotedEnd(text, i);
            if (end < text.size() && text[end] == '#') {
                side.external = true;
                return side;
            }
            i = end;
            continue;
        }
        if (text[i] == '.')
            dot = i;
        ++i;
    }
    std::string_view sheet, cell = text;
    if (dot != std::string_view::npos) {
        sheet = text.substr(0, dot);
        cell = text.substr(dot + 1);
    }
    if (!sheet.empty() && sheet.front() == '$')
        sheet.remove_prefix(1);
    if (!sheet.empty()) {
        side.sheet = sheet.front() == '\'' ? unquoted(sheet) : std::string(sheet);
        side.broken = *side.sheet == "#REF!";
    }
    side.cell = std::string(cell);
    side.broken = side.broken || side.cell.find("#REF!") != std::string::npos || side.cell.empty();
    return side;
}

// The inside of a bracketed reference in the engine's syntax; false for a
// reference to another document.
bool appendReference(std::string_view inside, std::string& out)
{
    // Split at the colon outside quotes.
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < inside.size();) {
        if (inside[i] == '\'') {
            i = quotedEnd(inside, i);
            continue;
        }
        if (inside[i] == ':') {
            colon = i;
            break;
        }
        ++i;
    }
    const ReferenceSide first = readSide(inside.substr(0, colon));
    std::optional<ReferenceSide> second;
    if (colon != std::string_view::npos)
        second = readSide(inside.substr(colon + 1));
    if (first.external || (second && second->external))
        return false;
    if (first.broken || (second && second->broken)) {
        out += "#REF!";
        return true;
    }
    if (first.sheet) {
        std::string sheets = *first.sheet;
        if (second && second->sheet && compareText(*second->sheet, *first.sheet) != 0)
            sheets += ':' + *second->sheet;
        out += quoteSheetName(sheets);
        out += '!';
    }
    out += first.cell;
    if (second) {
        out += ':';
        out += second->cell;
    }
    return true;
}

// Function names that OpenFormula spells otherwise.
std::string engineFunctionName(std::string_view name)
{
    std::string upper = asciiUppered(name);
    for (const std::string_view prefix : {"COM.MICROSOFT.", "LEGACY."})
        if (upper.starts_with(prefix))
            return upper.substr(prefix.size());
    if (upper == "FORMULA")
        return "FORMULATEXT";
    if (upper == "USDOLLAR")
        return "DOLLAR";
    return std::string(name);
}

TranslatedFormula translateBody(std::string_view formula)
{
    TranslatedFormula result;
    std::string& out = result.text;
    int braces = 0;
    for (const Token& token : tokenize(formula)) {
        const std::string_view text = token.text(formula);
        switch (token.kind) {
        case Token::Kind::Whitespace:
            break; // insignificant outside strings; the engine reads spaces as intersection
        case Token::Kind::Semicolon:
            out += ','; // between arguments, and between the columns of an inline array
            break;
        case Token::Kind::OpenBrace:
            ++braces;
            out += text;
            break;
        case Token::Kind::CloseBrace:
            --braces;
            out += text;
            break;
        case Token::Kind::Structured:
            if (token.prefixEnd == token.begin && text.size() >= 2 && text.front() == '[' &&
                text.back() == ']') {
                if (!appendReference(text.substr(1, text.size() - 2), out)) {
                    result.unreadable = "it refers to another document";
                    return result;
                }
            } else {
                out += text;
            }
            break;
        case Token::Kind::Function:
            out += engineFunctionName(text);
            break;
        case Token::Kind::Invalid:
            // A reference before the intersection operator reads as a prefix.
            if (text.size() > 3 && text.front() == '[' && text.ends_with("]!")) {
                if (!appendReference(text.substr(1, text.size() - 3), out)) {
                    result.unreadable = "it refers to another document";
                    return result;
                }
                out += ' ';
            } else if (text == "~")
                out += ',';
            else if (text == "!")
                out += ' ';
            else if (text == "|" && braces > 0)
                out += ';';
            else
                out += text;
            break;
        default:
            out += text;
            break;
        }
    }
    return result;
}

} // namespace

TranslatedFormula translateOpenFormula(std::string_view formula)
{
    std::string_view body = formula;
    const std::size_t equals = formula.find('=');
    const std::size_t colon = formula.find(':');
    if (colon != std::string_view::npos && (equals == std::string_view::npos || colon < equals)) {
        const std::string prefix = asciiLowered(formula.substr(0, colon));
        body = formula.substr(colon + 1);
        if (prefix == "msoxl") {
            // Written in the other application's own syntax, which the engine reads.
            if (!body.empty() && body.front() == '=')
                body.remove_prefix(1);
            return {std::string(body), {}};
        }
        if (prefix != "of" && prefix != "oooc")
            return {{},
                    "it is written in a formula syntax (" + prefix + ") the engine does not read"};
    }
    if (!body.empty() && body.front() == '=')
        body.remove_prefix(1);
    return translateBody(body);
}

TranslatedFormula translateRangeAddress(std::string_view address)
{
    TranslatedFormula result;
    // Several ranges are separated by spaces (outside quotes): their union.
    std::vector<std::string_view> ranges;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= address.size();) {
        if (i < address.size() && address[i] == '\'') {
            i = quotedEnd(address, i);
            continue;
        }
        if (i == address.size() || address[i] == ' ') {
            if (i > start)
                ranges.push_back(address.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    if (ranges.size() > 1)
        result.text += '(';
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0)
            result.text += ',';
        if (!appendReference(ranges[i], result.text)) {
            result.unreadable = "it refers to another document";
            return result;
        }
    }
    if (ranges.size() > 1)
        result.text += ')';
    if (ranges.empty())
        result.unreadable = "it names no cells";
    return result;
}

} // namespace phonalyx::spreadsheet::formula
