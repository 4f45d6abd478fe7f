#include "FormatCases.h"

#include <limits>
#include <string>

namespace phonalyx::spreadsheet::test {
namespace {

// positive;negative;zero;text. The negative section shows the value
// without its sign; an empty section shows nothing.
// clang-format off
constexpr FormatCase kSections[] = {
    {"0;(0)", 5, "5"},
    {"0;(0)", -5, "(5)"},
    {"0;(0)", 0, "0"},
    {"0;-0;\"zero\"", 0, "zero"},
    {"0;-0;\"zero\"", -5, "-5"},
    {"0;-0;\"zero\"", 0.0001, "0"},
    {"\"pos\";\"neg\";\"zero\"", 1, "pos"},
    {"\"pos\";\"neg\";\"zero\"", -1, "neg"},
    {"\"pos\";\"neg\";\"zero\"", 0, "zero"},
    {"0;;", -5, ""},
    {"0;0;", 0, ""},
    {";;;", 5, ""},
    {"[Red]0.00;[Blue]-0.00", -1, "-1.00"},
    {"0.00;[Red]0.00", -1, "1.00"},
    {"General;-General", -1234567890123, "-1.23457E+12"},
    {"0;-0;0;@", -3, "-3"},
    {"[Red]General ;[Blue]General\\ ;[Green]Generalp;[Yellow]General'", 50, "50 "},
    {"[Red]General ;[Blue]General\\ ;[Green]Generalp;[Yellow]General'", -25, "25 "},
    {"[Red]General ;[Blue]General\\ ;[Green]Generalp;[Yellow]General'", 0, "0p"},
    // A last section holding @ is the text section; numbers keep the ones before it.
    {"0.00;@", -5, "-5.00"},
    {"[$-409]m/d/yyyy;@", 44439, "8/31/2021"},
    {"m/d/yyyy;@", -1, "########"},
};
// clang-format on

// Conditions: the first section whose condition holds; a section without
// one takes what is left. Beside other sections a negative value loses its
// minus sign in a section that only negative values can reach ([<=-25], or
// the rest after [>=-1]) and keeps it elsewhere: results of the application
// reported in public issue threads about conditional formats.
// clang-format off
constexpr FormatCase kConditions[] = {
    {"[>=100]\"big\";0", 150, "big"},
    {"[>=100]\"big\";0", 50, "50"},
    {"[>=-1]0;0", -2, "2"},
    {"[>=1]0;0", -2, "-2"},
    {"[Red][<=-25]General;[Blue][>=25]General;[Green]General;[Yellow]General", -25, "25"},
    {"[Red][<=0]General;[Blue][>=25]General;[Green]General", -25, "-25"},
    {"[=0]?;#,##0.00", -12.3, "-12.30"},
    {"[>=1000000]#,,\" M\";####.00", -12.3, "-12.30"},
    {"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", 2500000, "2.5M"},
    {"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", 2500, "2.5K"},
    {"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", -2500, "-2500"},
    {"[>=-1]0;0", -0.5, "-1"},
    {"[<=9999999]###-####;(###) ###-####", 5551234, "555-1234"},
    {"[<=9999999]###-####;(###) ###-####", 5551234567, "(555) 123-4567"},
    {"[=1]\"one\";[=2]\"two\";\"many\"", 1, "one"},
    {"[=1]\"one\";[=2]\"two\";\"many\"", 2, "two"},
    {"[=1]\"one\";[=2]\"two\";\"many\"", 3, "many"},
    {"[Red][<0]\"neg\";[Blue][>0]\"pos\";\"zero\"", 0, "zero"},
    {"[Red][<0]\"neg\";[Blue][>0]\"pos\";\"zero\"", -3, "neg"},
    {"[<>0]\"set\";\"none\"", 0, "none"},
    {"[Blue][>=1000]#,##0.0,\"K\";0", 12345, "12.3K"},
    // A first section without a condition beside one with it keeps its usual range.
    {"#,##0;[<-2](#,##0.00)", 5, "5"},
    {"#,##0;[<-2](#,##0.00)", -5, "(5.00)"},
    {"#,##0;[<-2](#,##0.00)", -1, "-1"},
};
// clang-format on

// A number under a text-only format shows as General.
// clang-format off
constexpr FormatCase kNumbersUnderTextFormats[] = {
    {"@", 1234567890123, "1.23457E+12"},
    {"@", -5, "-5"},
    {"\"Name: \"@", 5, "5"},
};
// clang-format on

TEST(NumberFormat, SectionsForPositiveNegativeAndZero)
{
    expectShown(kSections);
}
TEST(NumberFormat, ConditionsChooseTheSection)
{
    expectShown(kConditions);
}

// A lone conditional section keeps the minus sign of the values it takes,
// and a value that no condition takes shows as General (cached results of
// the application in the condition test workbooks of a public spreadsheet
// library, and the cases recorded in the issue that reported the
// differences); with conditions on the first two sections the third takes
// the rest and the text goes through the fourth (published test tables of
// the application's results for this code).
// clang-format off
constexpr FormatCase kConditionFallbacks[] = {
    {"[=-10]#\" Wow\"", -10, "-10 Wow"},
    {"[=-10]#\" Wow\"", -11, "-11"},
    {"[<10]#\" Wow\"", 9, "9 Wow"},
    {"[<10]#\" Wow\"", 10, "10"},
    {"[<-10]#\" Wow\"", -11, "-11 Wow"},
    {"[>-10]#\" Wow\"", -5, "-5 Wow"},
    {"[>100]0", 5, "5"},
    {"[>100]0.00", -1234567890123, "-1.23457E+12"},
    {"[>=100]0\" big\";[>=10]0\" mid\";0\" small\"", 150, "150 big"},
    {"[>=100]0\" big\";[>=10]0\" mid\";0\" small\"", 15, "15 mid"},
    {"[>=100]0\" big\";[>=10]0\" mid\";0\" small\"", 1, "1 small"},
    {"[Red][<=-25]General;[Blue][>=25]General;[Green]General;[Yellow]General", -26.1, "26.1"},
    {"[Red][<=-25]General;[Blue][>=25]General;[Green]General;[Yellow]General", 25, "25"},
    {"[Red][<=-25]General;[Blue][>=25]General;[Green]General;[Yellow]General", 0, "0"},
    {"[Red][<=-25]General;[Blue][>=25]General;[Green]General;[Yellow]General", -1, "-1"},
    {"[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General", -25, "-25"},
    {"[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General", -50.1, "50.1"},
};
// clang-format on

TEST(NumberFormat, ConditionsWithoutATakerAndLoneConditions)
{
    expectShown(kConditionFallbacks);
    const NumberFormat colours(
        "[Red][<=-25]General;[Blue][>=25]General;[Green]General;[Yellow]General");
    EXPECT_EQ(colours.formatText("foo"), "foo");
}
// Codes the application refuses (an elapsed unit after a plain larger one,
// as other programs write HH[MM]; an open bracket; a fifth section) show
// numbers as General and text as it is: the issue that reported the
// differences, and published test tables conformed to the application,
// which refuse "[" and five sections.
// clang-format off
constexpr FormatCase kUnusableCodes[] = {
    {"HH[M]", 0.5, "0.5"},
    {"HH[MM]", 0.75, "0.75"},
    {"hh:[mm]:ss", 1.5, "1.5"},
    {"mm:[ss]", 0.25, "0.25"},
    {"[Red0.00", 5, "5"},
    {"0;0;0;@;0", -5, "-5"},
    {"\"foo\";\"bar\";\"baz\";\"qux\";\"foobar\"", 1234567890123, "1.23457E+12"},
    {"[h]:mm", 0.5, "12:00"},
    {"[mm]:ss", 0.5, "720:00"},
};
// clang-format on

TEST(NumberFormat, UnusableCodesShowGeneral)
{
    expectShown(kUnusableCodes);
    EXPECT_EQ(NumberFormat("HH[MM]").formatText("x"), "x");
    EXPECT_FALSE(NumberFormat("HH[MM]").isDateTime());
}

TEST(NumberFormat, NumbersUnderTextFormats)
{
    expectShown(kNumbersUnderTextFormats);
}

struct TextCase {
    const char* code;
    const char* text;
    const char* shown;
};

// Text goes through the fourth section, or through a single section holding @;
// every other format shows it unchanged.
// clang-format off
constexpr TextCase kTexts[] = {
    {"General", "abc", "abc"},
    {"0.00", "abc", "abc"},
    {"m/d/yyyy", "abc", "abc"},
    {"@", "abc", "abc"},
    {"\"Name: \"@", "Bob", "Name: Bob"},
    {"@\" (\"@\")\"", "x", "x (x)"},
    {"0;-0;0;\"[\"@\"]\"", "x", "[x]"},
    {"0;-0;0;\"fixed\"", "x", "fixed"},
    {"General;General;General;General'", "foo", "foo'"}, // General in the text section is @
    {";;;", "x", ""},
    {"_(@_)", "x", " x "},
    {"[Red]@", "x", "x"},
    {"0;-0;0;[Blue]@", "", ""},
    {"[$-409]mmmm d, yyyy;@", "abc", "abc"},
    {"0.00;\"<\"@\">\"", "x", "<x>"},
};
// clang-format on

TEST(NumberFormat, TextValuesGoThroughTheTextSection)
{
    for (const TextCase& c : kTexts)
        EXPECT_EQ(NumberFormat(c.code).formatText(c.text), c.shown) << "code " << c.code;
}

TEST(NumberFormat, TellsDateAndTimeFormatsApart)
{
    EXPECT_TRUE(NumberFormat("m/d/yyyy").isDateTime());
    EXPECT_TRUE(NumberFormat("[h]:mm").isDateTime());
    EXPECT_TRUE(NumberFormat("h:mm AM/PM").isDateTime());
    EXPECT_TRUE(NumberFormat("[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy").isDateTime());
    EXPECT_FALSE(NumberFormat().isDateTime());
    EXPECT_FALSE(NumberFormat("0.00").isDateTime());
    EXPECT_FALSE(NumberFormat("\"d\"0").isDateTime());
    EXPECT_FALSE(NumberFormat("@").isDateTime());
    EXPECT_FALSE(NumberFormat("0;0;0;dddd@").isDateTime());
}

TEST(NumberFormat, KeepsItsCodeAndCopiesShareTheParsedForm)
{
    const NumberFormat original("#,##0.00");
    NumberFormat copy = original;
    EXPECT_EQ(copy.code(), "#,##0.00");
    EXPECT_EQ(copy.format(1234.5), "1,234.50");
    NumberFormat moved = std::move(copy);
    EXPECT_EQ(moved.format(1234.5), "1,234.50");
    copy = NumberFormat("0%");
    EXPECT_EQ(copy.format(0.5), "50%");
    EXPECT_EQ(original.format(-1), "-1.00");
}

TEST(NumberFormat, AppendsToWhatTheCallerHas)
{
    const NumberFormat format("mmm-dd");
    std::string out = "x";
    format.format(44439, DateSystem::Date1900, out);
    format.format(44440, DateSystem::Date1900, out);
    EXPECT_EQ(out, "xAug-31Sep-01");
}

// A cell cannot hold these; should one reach the renderer, it shows an error, not digits.
TEST(NumberFormat, NonFiniteValuesShowAnError)
{
    for (const char* code : {"General", "0.00", "m/d/yyyy", "# ?/?", "0.00E+00", "[h]:mm"}) {
        const NumberFormat format(code);
        EXPECT_EQ(format.format(std::numeric_limits<double>::infinity()), "#NUM!") << code;
        EXPECT_EQ(format.format(-std::numeric_limits<double>::infinity()), "#NUM!") << code;
        EXPECT_EQ(format.format(std::numeric_limits<double>::quiet_NaN()), "#NUM!") << code;
    }
}

} // namespace
} // namespace phonalyx::spreadsheet::test
