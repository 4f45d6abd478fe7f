// Checks the renderer against text the application itself computed: the
// date1904 workbook 1904.xlsx holds dates in a yyyy\-mm\-dd;@ column beside
// =TEXT() results of the same dates, cached as the application wrote them.

#include "spreadsheet/numfmt/NumberFormat.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <map>
#include <memory>
#include <string>

namespace phonalyx::spreadsheet::test {
namespace {

// One part of a package, or an empty string when it is absent.
std::string readPart(const std::filesystem::path& file, const char* name)
{
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(file.string().c_str(), ZIP_RDONLY, &error), &zip_discard);
    if (!archive)
        return {};
    zip_stat_t stat;
    if (zip_stat(archive.get(), name, 0, &stat) != 0)
        return {};
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> part(zip_fopen(archive.get(), name, 0),
                                                            &zip_fclose);
    std::string data(stat.size, '\0');
    if (!part ||
        zip_fread(part.get(), data.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
        return {};
    return data;
}

TEST(RealWorkbookFormats, DatesOf1904WorkbookMatchTheApplicationsOwnText)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(dir);
    const std::filesystem::path file = dir / "1904.xlsx";
    pugi::xml_document styles;
    pugi::xml_document sheet;
    ASSERT_TRUE(styles.load_string(readPart(file, "xl/styles.xml").c_str())) << file;
    ASSERT_TRUE(sheet.load_string(readPart(file, "xl/worksheets/sheet1.xml").c_str())) << file;

    std::map<int, std::string> codes;
    for (const auto numFmt : styles.select_nodes("//*[local-name()='numFmt']"))
        codes[numFmt.node().attribute("numFmtId").as_int()] =
            numFmt.node().attribute("formatCode").value();
    std::vector<int> formatOfStyle;
    for (const auto xf : styles.select_nodes("//*[local-name()='cellXfs']/*[local-name()='xf']"))
        formatOfStyle.push_back(xf.node().attribute("numFmtId").as_int());

    int compared = 0;
    for (const auto row : sheet.select_nodes("//*[local-name()='row']")) {
        const auto cells = row.node().select_nodes("*[local-name()='c']");
        ASSERT_GE(cells.size(), 3u);
        const pugi::xml_node date = cells[1].node();
        const pugi::xml_node text = cells[2].node();
        const int id = formatOfStyle.at(date.attribute("s").as_uint());
        const std::string code = codes.count(id) ? codes[id] : std::string(builtinFormatCode(id));
        const double value = date.child("v").text().as_double();
        EXPECT_EQ(NumberFormat(code).format(value, DateSystem::Date1904),
                  text.child("v").text().as_string())
            << "code " << code << ", value " << value;
        ++compared;
    }
    EXPECT_EQ(compared, 5);
}

} // namespace
} // namespace phonalyx::spreadsheet::test
