#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

struct BuiltinCase {
    int id;
    const char* code;
};

// Ids 0-49 as English (United States) shows them (14, 22, 37-40 and 47 as
// the application's implementer notes MS-OI29500 2.1.712 give them); 5-8
// and 23-81 are the locale-dependent ids some writers use without declaring
// a code.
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
    {37, "#,##0_);(#,##0)"},
    {38, "#,##0_);[Red](#,##0)"},
    {39, "#,##0.00_);(#,##0.00)"},
    {40, "#,##0.00_);[Red](#,##0.00)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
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
    {81, "mm:ss.0"},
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
    {47, 90.5 / 86400, "01:30.5"},
};
// clang-format on

// Two values through every built-in id, as published from the application
// in a public issue thread on number formats (id 14 shown with its modern
// four-digit year).
// clang-format off
constexpr BuiltinRender kPublished[] = {
    {0, 123456.789, "123456.789"},
    {1, 123456.789, "123457"},
    {2, 123456.789, "123456.79"},
    {3, 123456.789, "123,457"},
    {4, 123456.789, "123,456.79"},
    {9, 123456.789, "12345679%"},
    {10, 123456.789, "12345678.90%"},
    {11, 123456.789, "1.23E+05"},
    {12, 123456.789, "123456 4/5"},
    {13, 123456.789, "123456 15/19"},
    {14, 123456.789, "1/3/2238"},
    {15, 123456.789, "3-Jan-38"},
    {16, 123456.789, "3-Jan"},
    {17, 123456.789, "Jan-38"},
    {18, 123456.789, "6:56 PM"},
    {19, 123456.789, "6:56:10 PM"},
    {20, 123456.789, "18:56"},
    {21, 123456.789, "18:56:10"},
    {22, 123456.789, "1/3/2238 18:56"},
    {37, 123456.789, "123,457 "},
    {38, 123456.789, "123,457 "},
    {39, 123456.789, "123,456.79 "},
    {40, 123456.789, "123,456.79 "},
    {45, 123456.789, "56:10"},
    {46, 123456.789, "2962962:56:10"},
    {47, 123456.789, "56:09.6"},
    {48, 123456.789, "123.5E+3"},
    {49, 123456.789, "123456.789"},
    {0, 12345.6789, "12345.6789"},
    {1, 12345.6789, "12346"},
    {2, 12345.6789, "12345.68"},
    {3, 12345.6789, "12,346"},
    {4, 12345.6789, "12,345.68"},
    {9, 12345.6789, "1234568%"},
    {10, 12345.6789, "1234567.89%"},
    {11, 12345.6789, "1.23E+04"},
    {12, 12345.6789, "12345 2/3"},
    {13, 12345.6789, "12345 55/81"},
    {14, 12345.6789, "10/18/1933"},
    {15, 12345.6789, "18-Oct-33"},
    {16, 12345.6789, "18-Oct"},
    {17, 12345.6789, "Oct-33"},
    {18, 12345.6789, "4:17 PM"},
    {19, 12345.6789, "4:17:37 PM"},
    {20, 12345.6789, "16:17"},
    {21, 12345.6789, "16:17:37"},
    {22, 12345.6789, "10/18/1933 16:17"},
    {37, 12345.6789, "12,346 "},
    {38, 12345.6789, "12,346 "},
    {39, 12345.6789, "12,345.68 "},
    {40, 12345.6789, "12,345.68 "},
    {45, 12345.6789, "17:37"},
    {46, 12345.6789, "296296:17:37"},
    {47, 12345.6789, "17:37.0"},
    {48, 12345.6789, "12.3E+3"},
    {49, 12345.6789, "12345.6789"},
};
// clang-format on

TEST(BuiltinFormats, PublishedRenderingsOfTwoValues)
{
    for (const BuiltinRender& c : kPublished)
        EXPECT_EQ(NumberFormat(builtinFormatCode(c.id)).format(c.value), c.shown)
            << "id " << c.id << ", value " << c.value;
}

TEST(BuiltinFormats, RenderAsTheApplicationShowsThem)
{
    for (const BuiltinRender& c : kRenders)
        EXPECT_EQ(NumberFormat(builtinFormatCode(c.id)).format(c.value), c.shown) << "id " << c.id;
}

} // namespace
} // namespace phonalyx::spreadsheet::test
