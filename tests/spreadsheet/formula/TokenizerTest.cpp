// The one formula tokenizer: what it takes as a reference, a name, a
// function, a literal or a structured reference.

#include "spreadsheet/formula/Tokenizer.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet::formula;

namespace {

// Each token as kind letter and text, blanks left out: "R:A1 O:+ N:2".
std::string describe(std::string_view formula)
{
    std::string out;
    for (const auto& t : tokenize(formula)) {
        if (t.kind == Token::Kind::Whitespace)
            continue;
        const char* letters = "NTBERnFSO()C{};_?";
        if (!out.empty())
            out += ' ';
        out += letters[static_cast<int>(t.kind)];
        out += ':';
        out += t.text(formula);
    }
    return out;
}

} // namespace

TEST(FormulaTokenizer, SplitsFormulasIntoTokens)
{
    struct Case {
        const char* formula;
        const char* tokens;
    } cases[] = {
        {"A1+2", "R:A1 O:+ N:2"},
        {"$A$1:B$2*1.5E3", "R:$A$1:B$2 O:* N:1.5E3"},
        {"SUM(A:A,2:5)", "F:SUM (:( R:A:A C:, R:2:5 ):)"},
        {"Sheet2!A1&'My Sheet'!B2", "R:Sheet2!A1 O:& R:'My Sheet'!B2"},
        {"Sheet1:Sheet3!C4", "R:Sheet1:Sheet3!C4"},
        {"[1]Other!A1", "R:[1]Other!A1"},
        {"\"a \"\"b\"\"\"&TRUE", "T:\"a \"\"b\"\"\" O:& B:TRUE"},
        {"#N/A<>#REF!", "E:#N/A O:<> E:#REF!"},
        {"Sheet1!#REF!", "R:Sheet1!#REF!"},
        {"Rate*LOG10(100)", "n:Rate O:* F:LOG10 (:( N:100 ):)"},
        {"_xlfn.CONCAT(A1)", "F:_xlfn.CONCAT (:( R:A1 ):)"},
        {"Sales[[#This Row],[Qty]]+[@Price]", "S:Sales[[#This Row],[Qty]] O:+ S:[@Price]"},
        {"{1,2;3,4}", "{:{ N:1 C:, N:2 ;:; N:3 C:, N:4 }:}"},
        {"A1 B1", "R:A1 R:B1"},
        {"50%>=A1", "N:50 O:% O:>= R:A1"},
        {"XFE1", "n:XFE1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.formula), c.tokens) << c.formula;
}

TEST(FormulaTokenizer, MarksWhatItCannotRead)
{
    for (const char* formula : {"A1 @ 2", "#BOGUS!", "'unclosed"}) {
        bool invalid = false;
        for (const auto& t : tokenize(formula))
            invalid = invalid || t.kind == Token::Kind::Invalid;
        EXPECT_TRUE(invalid) << formula;
    }
}
