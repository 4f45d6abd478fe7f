#include "spreadsheet/csv/CsvWorkbook.h"

#include "spreadsheet/core/SpreadsheetError.h"
#include "tests/support/Fixtures.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace phonalyx::spreadsheet {
namespace {

class CsvWorkbookTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return m_dir.path().toStdString(); }
    std::filesystem::path write(const std::string& name, std::string_view bytes)
    {
        const std::filesystem::path path = folder() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::move(bytes).str();
    }
    std::vector<std::string> folderContents() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(CsvWorkbookTest, OneSheetNamedAfterTheFile)
{
    const auto workbook = openCsvWorkbook(write("Phone List.csv", "a\n"));
    ASSERT_EQ(workbook->worksheets().size(), 1u);
    EXPECT_EQ(workbook->activeSheet().name(), "Phone List");
    EXPECT_EQ(&workbook->activeSheet().workbook(), workbook.get());
    EXPECT_EQ(workbook->path(), folder() / "Phone List.csv");

    // Sheet names hold at most 31 characters (here 2-byte ones).
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "\xC3\xA9";
    const auto longBook = openCsvWorkbook(write(longName + ".csv", "a\n"));
    EXPECT_EQ(longBook->activeSheet().name(), longName.substr(0, 62));
}

TEST_F(CsvWorkbookTest, UsedRangeSpansTheNonEmptyFields)
{
    struct Case {
        const char* bytes;
        CellRect used;
    };
    constexpr Case kCases[] = {
        {"", {1, 1, 1, 1}},
        {"\n\n,,\n", {1, 1, 1, 1}},
        {"a,b\nc\n", {1, 1, 2, 2}},
        {"\n,,x\n,y\n\n\n", {2, 2, 3, 3}},
        {",,,\n,a,,,\n", {2, 2, 2, 2}},
    };
    for (const Case& c : kCases) {
        const auto workbook = openCsvWorkbook(write("used.csv", c.bytes));
        EXPECT_EQ(workbook->activeSheet().usedRect(), c.used) << c.bytes;
    }
}

TEST_F(CsvWorkbookTest, TextIsTheFieldsText)
{
    const auto workbook = openCsvWorkbook(write("t.csv", "00123,1e5,=A1+1,\"x\ny\"\n"));
    Worksheet& sheet = workbook->activeSheet();
    EXPECT_EQ(sheet.text(CellRef{1, 1}), "00123");
    EXPECT_EQ(sheet.text(CellRef{1, 2}), "1e5");
    EXPECT_EQ(sheet.text(CellRef{1, 3}), "=A1+1");
    EXPECT_EQ(sheet.text(CellRef{1, 4}), "x\ny");
    EXPECT_EQ(sheet.text(CellRef{1, 5}), "");
    EXPECT_EQ(sheet.text(CellRef{9, 1}), "");
}

TEST_F(CsvWorkbookTest, VisitsNonEmptyCellsOfTheRectangleRowByRow)
{
    const auto workbook = openCsvWorkbook(write("v.csv", "a,,c\n\nd,e,f,g\n"));
    Worksheet& sheet = workbook->activeSheet();
    std::vector<std::string> visited;
    sheet.forEachNonEmptyCell(CellRect{1, 2, kMaxRows, kMaxColumns},
                              [&](CellRef cell, std::string_view text) {
                                  visited.push_back(toA1(cell) + "=" + std::string(text));
                                  return std::optional<std::string>();
                              });
    EXPECT_EQ(visited, (std::vector<std::string>{"C1=c", "B3=e", "C3=f", "D3=g"}));
}

// A stand-in for the keypad mapping: every ASCII letter becomes "2". The form
// of the file (byte-order mark, delimiter, quoting, line endings) must stay.
std::optional<std::string> lettersToTwos(CellRef, std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            digits += '2';
    }
    return digits;
}

TEST_F(CsvWorkbookTest, ConvertedFileKeepsItsFormOnSave)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* saved;
    };
    constexpr Case kCases[] = {
        {"crlf.csv", "\xEF\xBB\xBFName,\"Phone\"\r\nAl,\"1-800-FLOWERS\"\r\n",
         "\xEF\xBB\xBF"
         "2222,\"22222\"\r\n22,\"2222222\"\r\n"},
        {"semi.csv", "Name;Phone\nAl;1,5\n", "2222;22222\n22;\n"},
        {"tabs.tsv", "a b\tc\r", "22\t2\r"},
        {"tabs.txt", "x,y\tz", "22\t2"},
        {"blank.csv", ",,\n\nab,\n", ",,\n\n22,\n"},
        {"multi.csv", "\"two\nlines\",x\n", "\"22222222\",2\n"},
    };
    for (const Case& c : kCases) {
        const auto workbook = openCsvWorkbook(write(c.name, c.bytes));
        workbook->activeSheet().forEachNonEmptyCell(CellRect{1, 1, kMaxRows, kMaxColumns},
                                                    lettersToTwos);
        const std::filesystem::path out = folder() / ("out-" + std::string(c.name));
        workbook->saveAs(out);
        EXPECT_EQ(read(out), c.saved) << c.name;
        EXPECT_EQ(workbook->path(), out);
    }
}

TEST_F(CsvWorkbookTest, SavingOverTheSourceIsSafe)
{
    const std::filesystem::path path = write("same.csv", "ab,cd\n");
    const auto workbook = openCsvWorkbook(path);
    workbook->activeSheet().setValue(CellRef{1, 2}, "23");
    workbook->saveAs(path);
    EXPECT_EQ(read(path), "ab,23\n");
    EXPECT_EQ(folderContents(), std::vector<std::string>{"same.csv"}) << "no stray files";
}

TEST_F(CsvWorkbookTest, AFailedSaveNamesTheTargetAndLeavesNoFile)
{
    const auto workbook = openCsvWorkbook(write("src.csv", "ab\n"));
    const std::filesystem::path target = folder() / "missing" / "out.csv";
    try {
        workbook->saveAs(target);
        FAIL() << "saved into a missing folder";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::Unwritable);
        EXPECT_EQ(error.file(), target.string()) << error.what();
    }
    EXPECT_EQ(folderContents(), std::vector<std::string>{"src.csv"});
    EXPECT_EQ(read(folder() / "src.csv"), "ab\n");
}

TEST_F(CsvWorkbookTest, RefusesFilesBeyondASheetsSize)
{
    std::string wide(kMaxColumns, ',');
    wide += "x\n";
    const std::filesystem::path path = write("wide.csv", wide);
    try {
        openCsvWorkbook(path);
        FAIL() << "opened " << kMaxColumns + 1 << " columns";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetError::Kind::TooLarge);
        EXPECT_EQ(error.file(), path.string());
    }
}

TEST_F(CsvWorkbookTest, RealExportsSaveUnchangedByteForByte)
{
    PHONALYX_REQUIRE_REAL_FIXTURES(real);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(real)) {
        if (entry.path().extension() != ".csv")
            continue;
        ++files;
        const auto workbook = openCsvWorkbook(entry.path());
        const std::filesystem::path copy = folder() / entry.path().filename();
        workbook->saveAs(copy);
        EXPECT_EQ(read(copy), read(entry.path())) << entry.path();
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace phonalyx::spreadsheet
