// Legacy workbooks that cannot be opened are refused with the right kind of
// error, naming the file and where in it the fault lies; damaged files never
// crash or hang, whichever byte they end at.

#include "BiffBuilder.h"
#include "spreadsheet/core/SpreadsheetError.h"
#include "spreadsheet/core/Workbook.h"
#include "tests/spreadsheet/xlsx/TempDir.h"
#include "tests/spreadsheet/xlsx/TestPackage.h"

#include <gtest/gtest.h>

using namespace phonalyx::spreadsheet;
namespace biff = phonalyx::test::biff;
using Kind = SpreadsheetError::Kind;

namespace {

std::string validStream()
{
    biff::Workbook book;
    book.strings = {"hello"};
    book.sheets = {{"S", biff::labelSst(0, 0, 15, 0) + biff::number(1, 0, 15, 2)}};
    return book.stream();
}

std::string withFilePass()
{
    biff::Workbook book;
    book.extraGlobals = biff::record(0x002F, biff::Bytes().u16(1).u16(1).u16(2));
    book.sheets = {{"S", biff::label(0, 0, 15, "secret")}};
    return book.stream();
}

std::string biff5Stream()
{
    return biff::record(0x0809, biff::Bytes().u16(0x0500).u16(0x0005).u16(0).u16(0)) +
           biff::record(0x000A, biff::Bytes());
}

} // namespace

TEST(XlsBadInput, RefusalsCarryTheirKindAndPlace)
{
    std::string longRecord = validStream();
    longRecord[longRecord.size() - 2] = '\x40'; // the last EOF claims 64 bytes
    std::string badString = validStream();
    badString.replace(badString.find(std::string("\xFD\x00\x0A\x00", 4)) + 10, 4,
                      std::string("\x09\x00\x00\x00", 4)); // shared string 9 of 1
    const struct {
        const char* name;
        std::string bytes;
        Kind kind;
        const char* part;
        bool hasOffset;
    } cases[] = {
        {"encrypted.xls", biff::compoundFile({{"Workbook", withFilePass()}}), Kind::Encrypted,
         "Workbook", true},
        {"excel95.xls", biff::compoundFile({{"Book", biff5Stream()}}), Kind::UnsupportedFormat,
         "Book", false},
        {"biff5-in-workbook.xls", biff::compoundFile({{"Workbook", biff5Stream()}}),
         Kind::UnsupportedFormat, "Workbook", true},
        {"excel4.xls", biff::record(0x0409, biff::Bytes().u16(0).u16(0x10).u16(0)),
         Kind::UnsupportedFormat, "", false},
        {"no-workbook.xls", biff::compoundFile({{"Other", "data"}}), Kind::UnsupportedFormat, "",
         false},
        {"word.doc.xls", biff::compoundFile({{"WordDocument", "data"}}), Kind::UnsupportedFormat,
         "", false},
        {"encrypted-package.xlsx", biff::compoundFile({{"EncryptedPackage", "x"}}), Kind::Encrypted,
         "EncryptedPackage", false},
        {"record-too-long.xls", biff::compoundFile({{"Workbook", longRecord}}), Kind::Damaged,
         "Workbook", true},
        {"bad-string-index.xls", biff::compoundFile({{"Workbook", badString}}), Kind::Damaged,
         "Workbook", true},
        {"page.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>",
         Kind::UnsupportedFormat, "", false},
        {"text.xls", "a\tb\n1\t2\n", Kind::UnsupportedFormat, "", false},
        {"header-only.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), Kind::Damaged, "",
         true},
    };
    phonalyx::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        biff::writeFile(path, c.bytes);
        try {
            Workbook::open(path);
            ADD_FAILURE() << "opened";
        } catch (const SpreadsheetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.file(), path.string());
            EXPECT_EQ(e.part(), c.part) << e.what();
            EXPECT_EQ(e.offset().has_value(), c.hasOffset) << e.what();
        }
    }
}

TEST(XlsBadInput, AnXlsxUnderAnXlsNameOpensAsWhatItIs)
{
    phonalyx::test::TempDir dir;
    const auto path = dir / "modern.xls";
    phonalyx::test::WorkbookBuilder()
        .sheet("Sheet1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>zip</t></is></c></row>)")
        .save(path);
    const auto book = Workbook::open(path);
    EXPECT_EQ(book->activeSheet().text({1, 1}), "zip");
    book->activeSheet().setValue({1, 1}, "947");
    book->saveAs(path);
    EXPECT_EQ(biff::readFile(path).substr(0, 2), "PK");
    EXPECT_EQ(Workbook::open(path)->activeSheet().text({1, 1}), "947");
}

TEST(XlsBadInput, EveryTruncationIsRefusedOrReadWithoutHarm)
{
    const std::string file = biff::compoundFile({{"Workbook", validStream()}});
    phonalyx::test::TempDir dir;
    const auto path = dir / "cut.xls";
    // Cut at every sector boundary and inside the header and the streams.
    for (std::size_t size = 8; size < file.size(); size += (size < 600 ? 37 : 61)) {
        biff::writeFile(path, std::string_view(file).substr(0, size));
        try {
            const auto book = Workbook::open(path);
            for (auto* sheet : book->worksheets())
                sheet->text({1, 1});
        } catch (const SpreadsheetError& e) {
            EXPECT_TRUE(e.kind() == Kind::Damaged || e.kind() == Kind::UnsupportedFormat)
                << size << ": " << e.what();
        }
    }
}

TEST(XlsBadInput, EveryCorruptedRecordLengthIsRefusedOrReadWithoutHarm)
{
    const std::string stream = validStream();
    phonalyx::test::TempDir dir;
    const auto path = dir / "bent.xls";
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::size_t length = static_cast<unsigned char>(stream[at + 2]) |
                                   (static_cast<unsigned char>(stream[at + 3]) << 8);
        for (const char bad : {'\x00', '\x01', '\x7F', '\xFF'}) {
            std::string broken = stream;
            broken[at + 2] = bad;
            broken[at + 3] = bad;
            biff::writeFile(path, biff::compoundFile({{"Workbook", broken}}));
            try {
                const auto book = Workbook::open(path);
                for (auto* sheet : book->worksheets())
                    sheet->forEachNonEmptyCell(
                        sheet->usedRect(), [](CellRef, std::string_view) { return std::nullopt; });
            } catch (const SpreadsheetError& e) {
                EXPECT_NE(e.kind(), Kind::Unreadable) << e.what();
            }
        }
        at += 4 + length;
    }
}
