// The content.xml we save, judged by the OpenDocument 1.3 RELAX NG schema
// (jing, with the schema Debian ships in emacs-common). The writing
// applications' own extensions are left out before judging, as the standard
// allows them beside its own markup; a saved workbook must not break the
// schema anywhere its source kept to it.

#include "OdsPackage.h"
#include "convert/Keypad.h"
#include "spreadsheet/ods/OpenDocument.h"
#include "tests/spreadsheet/xlsx/TempDir.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>

using namespace phonalyx::spreadsheet;
using phonalyx::test::OdsBuilder;
using phonalyx::test::row;
using phonalyx::test::textCell;
using phonalyx::test::valueCell;

namespace {

// The environment variable wins even if the file is missing. Otherwise the first Emacs version
// folder holding the 1.3 schema is used, in directory iteration order. Passing an error_code means
// a missing /usr/share/emacs yields no schema rather than an exception.
std::optional<std::filesystem::path> odfSchema()
{
    if (const char* given = std::getenv("PHONALYX_ODF_SCHEMA"))
        return std::filesystem::path(given);
    const std::filesystem::path emacs = "/usr/share/emacs";
    std::error_code error;
    for (const auto& version : std::filesystem::directory_iterator(emacs, error)) {
        const auto schema = version.path() / "etc/schema/OpenDocument-schema-v1.3.rnc";
        if (std::filesystem::exists(schema))
            return schema;
    }
    return std::nullopt;
}

bool haveJing()
{
    return std::system("command -v jing >/dev/null 2>&1") == 0;
}

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// The schema's complaints about each package's content.xml, without their
// line and column: package -> messages.
std::map<std::filesystem::path, std::set<std::string>>
schemaErrors(const std::filesystem::path& schema,
             const std::vector<std::filesystem::path>& packages)
{
    phonalyx::test::TempDir dir;
    // The helper gets the temporary folder and the packages in order. Jing then reads i.xml there
    // for the i-th package, so the helper must write them under those names.
    std::string command =
        "/usr/bin/python3 " +
        quoted(std::filesystem::path(PHONALYX_SOURCE_DIR) / "tests/support/odf_schema_input.py") +
        " " + quoted(dir.path());
    for (const auto& package : packages)
        command += " " + quoted(package);
    // EXPECT rather than ASSERT: a failing helper still lets jing run and report.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;

    // -c because the schema is the compact .rnc form.
    command = "jing -i -c " + quoted(schema);
    for (std::size_t i = 0; i < packages.size(); ++i)
        command += " " + quoted(dir / (std::to_string(i) + ".xml"));
    // Jing's messages are merged into the pipe so the loop below reads them.
    command += " 2>&1";
    std::map<std::filesystem::path, std::set<std::string>> errors;
    // Gives every package an entry, empty when jing is silent about it, so callers can use at()
    // without a throw.
    for (const auto& package : packages)
        errors[package];
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe)
        return errors;
    // "FILE:LINE:COLUMN: error: MESSAGE"
    const std::regex line(R"(^(.*)/(\d+)\.xml:\d+:\d+: (.*)$)");
    char buffer[8192];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        text = buffer;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        std::smatch match;
        if (std::regex_match(text, match, line))
            errors[packages.at(std::stoul(match[2]))].insert(match[3]);
        else if (text.find("[warning]") == std::string::npos)
            ADD_FAILURE() << "jing: " << text; // the schema itself or jing failed
    }
    pclose(pipe);
    return errors;
}

// Skips the test when either the schema or jing is missing. Otherwise it declares `var`, plus
// `var##Opt`, in the calling scope.
#define PHONALYX_REQUIRE_ODF_SCHEMA(var)                                                           \
    const auto var##Opt = odfSchema();                                                             \
    if (!var##Opt || !haveJing())                                                                  \
        GTEST_SKIP() << "jing or the OpenDocument schema (emacs-common) not installed; skipping";  \
    const std::filesystem::path var = *var##Opt

// Writes the keypad digits of every cell of every sheet.
void convertEverything(Workbook& book)
{
    for (auto* sheet : book.worksheets())
        sheet->forEachNonEmptyCell(sheet->usedRect(), [](CellRef, std::string_view text) {
            return std::optional<std::string>(phonalyx::LettersToKeypadDigits(text));
        });
}

} // namespace

// One built workbook covers a merge with its covered cells, a formula, a repeated styled run, a
// note with spaces and a line break, blank repeated rows and a second sheet. The source and the
// saved copy are judged in one jing call.
TEST(OdsSchema, SavedContentKeepsToTheSchema)
{
    PHONALYX_REQUIRE_ODF_SCHEMA(schema);
    phonalyx::test::TempDir dir;
    const std::string styles = "<style:style style:name=\"ce1\" style:family=\"table-cell\">"
                               "<style:text-properties fo:font-weight=\"bold\"/></style:style>";
    const std::string merged = "<table:table-cell table:number-columns-spanned=\"2\" "
                               "table:number-rows-spanned=\"2\" office:value-type=\"string\">"
                               "<text:p>Merged</text:p></table:table-cell>"
                               "<table:covered-table-cell/>";
    const std::string formula = "<table:table-cell table:formula=\"of:=[.A1]&amp;&quot;x&quot;\" "
                                "office:value-type=\"string\" office:string-value=\"Namex\">"
                                "<text:p>Namex</text:p></table:table-cell>";
    const std::string repeated = "<table:table-cell table:style-name=\"ce1\" "
                                 "table:number-columns-repeated=\"4\" office:value-type=\"string\">"
                                 "<text:p>Call 1-800-FLOWERS</text:p></table:table-cell>";
    const std::string note = "<table:table-cell office:value-type=\"string\">"
                             "<office:annotation><text:p>kept</text:p></office:annotation>"
                             "<text:p>a<text:s text:c=\"3\"/>b<text:line-break/>c</text:p>"
                             "</table:table-cell>";
    const auto in = dir / "in.ods";
    OdsBuilder()
        .automaticStyles(styles)
        .table("Sheet1", "<table:table-column table:number-columns-repeated=\"6\"/>" +
                             row(textCell("Name") + valueCell("float", "12.5", "12.5") +
                                 valueCell("date", "2024-03-01", "03/01/24") + formula) +
                             row(merged + repeated) +
                             row("<table:covered-table-cell/>" + textCell("", "ce1") + note) +
                             row(repeated, 3) +
                             row("<table:table-cell table:number-columns-repeated=\"6\"/>", 20))
        .table("Second", "<table:table-column table:number-columns-repeated=\"2\"/>" +
                             row(textCell("---") + textCell("only letters: QZ")))
        .save(in);
    const auto out = dir / "out.ods";
    {
        const auto book = Workbook::open(in);
        convertEverything(*book);
        book->saveAs(out);
    }
    const auto errors = schemaErrors(schema, {in, out});
    // The source must pass too, otherwise a failure on the saved copy would say nothing about
    // saving.
    EXPECT_EQ(errors.at(in), std::set<std::string>{})
        << "the test's own workbook breaks the schema";
    EXPECT_EQ(errors.at(out), std::set<std::string>{});
}

// Every message about a saved file must also appear for its source. Because messages lack
// positions, an error that only moved still matches. Errors the source had may disappear.
TEST(OdsSchema, RealWorkbooksGainNoSchemaErrors)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(fixtures);
    PHONALYX_REQUIRE_ODF_SCHEMA(schema);
    phonalyx::test::TempDir dir;
    std::vector<std::filesystem::path> packages;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pairs;
    // Packages alternate source and saved copy. Pairs remember which saved file belongs to which
    // source.
    for (const auto& item : std::filesystem::directory_iterator(fixtures)) {
        const auto extension = item.path().extension();
        if (extension != ".ods" && extension != ".ots")
            continue;
        const auto out = dir / item.path().filename();
        const auto book = Workbook::open(item.path());
        convertEverything(*book);
        book->saveAs(out);
        packages.push_back(item.path());
        packages.push_back(out);
        pairs.emplace_back(item.path(), out);
    }
    // Without this check, an empty fixture folder would pass with nothing judged.
    ASSERT_FALSE(pairs.empty()) << "no OpenDocument spreadsheets among the real workbooks";
    const auto errors = schemaErrors(schema, packages);
    for (const auto& [source, saved] : pairs) {
        SCOPED_TRACE(source.filename().string());
        for (const auto& message : errors.at(saved))
            EXPECT_TRUE(errors.at(source).count(message)) << "new in the saved file: " << message;
    }
}
