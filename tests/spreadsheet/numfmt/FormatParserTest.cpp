#include "spreadsheet/numfmt/FormatParser.h"
#include "spreadsheet/numfmt/NumberFormat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::detail {
namespace {

// Codes that exercise every construct; each of their truncations is a code
// a damaged file could hold.
constexpr std::string_view kCodes[] = {
    R"(_("$"* #,##0.00_);[Red]_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))",
    R"([$-F800]dddd\,\ mmmm\ dd\,\ yyyy)",
    R"([<=9999999]###-####;(###) ###-####)",
    R"(yyyy-mm-dd hh:mm:ss.000 AM/PM)",
    R"([h]:mm:ss;[Red]-[h]:mm:ss)",
    R"(# ??/16 "in";# ???/???)",
    R"(##0.0E+0;0.00e-00%)",
    R"([$€-407]#,##0.0,,"M";[Color10]!-0)",
    R"(#,##0 ??????????????/???????????????;?????????/?????????)",
};

TEST(FormatParser, EveryTruncationParsesAndRenders)
{
    for (const std::string_view code : kCodes) {
        for (std::size_t length = 0; length <= code.size(); ++length) {
            const std::string_view prefix = code.substr(0, length);
            const NumberFormat format(prefix);
            for (const double value : {0.0, 1.5, -1234.5678, 44439.75, 3.14159265358979, 1e14 / 3,
                                       1e300, -1e-300, 0.999999999999})
                (void)format.format(value);
            (void)format.formatText("text");
        }
    }
}

// Random codes from the format language's own characters: whatever a
// damaged or hostile file holds must render without failing.
TEST(FormatParser, RandomCodesRender)
{
    constexpr std::string_view kAlphabet = "0#?.,%E+-e/@;[]\"\\_*$hmsdyAMPam:()<>=G 123";
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        std::string code;
        const auto length = random() % 24;
        for (unsigned i = 0; i < length; ++i)
            code += kAlphabet[random() % kAlphabet.size()];
        const NumberFormat format(code);
        for (const double value : {0.0, -2.5, 1234.5678, 44439.75, 1e20, -1e-20})
            (void)format.format(value);
        (void)format.formatText("text");
    }
}

TEST(FormatParser, SplitsSectionsOutsideQuotesBracketsAndEscapes)
{
    EXPECT_EQ(parseFormatCode("0;\"a;b\";\\;;[<;0]0").size(), 4u);
    EXPECT_EQ(parseFormatCode("0;0;0;@;0;0").size(), 4u);
    EXPECT_EQ(parseFormatCode("").size(), 1u);
}

TEST(FormatParser, MonthOrMinuteByItsNeighbours)
{
    struct Case {
        std::string_view code;
        std::vector<TokenKind> parts;
    };
    // clang-format off
    const Case cases[] = {
        {"m/d/yyyy", {TokenKind::Month, TokenKind::Day, TokenKind::Year}},
        {"h:mm", {TokenKind::Hour, TokenKind::Minute}},
        {"mm:ss", {TokenKind::Minute, TokenKind::Second}},
        {"[h]:mm", {TokenKind::ElapsedHours, TokenKind::Minute}},
        {"yyyy-mm-dd hh:mm",
         {TokenKind::Year, TokenKind::Month, TokenKind::Day, TokenKind::Hour, TokenKind::Minute}},
        {"mmm h", {TokenKind::Month, TokenKind::Hour}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<TokenKind> parts;
        const std::vector<Section> sections = parseFormatCode(c.code);
        for (const Token& token : sections[0].tokens) {
            if (token.kind != TokenKind::Literal)
                parts.push_back(token.kind);
        }
        EXPECT_EQ(parts, c.parts) << c.code;
    }
}

} // namespace
} // namespace phonalyx::spreadsheet::detail
