// Text encoding of cell values, the reference shifter for shared formulas and
// the renaming of structured references.

#include "spreadsheet/xlsx/CellText.h"
#include "spreadsheet/xlsx/FormulaShifter.h"
#include "spreadsheet/xlsx/TablePart.h"
#include "spreadsheet/xlsx/XmlScanner.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet::xlsx;

namespace {

// appendEncodedText appends to the string it is given, so each call starts from an empty one to
// leave only that text's encoding in the result.
std::string encoded(std::string_view text)
{
    std::string out;
    appendEncodedText(out, text);
    return out;
}

// Feeds appendStringItem a scanner already advanced once, onto the item's opening element, which
// is where every case below puts the string item.
std::string itemText(std::string_view xml)
{
    XmlScanner scanner(xml);
    scanner.next();
    std::string out;
    appendStringItem(scanner, out);
    return out;
}

} // namespace

// The cases pin down the encoding rules. Plain digits pass unchanged. Markup characters become
// entities, but the double quote stays, since this is element text. Newline and tab pass as they
// are, while a carriage return or another control character becomes a _xHHHH_ escape. Text that
// already looks like an escape keeps its meaning because its leading underscore is escaped:
// "_x0041_" becomes "_x005F_x0041_", so a reader does not turn it into a letter.
TEST(CellText, EncodesWhatXmlCannotCarry)
{
    struct Case {
        std::string text, xml;
    } cases[] = {
        {"3569377", "3569377"},
        {"a<b>&c\"", "a&lt;b&gt;&amp;c\""},
        {"line\nbreak\ttab", "line\nbreak\ttab"},
        {"cr\rhere", "cr_x000D_here"},
        {std::string("nul\x01"
                     "x"),
         "nul_x0001_x"},
        {"_x0041_", "_x005F_x0041_"},
        {"\xEF\xBF\xBF", "_xFFFF_"},
        {"bad\xC3", "bad\xEF\xBF\xBD"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    // Streaming the input text names the failing case in the report.
    for (const auto& c : cases)
        EXPECT_EQ(encoded(c.text), c.xml) << c.text;
}

// Each text here needs an escape (or none, for "plain"), so decodeEscapes must undo exactly what
// the encoder wrote, including the escaped underscore, to give the original back.
TEST(CellText, DecodesWhatTheEncoderWrites)
{
    const std::string texts[] = {"cr\rhere", "_x0041_", std::string("a\x02") + "b", "plain"};
    for (const auto& text : texts)
        EXPECT_EQ(decodeEscapes(encoded(text)), text);
}

// Rich-text runs are joined with their run properties dropped. A preserved leading space is kept,
// and the phonetic rPh run adds nothing to the text. Entities and _x000D_ escapes are both
// decoded, and an empty item gives an empty string.
TEST(CellText, StringItemsJoinRunsAndSkipPhoneticText)
{
    EXPECT_EQ(itemText("<si><t>plain</t></si>"), "plain");
    EXPECT_EQ(
        itemText(
            "<si><r><rPr><b/></rPr><t>Bold</t></r><r><t xml:space=\"preserve\"> rest</t></r></si>"),
        "Bold rest");
    EXPECT_EQ(itemText("<si><t>\xE6\xBC\xA2</t><rPh sb=\"0\" "
                       "eb=\"1\"><t>\xE3\x81\x8B\xE3\x82\x93</t></rPh></si>"),
              "\xE6\xBC\xA2");
    EXPECT_EQ(itemText("<si><t>A&amp;B_x000D_</t></si>"), "A&B\r");
    EXPECT_EQ(itemText("<si/>"), "");
}

// utf16Length counts UTF-16 code units, not bytes: one per ASCII character, one for the two-byte
// UTF-8 sequence, and two for the four-byte one, which needs a surrogate pair.
TEST(CellText, CountsUtf16Units)
{
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xC3\xA9"), 1u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);
}

// Only parts without a $ move. Sheet names, quoted sheet names, string literals, function names
// such as LOG10, table references, the exponent in 1.5E3 and TRUE are left alone. Whole rows
// ignore the column offset, so "SUM(2:5)" with 3 and 9 gives "SUM(5:8)". In the wrap-around cases,
// A3 moved up two rows becomes A1 while A1 wraps to row 1048575, and the range keeps the order it
// was written in.
TEST(FormulaShifter, MovesRelativeReferencesOnly)
{
    struct Case {
        const char* formula;
        int rows, columns;
        const char* moved;
    } cases[] = {
        {"B2*C2", 1, 0, "B3*C3"},
        {"$B$2*C2", 2, 1, "$B$2*D4"},
        {"B$2+$C2", 3, 3, "E$2+$C5"},
        {"SUM(A1:B2)", 1, 1, "SUM(B2:C3)"},
        {"SUM(A:A)", 0, 2, "SUM(C:C)"},
        {"SUM(2:5)", 3, 9, "SUM(5:8)"},
        {"Sheet2!A1+'My Sheet'!B1", 1, 0, "Sheet2!A2+'My Sheet'!B2"},
        {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
        {"LOG10(A1)", 1, 0, "LOG10(A2)"},
        {"Table1[Qty]*A1", 0, 1, "Table1[Qty]*B1"},
        {"A1-1.5E3", 1, 0, "A2-1.5E3"},
        {"TRUE+A1", 0, 0, "TRUE+A1"},
        // Past an edge a relative part comes round from the other, as the
        // calculation reads it.
        {"A1", -1, 0, "A1048576"},
        {"XFD1", 0, 1, "A1"},
        {"SUM(A1:A3)", -2, 0, "SUM(A1048575:A1)"},
        {"[1]Other!A1", 1, 0, "[1]Other!A2"},
    };
    // Zero offsets must return the formula unchanged, as the TRUE+A1 case checks.
    for (const auto& c : cases)
        EXPECT_EQ(shiftFormula(c.formula, c.rows, c.columns), c.moved) << c.formula;
}

// The table name matches without regard to case, but the written name is kept (sales[...] stays
// lower-case). The unqualified [@Qty] is renamed only when the last argument says the formula is
// inside the table. Other tables, string literals and the far end of a column range are not
// touched.
TEST(TablePart, RenamesStructuredReferencesToItsColumn)
{
    struct Case {
        const char* formula;
        bool inside;
        const char* renamed;
    } cases[] = {
        {"SUM(Sales[Qty])", false, "SUM(Sales[Amount])"},
        {"Sales[[#This Row],[Qty]]*2", false, "Sales[[#This Row],[Amount]]*2"},
        {"SUM(sales[qty])", false, "SUM(sales[Amount])"},
        {"[@Qty]*2", true, "[@Amount]*2"},
        {"[@Qty]*2", false, "[@Qty]*2"},
        {"Other[Qty]", false, "Other[Qty]"},
        {"\"Sales[Qty]\"", false, "\"Sales[Qty]\""},
        {"Sales[[Qty]:[Price]]", false, "Sales[[Amount]:[Price]]"},
    };
    // The arguments are the formula, the table, the old column name, the new column name and
    // whether the formula lies inside the table.
    for (const auto& c : cases)
        EXPECT_EQ(renameStructuredReferences(c.formula, "Sales", "Qty", "Amount", c.inside),
                  c.renamed)
            << c.formula;
}
