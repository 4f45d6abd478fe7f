#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

struct BuiltinCase {
    int id;
    const char* code;
};

// Ids 0-49 as English (United States) shows them; 5-8 and 23-81 are the
// locale-dependent ids some writers use without declaring a code.
// clang-format off
constexpr BuiltinCase kBuiltins[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/??"},
    {14, "m/d/yyyy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"},
    {23, "General"},
    {27, "m/d/yyyy"},
    {32, "h:mm:ss"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
    {50, "m/d/yyyy"},
    {59, "0"},
    {62, "#,##0.00"},
    {67, "0%"},
    {69, "# ?/?"},
    {71, "m/d/yyyy"},
    {75, "mmm-yy"},
    {78, "m/d/yyyy h:mm"},
    {81, "mmss.0"},
};
// clang-format on

TEST(BuiltinFormats, CodesAsEnglishUnitedStatesShowsThem)
{
    for (const BuiltinCase& c : kBuiltins)
        EXPECT_EQ(builtinFormatCode(c.id), c.code) << "id " << c.id;
}

TEST(BuiltinFormats, IdsWithoutBuiltinCodeGiveNothing)
{
    for (const int id : {-1, 82, 163, 164, 1000})
        EXPECT_TRUE(builtinFormatCode(id).empty()) << "id " << id;
}

struct BuiltinRender {
    int id;
    double value;
    const char* shown;
};

// clang-format off
constexpr BuiltinRender kRenders[] = {
    {14, 44439, "8/31/2021"},
    {15, 44439, "31-Aug-21"},
    {16, 44439, "31-Aug"},
    {17, 44439, "Aug-21"},
    {18, 0.75, "6:00 PM"},
    {22, 44439.5, "8/31/2021 12:00"},
    {11, 1234567, "1.23E+06"},
    {48, 1234567, "1.2E+6"},
    {5, -1234, "($1,234)"},
    {42, -1234, " $(1,234)"},
    {44, 0, " $-   "},
    {37, 1234, "1,234 "},
    {47, 90.5 / 86400, "0130.5"},
};
// clang-format on

TEST(BuiltinFormats, RenderAsTheApplicationShowsThem)
{
    for (const BuiltinRender& c : kRenders)
        EXPECT_EQ(NumberFormat(builtinFormatCode(c.id)).format(c.value), c.shown) << "id " << c.id;
}

} // namespace
} // namespace phonalyx::spreadsheet::test
