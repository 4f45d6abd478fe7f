#include "FormulaDecompiler.h"

#include "BiffErrors.h"
#include "BuiltinFunctions.h"
#include "LinkTable.h"
#include "LittleEndian.h"
#include "spreadsheet/core/CellRef.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace phonalyx::spreadsheet::xls {
namespace {

constexpr int kBiffRows = 65536;
constexpr int kBiffColumns = 256;

// How tightly an item's text holds together, loosest first: an operand of
// a stronger operator is put in parentheses.
enum Precedence : int {
    Comparison = 1,
    Concatenation,
    Additive,
    Multiplicative,
    Exponent,
    PercentSign,
    Prefix,
    Union,
    Intersection,
    RangeOperator,
    Operand,
};

struct Item {
    std::string text;
    int precedence = Operand;
};

// The text of a stored error byte, or null for a byte that is none.
const char* errorLiteral(std::uint8_t code)
{
    const auto error = errorOfByte(code);
    return error ? formula::errorText(*error).data() : nullptr;
}

std::string numberLiteral(double value)
{
    if (!std::isfinite(value))
        return "#NUM!";
    // Whole numbers as the application writes them (1000000, not 1E+06).
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, result.ptr);
    for (char& c : out)
        if (c == 'e')
            c = 'E';
    return out;
}

std::string textLiteral(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

class Decompiler {
public:
    Decompiler(std::string_view rgce, std::string_view rgcb, const LinkTable& links,
               const FormulaSite& site)
        : m_rgce(reinterpret_cast<const std::uint8_t*>(rgce.data()))
        , m_size(rgce.size())
        , m_extra(reinterpret_cast<const std::uint8_t*>(rgcb.data()))
        , m_extraSize(rgcb.size())
        , m_links(links)
        , m_site(site)
    {}

    std::string run()
    {
        while (m_at < m_size)
            token();
        if (m_stack.size() != 1)
            damaged(m_stack.empty() ? "it holds no value" : "it leaves values unused");
        return std::move(m_stack.back().text);
    }

private:
    [[noreturn]] void damaged(const std::string& what) const
    {
        throw FormulaDecodeError("the formula's tokens are damaged: " + what, true, m_tokenAt);
    }
    [[noreturn]] void unsupported(const std::string& what) const
    {
        throw FormulaDecodeError(what, false, m_tokenAt);
    }

    const std::uint8_t* take(std::size_t bytes)
    {
        if (m_size - m_at < bytes)
            damaged("a token is cut off");
        const std::uint8_t* p = m_rgce + m_at;
        m_at += bytes;
        return p;
    }
    const std::uint8_t* takeExtra(std::size_t bytes)
    {
        if (m_extraSize - m_extraAt < bytes)
            damaged("the data after the tokens is cut off");
        const std::uint8_t* p = m_extra + m_extraAt;
        m_extraAt += bytes;
        return p;
    }

    Item pop()
    {
        if (m_stack.empty())
            damaged("an operator has no operand");
        Item item = std::move(m_stack.back());
        m_stack.pop_back();
        return item;
    }
    void push(std::string text, int precedence = Operand)
    {
        m_stack.push_back({std::move(text), precedence});
    }
    static std::string wrapped(Item item, bool parenthesize)
    {
        return parenthesize ? "(" + item.text + ")" : std::move(item.text);
    }

    void binary(std::string_view op, int precedence)
    {
        Item right = pop();
        Item left = pop();
        const bool leftParens = left.precedence < precedence;
        const bool rightParens = right.precedence <= precedence;
        push(wrapped(std::move(left), leftParens) + std::string(op) +
                 wrapped(std::move(right), rightParens),
             precedence);
    }

    // Row and column of a reference part, as coordinates (0-based) and
    // whether each is relative.
    struct Part {
        int row;
        int column;
        bool rowRelative;
        bool columnRelative;
    };
    Part part(std::uint16_t row, std::uint16_t columnField, bool offsets) const
    {
        Part p;
        p.rowRelative = (columnField & 0x8000) != 0;
        p.columnRelative = (columnField & 0x4000) != 0;
        p.row = row;
        p.column = columnField & 0x3FFF;
        if (offsets) {
            // Offsets wrap around the sheet's edges, as the application reads them.
            const int baseRow = m_site.kind == FormulaSite::Kind::Shared ? m_site.row : 0;
            const int baseColumn = m_site.kind == FormulaSite::Kind::Shared ? m_site.column : 0;
            if (p.rowRelative)
                p.row = ((baseRow + static_cast<std::int16_t>(row)) % kBiffRows + kBiffRows) %
                        kBiffRows;
            if (p.columnRelative)
                p.column =
                    ((baseColumn + static_cast<std::int8_t>(columnField & 0xFF)) % kBiffColumns +
                     kBiffColumns) %
                    kBiffColumns;
        }
        if (p.column >= kBiffColumns)
            damaged("a reference names a column past the sheet's last");
        return p;
    }
    static void appendColumn(std::string& out, const Part& p)
    {
        if (!p.columnRelative)
            out += '$';
        appendColumnLetters(out, p.column + 1);
    }
    static void appendRow(std::string& out, const Part& p)
    {
        if (!p.rowRelative)
            out += '$';
        out += std::to_string(p.row + 1);
    }
    std::string cell(const std::uint8_t* p, bool offsets) const
    {
        const Part at = part(readU16(p), readU16(p + 2), offsets);
        std::string out;
        appendColumn(out, at);
        appendRow(out, at);
        return out;
    }
    std::string area(const std::uint8_t* p, bool offsets) const
    {
        const Part first = part(readU16(p), readU16(p + 4), offsets);
        const Part last = part(readU16(p + 2), readU16(p + 6), offsets);
        std::string out;
        if (first.row == 0 && last.row == kBiffRows - 1 && !first.rowRelative &&
            !last.rowRelative) {
            appendColumn(out, first);
            out += ':';
            appendColumn(out, last);
        } else if (first.column == 0 && last.column == kBiffColumns - 1 && !first.columnRelative &&
                   !last.columnRelative) {
            appendRow(out, first);
            out += ':';
            appendRow(out, last);
        } else {
            appendColumn(out, first);
            appendRow(out, first);
            out += ':';
            appendColumn(out, last);
            appendRow(out, last);
        }
        return out;
    }

    // The prefix ("Sheet1!", "'Q1:Q4'!") of a 3-D reference, or nullopt
    // when its sheets were deleted.
    std::optional<std::string> sheetPrefix(std::uint16_t xti) const
    {
        const auto span = m_links.sheets(xti);
        if (!span)
            damaged("a reference names a sheet list entry the workbook does not have");
        switch (span->kind) {
        case LinkTable::SheetSpan::Kind::Deleted:
            return std::nullopt;
        case LinkTable::SheetSpan::Kind::External:
            return span->external + "!";
        case LinkTable::SheetSpan::Kind::Sheets:
            break;
        }
        const auto& names = m_links.sheetNames();
        std::string sheets = names[span->first];
        if (span->last != span->first)
            sheets += ":" + names[span->last];
        return quoteSheetName(sheets) + "!";
    }

    void arrayConstant()
    {
        const std::uint8_t* size = takeExtra(3);
        const std::size_t columns = size[0] + 1u;
        const std::size_t rows = readU16(size + 1) + 1u;
        std::string out = "{";
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < columns; ++c) {
                if (c > 0)
                    out += ',';
                const std::uint8_t type = *takeExtra(1);
                switch (type) {
                case 0x00: // empty
                    takeExtra(8);
                    out += "\"\"";
                    break;
                case 0x01:
                    out += numberLiteral(readDouble(takeExtra(8)));
                    break;
                case 0x02: {
                    const std::uint16_t count = readU16(takeExtra(2));
                    const bool wide = (*takeExtra(1) & 0x01) != 0;
                    std::string text;
                    appendChars(takeExtra(count * (wide ? 2u : 1u)), count, wide, text);
                    out += textLiteral(text);
                    break;
                }
                case 0x04:
                    out += *takeExtra(8) ? "TRUE" : "FALSE";
                    break;
                case 0x10: {
                    const char* error = errorLiteral(*takeExtra(8));
                    out += error ? error : "#N/A";
                    break;
                }
                default:
                    damaged("an array constant holds a value of unknown type");
                }
            }
            if (r + 1 < rows)
                out += ';';
        }
        out += '}';
        push(std::move(out));
    }

    void call(std::string name, std::size_t arguments)
    {
        if (m_stack.size() < arguments)
            damaged("a function has fewer operands than it takes");
        std::string out = std::move(name);
        out += '(';
        const std::size_t first = m_stack.size() - arguments;
        for (std::size_t i = first; i < m_stack.size(); ++i) {
            if (i > first)
                out += ',';
            // A union inside an argument list must keep its parentheses.
            out += wrapped(std::move(m_stack[i]), m_stack[i].precedence == Union);
        }
        out += ')';
        m_stack.resize(first);
        push(std::move(out));
    }

    void function(std::uint16_t index, std::size_t arguments)
    {
        if (index == kExternalCall) {
            // A user-defined, add-in or newer function: its name comes first.
            if (arguments == 0 || m_stack.size() < arguments)
                damaged("a call of a named function has no name");
            const std::size_t nameAt = m_stack.size() - arguments;
            std::string name = std::move(m_stack[nameAt].text);
            m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(nameAt));
            call(std::move(name), arguments - 1);
            return;
        }
        const BuiltinFunction f = builtinFunction(index);
        if (f.name.empty())
            unsupported("the formula calls function number " + std::to_string(index) +
                        ", which no spreadsheet function has");
        call(std::string(f.name), arguments);
    }

    void token()
    {
        m_tokenAt = m_at;
        const std::uint8_t ptg = *take(1);
        // Reference, value and array classes of a token differ only in these bits.
        const std::uint8_t base =
            ptg >= 0x20 ? static_cast<std::uint8_t>((ptg & 0x1F) | 0x20) : ptg;
        const bool name = m_site.kind == FormulaSite::Kind::Name;
        switch (base) {
        case 0x01:
        case 0x02:
            take(4);
            unsupported(ptg == 0x01 ? "a shared or array formula's marker inside a formula"
                                    : "a data table, which is not calculated");
        case 0x03:
            return binary("+", Additive);
        case 0x04:
            return binary("-", Additive);
        case 0x05:
            return binary("*", Multiplicative);
        case 0x06:
            return binary("/", Multiplicative);
        case 0x07:
            return binary("^", Exponent);
        case 0x08:
            return binary("&", Concatenation);
        case 0x09:
            return binary("<", Comparison);
        case 0x0A:
            return binary("<=", Comparison);
        case 0x0B:
            return binary("=", Comparison);
        case 0x0C:
            return binary(">=", Comparison);
        case 0x0D:
            return binary(">", Comparison);
        case 0x0E:
            return binary("<>", Comparison);
        case 0x0F:
            return binary(" ", Intersection);
        case 0x10:
            return binary(",", Union);
        case 0x11:
            return binary(":", RangeOperator);
        case 0x12:
        case 0x13: {
            Item operand = pop();
            const bool parens = operand.precedence < Prefix;
            push((ptg == 0x12 ? "+" : "-") + wrapped(std::move(operand), parens), Prefix);
            return;
        }
        case 0x14: {
            Item operand = pop();
            const bool parens = operand.precedence < PercentSign;
            push(wrapped(std::move(operand), parens) + "%", PercentSign);
            return;
        }
        case 0x15:
            push("(" + pop().text + ")");
            return;
        case 0x16:
            push(std::string());
            return;
        case 0x17: {
            const std::uint8_t count = *take(1);
            const bool wide = (*take(1) & 0x01) != 0;
            std::string text;
            appendChars(take(count * (wide ? 2u : 1u)), count, wide, text);
            push(textLiteral(text));
            return;
        }
        case 0x18:
            unsupported("a token of natural-language or pivot formulas");
        case 0x19:
            attribute();
            return;
        case 0x1C: {
            const char* error = errorLiteral(*take(1));
            if (!error)
                damaged("an error value of unknown code");
            push(error);
            return;
        }
        case 0x1D:
            push(*take(1) ? "TRUE" : "FALSE");
            return;
        case 0x1E:
            push(std::to_string(readU16(take(2))));
            return;
        case 0x1F:
            push(numberLiteral(readDouble(take(8))));
            return;
        case 0x20:
            take(7);
            arrayConstant();
            return;
        case 0x21: {
            const std::uint16_t index = readU16(take(2));
            const BuiltinFunction f = builtinFunction(index);
            if (f.name.empty())
                unsupported("the formula calls function number " + std::to_string(index) +
                            ", which no spreadsheet function has");
            if (f.fixedArguments < 0)
                damaged("a function that takes a varying number of arguments is called without "
                        "their count");
            function(index, static_cast<std::size_t>(f.fixedArguments));
            return;
        }
        case 0x22: {
            const std::uint8_t count = *take(1) & 0x7F;
            const std::uint16_t tab = readU16(take(2));
            if (tab & 0x8000)
                unsupported("a macro command");
            function(tab, count);
            return;
        }
        case 0x23: {
            const std::uint32_t index = readU32(take(4));
            const auto text = m_links.nameText(index, m_site.sheet);
            if (!text)
                damaged("a formula refers to a defined name the workbook does not have");
            if (text->empty())
                unsupported("a defined name whose record is cut short");
            push(*text);
            return;
        }
        case 0x24:
            push(cell(take(4), name));
            return;
        case 0x25:
            push(area(take(8), name));
            return;
        case 0x26:
        case 0x27:
        case 0x28: {
            // The wrapper of a precalculated reference; the tokens it wraps
            // follow and give the value. PtgMemArea's areas are in the
            // trailing data.
            take(6);
            if (base == 0x26)
                takeExtra(8u * readU16(takeExtra(2)));
            return;
        }
        case 0x29:
            take(2);
            return;
        case 0x2A:
            take(4);
            push("#REF!");
            return;
        case 0x2B:
            take(8);
            push("#REF!");
            return;
        case 0x2C:
            push(cell(take(4), true));
            return;
        case 0x2D:
            push(area(take(8), true));
            return;
        case 0x39: {
            const std::uint8_t* p = take(6);
            const auto text = m_links.externalName(readU16(p), readU32(p + 2), m_site.sheet);
            if (!text)
                damaged("a formula refers to an external name the workbook does not have");
            push(*text);
            return;
        }
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D: {
            const bool isArea = base == 0x3B || base == 0x3D;
            const std::uint8_t* p = take(isArea ? 10 : 6);
            const auto prefix = sheetPrefix(readU16(p));
            if (!prefix || base >= 0x3C) {
                push(prefix ? *prefix + "#REF!" : "#REF!");
                return;
            }
            // Names count relative parts from A1; shared formulas hold no 3-D
            // references, and one that does is read as coordinates.
            push(*prefix + (isArea ? area(p + 2, name) : cell(p + 2, name)));
            return;
        }
        default:
            damaged("a token of unknown type");
        }
    }

    void attribute()
    {
        const std::uint8_t type = *take(1);
        const std::uint16_t data = readU16(take(2));
        switch (type) {
        case 0x04: // CHOOSE's jump table
            take(2u * (data + 1u));
            return;
        case 0x10: // SUM of one argument
            call("SUM", 1);
            return;
        default:
            // Volatile markers, jumps of IF and CHOOSE, spaces and line
            // breaks: nothing in the formula's meaning.
            return;
        }
    }

    const std::uint8_t* m_rgce;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::size_t m_tokenAt = 0;
    const std::uint8_t* m_extra;
    std::size_t m_extraSize;
    std::size_t m_extraAt = 0;
    const LinkTable& m_links;
    FormulaSite m_site;
    std::vector<Item> m_stack;
};

} // namespace

std::string decompileFormula(std::string_view rgce, std::string_view rgcb, const LinkTable& links,
                             const FormulaSite& site)
{
    return Decompiler(rgce, rgcb, links, site).run();
}

} // namespace phonalyx::spreadsheet::xls
