// OpenDocument formulas in the engine's syntax: references of every shape,
// separators, strings, errors, inline arrays and function names, and what
// the engine cannot calculate.

#include "spreadsheet/formula/OpenFormula.h"

#include <gtest/gtest.h>

using phonalyx::spreadsheet::formula::translateOpenFormula;
using phonalyx::spreadsheet::formula::translateRangeAddress;

TEST(OpenFormula, TranslatesToTheEnginesSyntax)
{
    const struct {
        const char* openFormula;
        const char* engine;
    } cases[] = {
        // References: cells, ranges, absolute parts, whole columns and rows.
        {"of:=[.A1]", "A1"},
        {"of:=SUM([.A1:.B2])", "SUM(A1:B2)"},
        {"of:=[.$A$1]+[.B$2]", "$A$1+B$2"},
        {"of:=SUM([.A:.A])", "SUM(A:A)"},
        {"of:=SUM([.$3:.$5])", "SUM($3:$5)"},
        // Other sheets, quoted names with quotes inside, 3-D ranges.
        {"of:=[$Sheet2.A1]", "Sheet2!A1"},
        {"of:=SUM([Sheet2.A1:.B3])", "SUM(Sheet2!A1:B3)"},
        {"of:=['My sheet'.C4]", "'My sheet'!C4"},
        {"of:=[$'Bob''s'.A1:.A2]", "'Bob''s'!A1:A2"},
        {"of:=SUM([$Jan.B2:$Mar.B2])", "SUM('Jan:Mar'!B2:B2)"},
        // Separators, strings with quotes and separators, empty arguments.
        {"of:=IF([.A1]>0;\"a;b\";\"say \"\"hi\"\"\")", "IF(A1>0,\"a;b\",\"say \"\"hi\"\"\")"},
        {"of:=CONCATENATE( [.A1] ; \" \" ; [.B1] )", "CONCATENATE(A1,\" \",B1)"},
        {"of:=ROUND([.A1];)", "ROUND(A1,)"},
        // Errors: literals and broken references.
        {"of:=IFERROR([.A1];#N/A)", "IFERROR(A1,#N/A)"},
        {"of:=[.#REF!]+1", "#REF!+1"},
        {"of:=[$#REF!.A1]", "#REF!"},
        // Inline arrays: ";" between columns, "|" between rows.
        {"of:=SUM({1;2|3;4})", "SUM({1,2;3,4})"},
        // Union and intersection.
        {"of:=SUM([.A1]~[.B1])", "SUM(A1,B1)"},
        {"of:=[.A1:.C3]![.B1:.B9]", "A1:C3 B1:B9"},
        // Names, booleans and function names that OpenFormula spells otherwise.
        {"of:=Rate*TRUE()", "Rate*TRUE()"},
        {"of:=COM.MICROSOFT.CONCAT([.A1];[.A2])", "CONCAT(A1,A2)"},
        {"of:=LEGACY.NORMSDIST(1)", "NORMSDIST(1)"},
        {"of:=FORMULA([.A1])", "FORMULATEXT(A1)"},
        // The older dialect, and a formula in the other application's syntax.
        {"oooc:=SUM([.A1:.A3])", "SUM(A1:A3)"},
        {"msoxl:=SUM(A1:A3)", "SUM(A1:A3)"},
    };
    for (const auto& c : cases) {
        const auto translated = translateOpenFormula(c.openFormula);
        EXPECT_EQ(translated.text, c.engine) << c.openFormula;
        EXPECT_EQ(translated.unreadable, "") << c.openFormula;
    }
}

TEST(OpenFormula, RefusesWhatTheEngineCannotCalculate)
{
    for (const char* formula : {"of:=['file:///tmp/other.ods'#$Sheet1.A1]",
                                "of:=SUM(['file:///x.ods'#$S.A1:.B2])", "xyz:=A1+1"}) {
        EXPECT_NE(translateOpenFormula(formula).unreadable, "") << formula;
    }
}

TEST(OpenFormula, NamedRangeAddresses)
{
    EXPECT_EQ(translateRangeAddress("$Sheet1.$A$1:.$B$3").text, "Sheet1!$A$1:$B$3");
    EXPECT_EQ(translateRangeAddress("$'Q 1'.$C$2").text, "'Q 1'!$C$2");
    EXPECT_EQ(translateRangeAddress("$Data.$A$1 $Data.$C$1").text, "(Data!$A$1,Data!$C$1)");
    EXPECT_NE(translateRangeAddress("").unreadable, "");
}
