#pragma once
// Splits the text of a formula (as stored in a workbook, without the leading
// "=") into tokens. The one tokenizer of the engine: the evaluator's parser,
// moving formulas between cells and renaming table columns all read formulas
// through it, so they agree on what is a reference, a name or a literal.

#include <cstdint>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::formula {

struct Token {
    enum class Kind : std::uint8_t {
        Number,     // 12, 1.5E3, .5
        Text,       // "a ""quoted"" word" (with its quotes)
        Boolean,    // TRUE, FALSE
        Error,      // #N/A, #REF!, ...
        Reference,  // [prefix]A1, $A$1:B2, A:C, 3:5, Sheet1!#REF!
        Name,       // a defined name, maybe sheet-qualified
        Function,   // the name before "(" (the parenthesis is the next token)
        Structured, // Table1[Column], [@Column], Table1[[#This Row],[A]:[B]]
        Operator,   // + - * / ^ & = <> < > <= >= % :
        OpenParen,  // (
        CloseParen, // )
        Comma,      // , (argument separator and union)
        OpenBrace,  // { of an array constant
        CloseBrace, // }
        Semicolon,  // ; between rows of an array constant
        Whitespace, // blanks and line breaks (the intersection operator between references)
        Invalid,    // anything else; the formula cannot be read
    };
    Kind kind = Kind::Invalid;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    // References and names: where the sheet prefix ends (past its "!"), or
    // `begin` when there is none. Structured references: where the table
    // name ends.
    std::uint32_t prefixEnd = 0;

    std::string_view text(std::string_view formula) const
    {
        return formula.substr(begin, end - begin);
    }
    std::string_view prefix(std::string_view formula) const
    {
        return formula.substr(begin, prefixEnd - begin);
    }
    std::string_view body(std::string_view formula) const
    {
        return formula.substr(prefixEnd, end - prefixEnd);
    }
};

// The tokens of `formula`, covering every character of it in order.
std::vector<Token> tokenize(std::string_view formula);
// The same into `tokens` (what it held replaced), for a caller that reads
// formula after formula and keeps the buffer.
void tokenize(std::string_view formula, std::vector<Token>& tokens);

// One part of an A1 reference ("$B$7", "C", "$12"); zero stands for "none".
struct ReferencePart {
    std::int32_t row = 0;
    std::int32_t column = 0;
    bool rowAbsolute = false;
    bool columnAbsolute = false;
};

// "B7", "$C", "12": nullopt unless the whole text is one such part inside
// the sheet's bounds.
bool parseReferencePart(std::string_view text, ReferencePart& out);

// The end of a bracket group that opens at `at` (past its "]"), where a
// quote escapes the character after it, as in table column names.
std::size_t bracketGroupEnd(std::string_view formula, std::size_t at);

} // namespace phonalyx::spreadsheet::formula
