#include "spreadsheet/core/Workbook.h"

#include "spreadsheet/core/SpreadsheetError.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace phonalyx::spreadsheet {
namespace {

class WorkbookOpen : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, std::string_view bytes)
    {
        const std::filesystem::path path = folder() / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return path;
    }
    std::filesystem::path folder() const { return m_dir.path().toStdString(); }

    // Opening `path` throws a SpreadsheetError of `kind` that names the file.
    static void expectRefused(const std::filesystem::path& path, SpreadsheetError::Kind kind)
    {
        try {
            Workbook::open(path);
            ADD_FAILURE() << path << " opened";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(error.kind(), kind) << path << ": " << error.what();
            EXPECT_EQ(error.file(), path.string());
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
            EXPECT_FALSE(error.message().empty());
        }
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(WorkbookOpen, RefusesFormatsItDoesNotRead)
{
    using Kind = SpreadsheetError::Kind;
    const std::string ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);
    const std::string zip("PK\x03\x04\x14\0\0\0", 8);
    const std::string binary("\x01\x02\0\x03garbage", 11);
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
    };
    const Case kCases[] = {
        // A compound file cut after its signature goes to the legacy reader,
        // whatever its name (encrypted workbooks are compound files too).
        {"old.xls", ole2, Kind::Damaged},
        {"old-named.xlsx", ole2, Kind::Damaged},
        {"binary.xlsb", zip, Kind::UnsupportedFormat},
        {"sheet.ods", zip, Kind::Damaged}, // read since .ods is supported
        {"picture.png", "\x89PNG\r\n\x1A\n" + binary, Kind::UnsupportedFormat},
        {"notes.doc", "plain text", Kind::UnsupportedFormat},
        {"data.csv", binary, Kind::UnsupportedFormat}, // NUL bytes are not text
        {"renamed.xlsx", "a,b\n1,2\n", Kind::Damaged}, // not a zip archive
        {"empty.xlsx", "", Kind::Damaged},
    };
    for (const Case& c : kCases)
        expectRefused(write(c.name, c.bytes), c.kind);
}

TEST_F(WorkbookOpen, RefusesFoldersDevicesAndMissingFiles)
{
    std::filesystem::create_directory(folder() / "folder.xlsx");
    expectRefused(folder() / "folder.xlsx", SpreadsheetError::Kind::Unreadable);
    expectRefused(folder() / "missing.csv", SpreadsheetError::Kind::NotFound);
    if (std::filesystem::exists("/dev/null")) // a device never reads as a workbook
        expectRefused("/dev/null", SpreadsheetError::Kind::Unreadable);
}

TEST_F(WorkbookOpen, OpensDelimitedTextByExtensionWhateverItsCase)
{
    for (const char* name : {"a.csv", "b.TSV", "c.txt", "d.Csv"}) {
        const auto workbook = Workbook::open(write(name, "x\n"));
        ASSERT_EQ(workbook->worksheets().size(), 1u);
        EXPECT_EQ(workbook->activeSheet().text(CellRef{1, 1}), "x");
    }
}

TEST_F(WorkbookOpen, FindsWorksheetsByNameIgnoringCase)
{
    const auto workbook = Workbook::open(write("Contacts.csv", "x\n"));
    EXPECT_EQ(workbook->worksheetNamed("contacts"), &workbook->activeSheet());
    EXPECT_EQ(workbook->worksheetNamed("CONTACTS"), &workbook->activeSheet());
    EXPECT_EQ(workbook->worksheetNamed("Contact"), nullptr);
    EXPECT_EQ(workbook->worksheetNamed(""), nullptr);
}

} // namespace
} // namespace phonalyx::spreadsheet
