#include "spreadsheet/xlsx/XmlSplice.h"

#include <gtest/gtest.h>

namespace phonalyx::spreadsheet::xlsx {
namespace {

TEST(XmlSplice, ReplacesCutsAndInsertsAndKeepsTheRestByteForByte)
{
    const std::string xml = "<a x=\"1\"><b/><c>t</c></a>";
    struct Case {
        const char* what;
        std::vector<XmlSplice> splices;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing", {}, "<a x=\"1\"><b/><c>t</c></a>"},
        {"a value replaced", {{6, 7, "2"}}, "<a x=\"2\"><b/><c>t</c></a>"},
        {"an element cut", {{9, 13, ""}}, "<a x=\"1\"><c>t</c></a>"},
        {"an insertion", {{9, 9, "<n/>"}}, "<a x=\"1\"><n/><b/><c>t</c></a>"},
        {"out of order", {{16, 17, "u"}, {6, 7, "2"}}, "<a x=\"2\"><b/><c>u</c></a>"},
        {"an insertion before a replacement at its place",
         {{9, 9, "<n/>"}, {9, 13, "<m/>"}},
         "<a x=\"1\"><n/><m/><c>t</c></a>"},
        {"overlapping: the later start is left out",
         {{9, 16, ""}, {13, 17, "X"}},
         "<a x=\"1\">t</c></a>"},
        {"past the end: left out", {{20, 99, ""}}, "<a x=\"1\"><b/><c>t</c></a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spliced(xml, c.splices), c.expected) << c.what;
}

} // namespace
} // namespace phonalyx::spreadsheet::xlsx
