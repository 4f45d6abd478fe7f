// Reading OpenDocument spreadsheets: what each cell displays through its data
// style, its paragraphs, repeated rows and cells, the active sheet, and the
// packages that are refused.

#include "OdsPackage.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/ods/OpenDocument.h"
#include "tests/spreadsheet/xlsx/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace phonalyx::spreadsheet;
using phonalyx::test::OdsBuilder;
using phonalyx::test::row;
using phonalyx::test::textCell;
using phonalyx::test::valueCell;

namespace {

class OdsRead : public ::testing::Test {
protected:
    std::unique_ptr<Workbook> open(const OdsBuilder& builder, const std::string& name = "in.ods")
    {
        builder.save(m_dir / name);
        return Workbook::open(m_dir / name);
    }

    SpreadsheetError openError(const OdsBuilder& builder, const std::string& name = "in.ods")
    {
        try {
            open(builder, name);
        } catch (const SpreadsheetError& error) {
            return error;
        }
        ADD_FAILURE() << "opened without an error";
        return SpreadsheetError(SpreadsheetError::Kind::Damaged, "", "");
    }

    phonalyx::test::TempDir m_dir;
};

struct StyleCase {
    const char* label;
    const char* dataStyles; // defines the data style "N" (and any it maps to)
    const char* type;
    const char* value;
    const char* expected;
};

const std::string kNumber2 = "<number:number number:decimal-places=\"2\" "
                             "number:min-integer-digits=\"1\" number:grouping=\"true\"/>";

} // namespace

TEST_F(OdsRead, ValuesShowThroughTheirDataStyles)
{
    const std::string money = "<number:currency-style style:name=\"NP0\"><number:currency-symbol>"
                              "$</number:currency-symbol>" +
                              kNumber2 +
                              "</number:currency-style><number:currency-style style:name=\"N\">"
                              "<number:text>-</number:text><number:currency-symbol>$"
                              "</number:currency-symbol>" +
                              kNumber2 +
                              "<style:map style:condition=\"value()&gt;=0\" "
                              "style:apply-style-name=\"NP0\"/></number:currency-style>";
    const std::string german = "<number:number-style style:name=\"N\" number:language=\"de\" "
                               "number:country=\"DE\">" +
                               kNumber2 + "<number:text> Stk.</number:text></number:number-style>";
    const std::string grouped =
        "<number:number-style style:name=\"N\">" + kNumber2 + "</number:number-style>";
    const StyleCase cases[] = {
        {"grouping, two decimals", grouped.c_str(), "float", "1234.5", "1,234.50"},
        {"percentage",
         "<number:percentage-style style:name=\"N\"><number:number number:decimal-places=\"1\" "
         "number:min-integer-digits=\"1\"/><number:text>%</number:text></number:percentage-style>",
         "percentage", "0.125", "12.5%"},
        {"currency, negative map", money.c_str(), "currency", "-1234.5", "-$1,234.50"},
        {"currency, positive map", money.c_str(), "currency", "2", "$2.00"},
        {"language marks, literal point kept", german.c_str(), "float", "1234.5", "1.234,50 Stk."},
        {"numeric date",
         "<number:date-style style:name=\"N\"><number:month number:style=\"long\"/><number:text>/"
         "</number:text><number:day number:style=\"long\"/><number:text>/</number:text>"
         "<number:year number:style=\"long\"/></number:date-style>",
         "date", "2021-01-05", "01/05/2021"},
        {"month name",
         "<number:date-style style:name=\"N\"><number:day/><number:text> </number:text>"
         "<number:month number:textual=\"true\" number:style=\"long\"/><number:text> "
         "</number:text><number:year number:style=\"long\"/></number:date-style>",
         "date", "2021-08-31T00:00:00", "31 August 2021"},
        {"date and time, AM/PM",
         "<number:date-style style:name=\"N\"><number:month/><number:text>/</number:text>"
         "<number:day/><number:text> </number:text><number:hours/><number:text>:</number:text>"
         "<number:minutes number:style=\"long\"/><number:text> </number:text><number:am-pm/>"
         "</number:date-style>",
         "date", "2021-01-01T15:04:00", "1/1 3:04 PM"},
        {"time",
         "<number:time-style style:name=\"N\"><number:hours number:style=\"long\"/><number:text>:"
         "</number:text><number:minutes number:style=\"long\"/><number:text>:</number:text>"
         "<number:seconds number:style=\"long\"/></number:time-style>",
         "time", "PT10H10M10S", "10:10:10"},
        {"elapsed hours",
         "<number:time-style style:name=\"N\" number:truncate-on-overflow=\"false\">"
         "<number:hours/><number:text>:</number:text><number:minutes number:style=\"long\"/>"
         "</number:time-style>",
         "time", "PT30H05M00S", "30:05"},
        {"boolean",
         "<number:boolean-style style:name=\"N\"><number:boolean/></number:boolean-style>",
         "boolean", "true", "TRUE"},
        {"scientific",
         "<number:number-style style:name=\"N\"><number:scientific-number "
         "number:decimal-places=\"2\" number:min-integer-digits=\"1\" "
         "number:min-exponent-digits=\"2\"/></number:number-style>",
         "float", "12345", "1.23E+04"},
        {"fraction",
         "<number:number-style style:name=\"N\"><number:fraction number:min-integer-digits=\"0\" "
         "number:min-numerator-digits=\"1\" number:min-denominator-digits=\"1\"/>"
         "</number:number-style>",
         "float", "1.5", "1 1/2"},
        {"text style",
         "<number:text-style style:name=\"N\"><number:text>Tel: </number:text>"
         "<number:text-content/></number:text-style>",
         "string", "555", "Tel: 555"},
        {"text style over a string-value attribute",
         "<number:text-style style:name=\"N\"><number:text>(</number:text><number:text-content/>"
         "<number:text>)</number:text></number:text-style>",
         "string-value", "raw", "(raw)"},
        {"date under a style without dates: as stored", grouped.c_str(), "date", "2021-01-05",
         "stored text"},
        {"digits with text among them: as stored",
         "<number:number-style style:name=\"N\"><number:number number:decimal-places=\"0\" "
         "number:min-integer-digits=\"1\"><number:embedded-text number:position=\"2\">-"
         "</number:embedded-text></number:number></number:number-style>",
         "float", "12345", "stored text"},
        {"data style never defined: as stored", "", "float", "0.5", "stored text"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string stored = "stored text";
        OdsBuilder builder;
        builder
            .automaticStyles(std::string(c.dataStyles) +
                             "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
                             "style:parent-style-name=\"Default\" style:data-style-name=\"N\"/>")
            .table("Sheet1", row(std::string(c.type) == "string" ? textCell(c.value, "ce1")
                                 : std::string(c.type) == "string-value"
                                     ? valueCell("string", c.value, stored, "ce1")
                                     : valueCell(c.type, c.value, stored, "ce1")));
        const auto book = open(builder);
        EXPECT_EQ(book->activeSheet().text({1, 1}), c.expected);
    }
}

TEST_F(OdsRead, StylesComeFromParentsRowsAndColumns)
{
    OdsBuilder builder;
    builder
        .commonStyles("<number:number-style style:name=\"N2\">" + kNumber2 +
                      "</number:number-style><style:style style:name=\"Money\" "
                      "style:family=\"table-cell\" style:parent-style-name=\"Default\" "
                      "style:data-style-name=\"N2\"/>")
        .automaticStyles("<style:style style:name=\"ce1\" style:family=\"table-cell\" "
                         "style:parent-style-name=\"Money\"/>")
        .nullDate("1904-01-01")
        .table("Sheet1",
               "<table:table-column/><table:table-column "
               "table:default-cell-style-name=\"Money\"/>" +
                   row(valueCell("float", "3", "x", "ce1") + valueCell("float", "4", "x")) +
                   row(valueCell("date", "1904-01-02", "01/02/1904")));
    const auto book = open(builder);
    Worksheet& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({1, 1}), "3.00");       // through the parent common style
    EXPECT_EQ(sheet.text({1, 2}), "4.00");       // the column's default style
    EXPECT_EQ(sheet.text({2, 1}), "01/02/1904"); // no data style: as stored
}

TEST_F(OdsRead, ParagraphsShowTheirTextWithoutNotes)
{
    const std::string cells =
        "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>a note"
        "</text:p></office:annotation><text:p>A<text:s text:c=\"3\"/>B<text:tab/>C"
        "<text:line-break/><text:span>D</text:span> <text:a xlink:href=\"x\">E&amp;F</text:a>"
        "</text:p><text:p>second</text:p></table:table-cell>"
        "<table:table-cell><text:p>no value type</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" office:string-value=\"attr only\"/>";
    const auto book = open(OdsBuilder().table("Sheet1", row(cells)));
    Worksheet& sheet = book->activeSheet();
    EXPECT_EQ(sheet.text({1, 1}), "A   B\tC\nD E&F\nsecond");
    EXPECT_EQ(sheet.text({1, 2}), "no value type");
    EXPECT_EQ(sheet.text({1, 3}), "attr only");
}

TEST_F(OdsRead, RepeatedRowsAndCellsShowInEveryPosition)
{
    const std::string body =
        row("<table:table-cell table:number-columns-repeated=\"1024\"/>", 2) +
        row("<table:table-cell/>" +
                std::string("<table:table-cell table:number-columns-repeated=\"3\" "
                            "office:value-type=\"string\"><text:p>abc</text:p>"
                            "</table:table-cell>"),
            2) +
        row("<table:table-cell table:number-columns-repeated=\"1024\"/>", 1048570);
    const auto book = open(OdsBuilder().table("Sheet1", body));
    Worksheet& sheet = book->activeSheet();
    EXPECT_EQ(sheet.usedRect(), (CellRect{3, 2, 4, 4}));
    EXPECT_EQ(sheet.text({4, 4}), "abc");
    EXPECT_EQ(sheet.text({4, 5}), "");
    std::vector<std::string> seen;
    sheet.forEachNonEmptyCell({1, 1, kMaxRows, kMaxColumns}, [&](CellRef cell, std::string_view) {
        seen.push_back(toA1(cell));
        return std::nullopt;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"B3", "C3", "D3", "B4", "C4", "D4"}));
}

TEST_F(OdsRead, ActiveSheetFromTheSettings)
{
    OdsBuilder builder;
    builder.table("One", row(textCell("1"))).table("Two", row(textCell("2")));
    EXPECT_EQ(open(builder, "first.ods")->activeSheet().name(), "One");
    builder.activeTable("Two");
    const auto book = open(builder, "second.ods");
    EXPECT_EQ(book->activeSheet().name(), "Two");
    EXPECT_EQ(book->worksheets().size(), 2u);
}

TEST_F(OdsRead, RefusalsNameTheFileAndWhatIsWrong)
{
    const auto table = row(textCell("x"));
    struct Refusal {
        const char* label;
        OdsBuilder builder;
        const char* name;
        SpreadsheetError::Kind kind;
        const char* part;
    };
    OdsBuilder encrypted;
    encrypted.table("S", table)
        .manifestExtra("<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" "
                       "manifest:checksum=\"AAAA\"/>");
    OdsBuilder textDocument;
    textDocument.mimetype("application/vnd.oasis.opendocument.text");
    OdsBuilder noMimetype;
    noMimetype.table("S", table).mimetype("");
    OdsBuilder brokenContent;
    brokenContent.table("S", "<table:table-row><table:table-cell></table:table-row");
    OdsBuilder noSheets;
    const Refusal refusals[] = {
        {"encrypted", encrypted, "e.ods", SpreadsheetError::Kind::Encrypted,
         "META-INF/manifest.xml"},
        {"text document named .ods", textDocument, "t.ods",
         SpreadsheetError::Kind::UnsupportedFormat, "mimetype"},
        {"broken content", brokenContent, "b.ods", SpreadsheetError::Kind::Damaged, "content.xml"},
        {"no sheets", noSheets, "n.ods", SpreadsheetError::Kind::Damaged, "content.xml"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.label);
        const SpreadsheetError error = openError(r.builder, r.name);
        EXPECT_EQ(error.kind(), r.kind);
        EXPECT_EQ(error.part(), r.part);
        EXPECT_EQ(error.file(), (m_dir / r.name).string());
    }
    // A broken part says where.
    EXPECT_TRUE(openError(brokenContent, "b2.ods").offset().has_value());
    // Without a mimetype entry the manifest says what the package is.
    EXPECT_EQ(open(noMimetype, "m.ods")->activeSheet().text({1, 1}), "x");

    phonalyx::test::writeBytes(m_dir / "flat.fods", "<?xml version=\"1.0\"?><office:document/>");
    try {
        Workbook::open(m_dir / "flat.fods");
        ADD_FAILURE() << "a flat XML spreadsheet opened";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::UnsupportedFormat);
    }
    auto parts = OdsBuilder().table("S", table).parts();
    std::erase_if(parts, [](const auto& p) { return p.name == "content.xml"; });
    phonalyx::test::writeBytes(m_dir / "nocontent.ods", phonalyx::test::zipBytes(parts));
    try {
        Workbook::open(m_dir / "nocontent.ods");
        ADD_FAILURE() << "a package without content opened";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::Damaged);
        EXPECT_EQ(error.part(), "content.xml");
    }
}

TEST_F(OdsRead, ContentThatDoesNotInflateToItsDeclarationIsDamaged)
{
    // Several megabytes, so that the content is read over many slices.
    std::string body;
    for (int r = 1; r <= 40000; ++r)
        body += row(textCell("Row " + std::to_string(r)) +
                    valueCell("float", std::to_string(r), std::to_string(r)));
    const std::string good = phonalyx::test::zipBytes(OdsBuilder().table("S", body).parts());
    // Adds `delta` to a field of content.xml's central directory record.
    const auto withContentField = [&](std::size_t field, std::uint32_t delta) {
        std::string zip = good;
        for (std::size_t p = zip.find("PK\x01\x02"); p != std::string::npos;
             p = zip.find("PK\x01\x02", p + 1)) {
            if (zip.compare(p + 46, 11, "content.xml") != 0)
                continue;
            std::uint32_t value = 0;
            std::memcpy(&value, &zip[p + field], 4);
            value += delta;
            std::memcpy(&zip[p + field], &value, 4);
        }
        return zip;
    };
    const struct {
        const char* what;
        std::size_t field;
        std::uint32_t delta;
    } cases[] = {
        {"checksum that does not match", 16, 1},
        {"declared larger than it inflates", 24, 1},
        {"declared smaller than it inflates", 24, std::uint32_t(-1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = m_dir / "bad.ods";
        phonalyx::test::writeBytes(path, withContentField(c.field, c.delta));
        try {
            Workbook::open(path);
            ADD_FAILURE() << "opened without an error";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(error.kind(), SpreadsheetError::Kind::Damaged);
            EXPECT_EQ(error.part(), "content.xml");
            EXPECT_EQ(error.file(), path.string());
        }
    }
}
