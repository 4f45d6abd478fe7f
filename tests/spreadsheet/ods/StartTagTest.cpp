// The one-pass start tag reader against the XML scanner it stands in for:
// every tag it takes must read exactly as the scanner reads it, and every
// other tag must be left to the scanner.

#include "spreadsheet/ods/StartTag.h"
#include "spreadsheet/xlsx/XmlScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace phonalyx::spreadsheet;

namespace {

using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

Attributes listed(ods::StartTag& tag)
{
    Attributes out;
    for (const auto& [name, value] : tag.attributes())
        out.emplace_back(name, value);
    return out;
}

Attributes scanned(std::string_view raw)
{
    Attributes out;
    xlsx::forEachAttribute(
        raw, [&](std::string_view name, std::string_view value) { out.emplace_back(name, value); });
    return out;
}

const std::string kLongName = "table:number-columns-repeated-and-then-some";

struct Case {
    std::string xml;
    bool read; // taken in one pass
};

const Case kCases[] = {
    {R"(<table:table-cell table:style-name="ce1" office:value-type="float" office:value="1">)",
     true},
    {R"(<table:table-cell office:value-type="string" calcext:value-type="string"/>)", true},
    {"<a>", true},
    {"<a/>", true},
    {"<a x='1' y=\"it's\"/>", true},
    {"<a  x =  \"1\"\t\ny=\"2\"  >", true},
    {R"(<a x="<b>" y="/>">)", true},
    {R"(<a xmlns:t="urn:t" t:x="1" x="2">)", true},
    {"<a " + kLongName + "=\"3\" b=\"4\">", true},
    {"<" + kLongName + " " + kLongName + "=\"5\"/>", true},
    {"<a \xc3\xa9t\xc3\xa9=\"6\">", true},
    {R"(<a x="a value longer than sixteen bytes, it's" y='0123456789abcdef"'>)", true},
    {R"(<a x="a value longer than sixteen bytes and never ended>)", false},
    {R"(<a x="1" / >)", false},    // the scanner's reading: not self-closing
    {R"(<a x=1>)", false},         // a value without quotes: the scanner's fault
    {R"(<a "s1=" t="s">)", false}, // a quote in a name: the scanner's fault
    {R"(<a x=="1">)", false},
    {R"(<a x/y="1">)", false},
    {R"(<a x="1"<b>)", false},
    {R"(<a x="1")", false}, // cut by the end of the text
    {R"(<a x="1)", false},
    {"</a>", false},
    {"<!-- a -->", false},
    {"<?a?>", false},
    {"text<a>", false},
    {"<", false},
};

TEST(StartTag, ReadsTheCommonTagsExactlyAsTheScannerDoesAndLeavesItTheRest)
{
    ods::StartTag tag;
    for (const auto& [xml, read] : kCases) {
        SCOPED_TRACE(xml);
        ASSERT_EQ(tag.read(xml, 0), read);
        if (!read)
            continue;
        xlsx::XmlScanner scan(xml);
        ASSERT_EQ(scan.next(), xlsx::XmlScanner::Token::StartTag);
        EXPECT_EQ(tag.begin(), scan.begin());
        EXPECT_EQ(tag.end(), scan.end());
        EXPECT_EQ(tag.name(), scan.name());
        EXPECT_EQ(tag.localName(), scan.localName());
        EXPECT_EQ(tag.selfClosing(), scan.selfClosing());
        EXPECT_EQ(tag.rawAttributes(), scan.rawAttributes());
        EXPECT_TRUE(tag.wellFormed());
        EXPECT_EQ(listed(tag), scanned(scan.rawAttributes()));
        for (const std::string_view name : {"x", "t", "urn", "style-name", "value", "y", "a"})
            EXPECT_EQ(tag.find(name), scan.attribute(name)) << name;
    }
}

TEST(StartTag, TakesTheScannersTagsWithTheirFaultsWhereTheScannerFindsThem)
{
    // What the scanner reads as a start tag, taken over whole.
    const std::string tags[] = {
        R"(<a x="1" / >)",  R"(<a "s1=" t="s">)",   R"(<a t="s" "s1=">)",
        R"(<a x=1 y="2">)", R"(<a x==="1" y='2'>)",
    };
    ods::StartTag tag;
    for (const auto& xml : tags) {
        SCOPED_TRACE(xml);
        xlsx::XmlScanner scan(xml);
        ASSERT_EQ(scan.next(), xlsx::XmlScanner::Token::StartTag);
        tag.take(scan);
        EXPECT_EQ(tag.name(), scan.name());
        EXPECT_EQ(tag.end(), scan.end());
        EXPECT_EQ(tag.selfClosing(), scan.selfClosing());
        bool scannerFails = false;
        try {
            for (const std::string_view name : {"x", "y", "t"})
                scan.attribute(name);
        } catch (const xlsx::XmlError&) {
            scannerFails = true;
        }
        // A tag the scanner finds fault with is never answered here.
        if (scannerFails) {
            EXPECT_FALSE(tag.wellFormed());
        }
        if (tag.wellFormed()) {
            for (const std::string_view name : {"x", "y", "t"})
                EXPECT_EQ(tag.find(name), scan.attribute(name)) << name;
        }
        // The attributes as the lenient reading finds them, or its fault.
        bool lenientFails = false;
        Attributes expected;
        try {
            expected = scanned(scan.rawAttributes());
        } catch (const xlsx::XmlError&) {
            lenientFails = true;
        }
        if (lenientFails)
            EXPECT_THROW(tag.attributes(), xlsx::XmlError);
        else
            EXPECT_EQ(listed(tag), expected);
    }
}

} // namespace
