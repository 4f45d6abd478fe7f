// Damaged, hostile or foreign files: each one fails with a SpreadsheetError
// that names the file and says what is wrong, when it is opened or at the
// latest when its cells are read. Nothing crashes, hangs or is written.

#include "TempDir.h"
#include "TestPackage.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/xlsx/XlsxWorkbook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace phonalyx::spreadsheet;
using phonalyx::test::PackagePart;
using phonalyx::test::TempDir;
using phonalyx::test::WorkbookBuilder;
using Kind = SpreadsheetError::Kind;

namespace {

// Builds a workbook with a single sheet named S whose sheetData holds the given rows, and returns
// the zipped package as bytes.
std::string sheetWith(const std::string& sheetData)
{
    return WorkbookBuilder().sheet("S", sheetData).bytes();
}

// The builder's package with one part's content replaced.
std::string withPart(const std::string& name, const std::string& content)
{
    // The base package has one sheet with A1 holding 1. A part is replaced only when its name
    // matches exactly, so an unknown name gives back that package unchanged.
    auto parts =
        WorkbookBuilder().sheet("S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").parts();
    for (auto& p : parts)
        if (p.name == name)
            p.content = content;
    return phonalyx::test::zipBytes(parts);
}

// Starts from a package with one empty sheet. erase_if drops every part of that name, and an
// unknown name leaves the package whole.
std::string withoutPart(const std::string& name)
{
    auto parts = WorkbookBuilder().sheet("S", "").parts();
    std::erase_if(parts, [&](const PackagePart& p) { return p.name == name; });
    return phonalyx::test::zipBytes(parts);
}

// Sets the inflated size of the central directory record of `name`.
std::string withDeclaredSize(std::string zip, const std::string& name, std::uint32_t size)
{
    // Central directory records begin with the signature PK\x01\x02. The loop visits each
    // occurrence from the first up to the last one that rfind found, and changes only records
    // whose name matches. The local header before the data keeps its own size, so the two records
    // now disagree.
    const auto at = zip.rfind("PK\x01\x02" + std::string(), zip.size());
    for (std::size_t p = zip.find("PK\x01\x02"); p != std::string::npos && p <= at;
         p = zip.find("PK\x01\x02", p + 1)) {
        // In a central directory record the file name length is two little-endian bytes at offset
        // 28, the name starts at offset 46, and the uncompressed size is the four bytes at offset
        // 24.
        const auto nameLength =
            static_cast<unsigned char>(zip[p + 28]) | static_cast<unsigned char>(zip[p + 29]) << 8;
        // compare takes exactly nameLength bytes, so the whole stored name must equal `name`. A
        // stored name that only starts with it differs in length and does not match.
        if (zip.compare(p + 46, static_cast<std::size_t>(nameLength), name) == 0)
            std::memcpy(&zip[p + 24], &size, 4);
    }
    return zip;
}

std::string damagedData()
{
    std::string zip = sheetWith("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // The sheet's name is 24 bytes long, so the ten bytes XORed with 0x5a, from 30 to 39 past its
    // first occurrence, all lie after the name itself.
    const auto sheet = zip.find("xl/worksheets/sheet1.xml");
    for (std::size_t i = sheet + 30; i < sheet + 40; ++i)
        zip[i] = static_cast<char>(zip[i] ^ 0x5a);
    return zip;
}

// Rewrites the main part's content type in [Content_Types].xml to `type`, so the package claims to
// be another kind of document. The length replaced is that of the standard type string. If that
// string is absent, find gives npos and replace throws std::out_of_range.
std::string contentTypeOfMainPart(const std::string& type)
{
    auto parts = WorkbookBuilder().sheet("S", "").parts();
    for (auto& p : parts)
        if (p.name == "[Content_Types].xml") {
            const auto at = p.content.find(
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
            p.content.replace(
                at,
                std::strlen(
                    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
                type);
        }
    return phonalyx::test::zipBytes(parts);
}

// A package whose [Content_Types].xml breaks after the Override of the main part.
std::string contentTypesBrokenAtTheEnd()
{
    // The 8 characters of the closing </Types> become an unterminated Default element with a stray
    // child. The Overrides before it, the main part's among them, stay well formed, so only a
    // reader that parses to the end meets the damage.
    auto parts = WorkbookBuilder().sheet("S", "").parts();
    for (auto& p : parts)
        if (p.name == "[Content_Types].xml")
            p.content.replace(p.content.rfind("</Types>"), 8, "<Default Extension=\"x\" <b/>");
    return phonalyx::test::zipBytes(parts);
}

// A package whose extra parts declare these inflated sizes.
std::string withPartsDeclaring(std::size_t count, std::uint32_t size)
{
    // Each extra part holds the single byte x, and its central record is then made to claim `size`
    // bytes. With count 10 and 60u << 20 that is 62,914,560 bytes a part and 629,145,600 in all.
    // The case expects a package-wide TooLarge rather than an error naming one part.
    WorkbookBuilder builder;
    builder.sheet("S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    for (std::size_t i = 0; i < count; ++i)
        builder.part({"xl/media/part" + std::to_string(i) + ".bin", "x"});
    std::string zip = builder.bytes();
    for (std::size_t i = 0; i < count; ++i)
        zip = withDeclaredSize(zip, "xl/media/part" + std::to_string(i) + ".bin", size);
    return zip;
}

// The error reading a workbook whose sheet part is `xml`; none when it reads.
std::optional<SpreadsheetError> sheetReadError(const std::string& xml)
{
    // Each call writes into a fresh temporary directory. An error raised while opening and one
    // raised while computing the active sheet's used range both count. Exceptions other than
    // SpreadsheetError pass through to the test.
    TempDir dir;
    const auto path = dir / "bad.xlsx";
    phonalyx::test::writeBytes(path, withPart("xl/worksheets/sheet1.xml", xml));
    try {
        const auto book = openXlsxWorkbook(path);
        book->activeSheet().usedRect();
    } catch (const SpreadsheetError& error) {
        return error;
    }
    return std::nullopt;
}

// One row of the table below: `what` labels the trace, `bytes` are written as the file, and kind,
// part and located are compared with the caught error.
struct BadInput {
    const char* what;
    std::string bytes;
    Kind kind;
    // The part the error names ("" for the package as a whole) and whether
    // it gives the byte offset there.
    std::string part;
    // This is compared with whether offset() has a value, so a case marked false fails when the
    // error does give an offset.
    bool located;
};

} // namespace

TEST(XlsxBadInput, EachFailsWithAClearError)
{
    // The good package is the base of the truncated and resized cases. Halving it cuts the zip
    // short, and the sizes declared for the sheet are 0x7fffffff, 200u << 20 (209,715,200) and 10,
    // the last smaller than the sheet's real inflated size.
    const std::string good = sheetWith("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    const std::string sheetPart = "xl/worksheets/sheet1.xml";
    const BadInput cases[] = {
        {"truncated zip", good.substr(0, good.size() / 2), Kind::Damaged, "", false},
        {"damaged compressed data", damagedData(), Kind::Damaged, sheetPart, false},
        {"size beyond the bound", withDeclaredSize(good, sheetPart, 0x7fffffff), Kind::Damaged,
         sheetPart, false},
        {"expansion of a decompression bomb", withDeclaredSize(good, sheetPart, 200u << 20),
         Kind::Damaged, sheetPart, false},
        {"parts that together expand like a decompression bomb", withPartsDeclaring(10, 60u << 20),
         Kind::TooLarge, "", false},
        {"size that lies", withDeclaredSize(good, sheetPart, 10), Kind::Damaged, sheetPart, false},
        {"missing sheet part", withoutPart(sheetPart), Kind::Damaged, sheetPart, false},
        {"missing workbook part", withoutPart("xl/workbook.xml"), Kind::Damaged, "xl/workbook.xml",
         false},
        {"malformed sheet",
         withPart(sheetPart, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>"),
         Kind::Damaged, sheetPart, true},
        // Found when the package opens, not only when it is saved.
        {"content types malformed after the main part's entry", contentTypesBrokenAtTheEnd(),
         Kind::Damaged, "[Content_Types].xml", true},
        {"malformed workbook",
         withPart("xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\"/"),
         Kind::Damaged, "xl/workbook.xml", true},
        {"row beyond the sheet",
         sheetWith("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"), Kind::Damaged,
         sheetPart, true},
        {"column beyond the sheet", sheetWith("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        {"cell outside its row", sheetWith("<row r=\"1\"><c r=\"A2\"><v>1</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        {"unknown cell type", sheetWith("<row r=\"1\"><c r=\"A1\" t=\"q\"><v>1</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        // Its quotes balance, but a quote in a name is no XML; the writer
        // would copy it into a tag that no longer parses.
        {"cell attribute whose name holds a quote",
         sheetWith("<row r=\"1\"><c r=\"A1\" s=\"0\" t=\"n\" \"x=\" y=\"\"><v>1</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        // Found by fuzzing: <c r> opened as A1 and was saved as a tag no
        // reader takes.
        {"cell attribute without a value", sheetWith("<row r=\"1\"><c r><v>1</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        {"cell attribute without '='", sheetWith("<row r=\"1\"><c r \"A1\"><v>1</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        {"self-closing cell with a space before '>'",
         sheetWith("<row r=\"1\"><c r=\"A1\" / ></row>"), Kind::Damaged, sheetPart, true},
        {"shared string that does not exist",
         sheetWith("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"), Kind::Damaged, sheetPart,
         true},
        {"entity declarations",
         withPart(sheetPart,
                  "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><worksheet><sheetData/></worksheet>"),
         Kind::Damaged, sheetPart, true},
        {"table column without a name",
         WorkbookBuilder()
             .sheet("S", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>")
             .table(0, "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:A2\"><tableColumns "
                       "count=\"1\"><tableColumn id=\"1\"/></tableColumns></table>")
             .bytes(),
         Kind::Damaged, "xl/tables/table1.xml", false},
        {"number that is not a number", sheetWith("<row r=\"1\"><c r=\"A1\"><v>NaN</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        {"infinite number", sheetWith("<row r=\"1\"><c r=\"B1\"><v>inf</v></c></row>"),
         Kind::Damaged, sheetPart, true},
        {"negative infinity",
         sheetWith("<row r=\"1\"><c r=\"C1\" t=\"n\"><v>-Infinity</v></c></row>"), Kind::Damaged,
         sheetPart, true},
        {"reference to a NUL character",
         sheetWith("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&#0;b</t></is></c></row>"),
         Kind::Damaged, sheetPart, true},
        {"reference to a surrogate in a formula's text",
         sheetWith("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"x\"</f><v>&#xD800;</v></c></row>"),
         Kind::Damaged, sheetPart, false},
        {"reference to a surrogate in a shared string",
         WorkbookBuilder()
             .sharedStrings({"<t>&#56320;</t>"})
             .sheet("S", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
             .bytes(),
         Kind::Damaged, "xl/sharedStrings.xml", true},
        {"plain text", "Name,Phone\n", Kind::Damaged, "", false},
        {"OpenDocument",
         phonalyx::test::zipBytes(
             {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}}),
         Kind::UnsupportedFormat, "", false},
        {"binary workbook",
         contentTypeOfMainPart("application/vnd.ms-excel.sheet.binary.macroEnabled.main"),
         Kind::UnsupportedFormat, "", false},
        {"text document",
         contentTypeOfMainPart(
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"),
         Kind::UnsupportedFormat, "", false},
    };
    // One directory and one path serve every case. Each case overwrites bad.xlsx, so error.file()
    // must equal the same path every time.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "bad.xlsx";
        phonalyx::test::writeBytes(path, c.bytes);
        try {
            const auto book = openXlsxWorkbook(path);
            // The callback returns nullopt for every cell, so nothing is replaced. Walking each
            // worksheet's used range makes damage that is found only on reading surface here.
            // Getting past the loop means neither opening nor reading raised.
            for (auto* sheet : book->worksheets())
                sheet->forEachNonEmptyCell(sheet->usedRect(),
                                           [](CellRef, std::string_view) { return std::nullopt; });
            ADD_FAILURE() << "opened without an error";
        } catch (const SpreadsheetError& error) {
            // Only the kind, file, part, presence of an offset and a non-empty detail are
            // compared, not the wording. error.what() is printed so that a mismatch shows the full
            // message.
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.file(), path.string());
            EXPECT_EQ(error.part(), c.part) << error.what();
            EXPECT_EQ(error.offset().has_value(), c.located) << error.what();
            EXPECT_FALSE(error.detail().empty());
        }
    }
}

TEST(XlsxBadInput, AMalformedCalculationSettingFailsTheFirstWriteAsDamaged)
{
    TempDir dir;
    const auto path = dir / "bad.xlsx";
    // The calcId value is unquoted, which makes it no well-formed attribute in xl/workbook.xml.
    WorkbookBuilder()
        .sheet("S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")
        .calcPr("calcId=191029 fullCalcOnLoad=\"1\"")
        .save(path);
    // Opening stands outside the try, so an error there fails the test as an uncaught exception.
    // Only the first write may raise, and it must name xl/workbook.xml.
    const auto book = openXlsxWorkbook(path);
    try {
        book->worksheets().front()->setValue({1, 1}, "2");
        ADD_FAILURE() << "written without an error";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), Kind::Damaged) << error.what();
        EXPECT_EQ(error.file(), path.string());
        EXPECT_EQ(error.part(), "xl/workbook.xml");
    }
}

TEST(XlsxBadInput, PathsThatAreNoFile)
{
    TempDir dir;
    // The temporary directory itself and a path that does not exist must both fail as Unreadable,
    // naming the path as given.
    for (const auto& path : {dir.path(), dir / "missing.xlsx"}) {
        try {
            openXlsxWorkbook(path);
            ADD_FAILURE() << path << " opened";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(error.kind(), Kind::Unreadable);
            EXPECT_EQ(error.file(), path.string());
        }
    }
}

TEST(XlsxBadInput, FailedSaveLeavesNothingBehind)
{
    TempDir dir;
    WorkbookBuilder()
        .sheet("S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")
        .save(dir / "in.xlsx");
    const auto book = openXlsxWorkbook(dir / "in.xlsx");
    book->activeSheet().setValue({1, 1}, "2");
    try {
        book->saveAs(dir / "no-such-folder" / "out.xlsx");
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), Kind::Unwritable);
    }
    // directory_iterator counts only the entries directly in dir. in.xlsx must be the only one, so
    // the failed save neither created the missing folder nor left a temporary file there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(XlsxBadInput, EveryTruncationOfASheetFailsCleanly)
{
    const std::string sheet =
        "<?xml version=\"1.0\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>a&amp;b</t></r></is></c>"
        "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B2\" si=\"0\">A1</f><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>2</v></c><c r=\"C2\" "
        "t=\"b\"><v>1</v></c></row>"
        "</sheetData><sheetProtection sheet=\"1\"/></worksheet>";
    TempDir dir;
    const auto path = dir / "cut.xlsx";
    // Every prefix is tried, from empty up to one byte short of the full part. A prefix may open,
    // read and save without error, but any error it raises must be Damaged. The sheet holds an
    // inline rich string with an entity, a shared formula and its member, a boolean cell and
    // sheetProtection, so cuts fall inside each of them.
    for (std::size_t length = 0; length < sheet.size(); ++length) {
        SCOPED_TRACE(length);
        phonalyx::test::writeBytes(path,
                                   withPart("xl/worksheets/sheet1.xml", sheet.substr(0, length)));
        try {
            const auto book = openXlsxWorkbook(path);
            auto& s = book->activeSheet();
            s.forEachNonEmptyCell(s.usedRect(),
                                  [](CellRef, std::string_view) { return std::nullopt; });
            // Saving each result over the same out.xlsx also runs the writer on whatever the cut
            // sheet left.
            book->saveAs(dir / "out.xlsx");
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(error.kind(), Kind::Damaged) << error.what();
        }
    }
}

TEST(XlsxBadInput, TheOffsetPointsAtTheFaultyElement)
{
    const std::string xml = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                            "<c r=\"B1\" t=\"q\"><v>1</v></c></row></sheetData></worksheet>";
    const auto error = sheetReadError(xml);
    ASSERT_TRUE(error) << "read without an error";
    EXPECT_EQ(error->part(), "xl/worksheets/sheet1.xml");
    // withPart stores the xml unchanged, so the expected offset is the byte position within the
    // sheet part of the faulty cell's start tag, not of its bad t attribute.
    EXPECT_EQ(error->offset(), xml.find("<c r=\"B1\""));
}

// The part is read a slice at a time: a fault far into it, or in a row
// longer than a slice, is found at its offset all the same.
TEST(XlsxBadInput, TheOffsetOfAFaultFarIntoALargeSheet)
{
    // Forty thousand one-cell rows, each holding its own row number in column A, put the damage
    // far into the part.
    std::string rows;
    for (int r = 1; r <= 40000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                std::to_string(r) + "</v></c></row>";
    // Row 40001 gets kMaxColumns − 1 inline-string cells of more than 100 bytes each, making that
    // one row very long before the bad cell.
    std::string wide = "<row r=\"40001\">";
    for (int c = 1; c < kMaxColumns; ++c)
        wide += "<c r=\"" + toA1(CellRef{40001, c}) + "\" t=\"inlineStr\"><is><t>" +
                std::string(100, 'w') + "</t></is></c>";
    const std::string bad = "<c r=\"XFD40001\" t=\"q\"><v>1</v></c>";
    // The first variant puts the bad cell at the end of the long row, and the second right at the
    // start of a short row 40001. In both, the expected offset is where `bad` first appears, its
    // only occurrence in the xml.
    for (const std::string& data :
         {rows + wide + bad + "</row>", rows + "<row r=\"40001\">" + bad + "</row>"}) {
        const std::string xml = "<worksheet><sheetData>" + data + "</sheetData></worksheet>";
        const auto error = sheetReadError(xml);
        ASSERT_TRUE(error) << "read without an error";
        EXPECT_EQ(error->kind(), Kind::Damaged);
        EXPECT_EQ(error->part(), "xl/worksheets/sheet1.xml");
        EXPECT_EQ(error->offset(), xml.find(bad));
    }
}

// The application caps a format code at 255 characters (counted as UTF-16
// units); a longer one is a damaged styles part, found before any cell is rendered.
TEST(XlsxBadInput, FormatCodeLongerThanTheApplicationAllows)
{
    // Builds a package in which the style of A1 (s="1") has the given format code. The 17
    // characters formatCode="0.00" in the builder's styles part are replaced, and the code goes in
    // unescaped.
    const auto withCode = [](const std::string& code) {
        auto parts = WorkbookBuilder()
                         .sheet("S", "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>")
                         .parts();
        for (auto& p : parts)
            if (p.name == "xl/styles.xml")
                p.content.replace(p.content.find("formatCode=\"0.00\""), 17,
                                  "formatCode=\"" + code + "\"");
        return phonalyx::test::zipBytes(parts);
    };
    const std::string emoji = "\xF0\x9F\x93\x9E"; // two UTF-16 units
    struct Case {
        const char* what;
        std::string code;
        bool accepted;
    };
    // Counted in UTF-16 units, 255 zeros give 255 and pass while 256 fail. One zero and 127 emoji
    // give 1 + 254 = 255 and pass, while 128 emoji give 256 and fail though they are only 128 code
    // points. The passing emoji case is 509 bytes, so neither bytes nor code points are what the
    // limit counts.
    const Case cases[] = {
        {"255 characters", std::string(255, '0'), true},
        {"256 characters", std::string(256, '0'), false},
        {"100 KB", std::string(100'000, '0'), false},
        {"127 pairs and a digit",
         std::string(1, '0') +
             [&] {
                 std::string s;
                 for (int i = 0; i < 127; ++i)
                     s += emoji;
                 return s;
             }(),
         true},
        {"128 pairs",
         [&] {
             std::string s;
             for (int i = 0; i < 128; ++i)
                 s += emoji;
             return s;
         }(),
         false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "long.xlsx";
        phonalyx::test::writeBytes(path, withCode(c.code));
        try {
            // Every sheet's cells are walked after opening, so a rejected code may raise at either
            // step, while an accepted one must get through both.
            const auto book = openXlsxWorkbook(path);
            for (auto* sheet : book->worksheets())
                sheet->forEachNonEmptyCell(sheet->usedRect(),
                                           [](CellRef, std::string_view) { return std::nullopt; });
            EXPECT_TRUE(c.accepted) << "opened without an error";
        } catch (const SpreadsheetError& error) {
            EXPECT_FALSE(c.accepted) << error.what();
            EXPECT_EQ(error.kind(), Kind::Damaged);
            EXPECT_EQ(error.file(), path.string());
            EXPECT_EQ(error.part(), "xl/styles.xml");
        }
    }
}
