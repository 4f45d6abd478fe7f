// The engine's one UTF-8 and UTF-16 coding: what a damaged string decodes
// to must always encode again as well-formed text.

#include "spreadsheet/core/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

using namespace phonalyx::spreadsheet;

namespace {

std::string fromUtf16(const std::u16string& units)
{
    const auto unitAt = [&units](std::size_t k) { return units[k]; };
    std::string out;
    for (std::size_t i = 0; i < units.size();)
        appendUtf8(out, decodeUtf16(unitAt, units.size(), i));
    return out;
}

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();)
        appendUtf16(out, decodeUtf8(utf8, i));
    return out;
}

} // namespace

TEST(Utf16, DecodesPairsAndReplacesLoneSurrogates)
{
    struct Case {
        std::u16string units;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {u"Caf\u00e9", "Caf\xC3\xA9"},
        {u"\U0001F600x", "\xF0\x9F\x98\x80x"},
        {{0xD83D}, "\xEF\xBF\xBD"}, // high surrogate at the end
        {{0xD83D, u'a'},
         "\xEF\xBF\xBD"
         "a"},                                          // high surrogate before a non-surrogate
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // low before high
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromUtf16(c.units), c.utf8);
}

TEST(Utf16, EncodesEveryScalarAndReplacesBadUtf8)
{
    EXPECT_EQ(toUtf16("Caf\xC3\xA9 \xF0\x9F\x98\x80"),
              (std::u16string{u'C', u'a', u'f', 0xE9, u' ', 0xD83D, 0xDE00}));
    // A surrogate written as UTF-8, an overlong form and a cut sequence.
    EXPECT_EQ(toUtf16("\xED\xA0\x80"), std::u16string(1, 0xFFFD));
    EXPECT_EQ(toUtf16("\xC0\xAF"), std::u16string(1, 0xFFFD));
    EXPECT_EQ(toUtf16("a\xE2\x82"), (std::u16string{u'a', 0xFFFD, 0xFFFD}));
}
