#include "spreadsheet/core/CellRef.h"

#include <gtest/gtest.h>

namespace phonalyx::spreadsheet {
namespace {

TEST(CellRef, ColumnLettersAndA1)
{
    struct Case {
        std::int32_t column;
        const char* letters;
    };
    constexpr Case kCases[] = {
        {1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
        {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {kMaxColumns, "XFD"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(columnLetters(c.column), c.letters) << c.column;

    EXPECT_EQ(toA1(CellRef{7, 2}), "B7");
    EXPECT_EQ(toA1(CellRect{7, 2, 7, 2}), "B7");
    EXPECT_EQ(toA1(CellRect{7, 2, 9, 4}), "B7:D9");
    EXPECT_EQ(toA1(CellRect{1, 1, kMaxRows, kMaxColumns}), "A1:XFD1048576");
}

TEST(CellRef, EveryColumnReadsBackAsPrinted)
{
    for (std::int32_t column = 1; column <= kMaxColumns; ++column) {
        const CellRef cell{kMaxRows - column, column};
        ASSERT_EQ(parseA1(toA1(cell)), cell) << toA1(cell);
    }
}

TEST(CellRef, ParsesSingleCells)
{
    struct Case {
        const char* text;
        std::optional<CellRef> cell;
    };
    const Case kCases[] = {
        {"B7", CellRef{7, 2}},
        {"$B$7", CellRef{7, 2}},
        {"b7", CellRef{7, 2}},
        {"XFD1048576", CellRef{kMaxRows, kMaxColumns}},
        {"XFE1", std::nullopt},     // past the last column
        {"A1048577", std::nullopt}, // past the last row
        {"A0", std::nullopt},
        {"AAAA1", std::nullopt},
        {"A", std::nullopt},
        {"7", std::nullopt},
        {"B7 ", std::nullopt},
        {"", std::nullopt},
        {"A99999999999", std::nullopt}, // no overflow into a valid row
        {"A0000000001", CellRef{1, 1}}, // leading zeros, as files may store them
    };
    for (const Case& c : kCases)
        EXPECT_EQ(parseA1(c.text), c.cell) << c.text;
}

TEST(CellRef, ParsesStoredRanges)
{
    struct Case {
        const char* text;
        std::optional<CellRect> rect;
    };
    const Case kCases[] = {
        {"A1:C3", CellRect{1, 1, 3, 3}},
        {"B7", CellRect{7, 2, 7, 2}},
        {"C3:A1", CellRect{1, 1, 3, 3}}, // corners put in order
        {"A3:C1", CellRect{1, 1, 3, 3}},
        {"A1:", std::nullopt},
        {":A1", std::nullopt},
        {"A:A", std::nullopt}, // whole columns are for what users type
        {"A1:XFE1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(parseA1Rect(c.text), c.rect) << c.text;
        if (c.rect) {
            EXPECT_EQ(parseA1Rect(toA1(*c.rect)), c.rect) << c.text;
        }
    }
}

TEST(CellRef, ParsesBlocks)
{
    struct Case {
        const char* text;
        std::optional<std::string> sheet;
        CellRect rect;
    };
    const Case kCases[] = {
        {"B2:D9", std::nullopt, {2, 2, 9, 4}},
        {"B2", std::nullopt, {2, 2, 2, 2}},
        {"$B$2:$D$9", std::nullopt, {2, 2, 9, 4}},
        {"D9:B2", std::nullopt, {2, 2, 9, 4}}, // corners put in order
        {"D2:B9", std::nullopt, {2, 2, 9, 4}},
        {"A:A", std::nullopt, {1, 1, kMaxRows, 1}},
        {"C:B", std::nullopt, {1, 2, kMaxRows, 3}},
        {"2:5", std::nullopt, {2, 1, 5, kMaxColumns}},
        {"Sheet2!A1:C3", "Sheet2", {1, 1, 3, 3}},
        {"'My Sheet'!A:A", "My Sheet", {1, 1, kMaxRows, 1}},
        {"'It''s'!B2", "It's", {2, 2, 2, 2}},
        {"'a!b'!A1", "a!b", {1, 1, 1, 1}},
        {"A1:XFD1048576", std::nullopt, {1, 1, kMaxRows, kMaxColumns}},
    };
    for (const Case& c : kCases) {
        const std::optional<BlockRef> block = parseBlockRef(c.text);
        ASSERT_TRUE(block) << c.text;
        EXPECT_EQ(block->sheet, c.sheet) << c.text;
        EXPECT_EQ(block->rect, c.rect) << c.text;
    }
}

TEST(CellRef, RefusesWhatNamesNoCells)
{
    const char* const kTexts[] = {
        "",      "A",        "7",    "A1:",      ":A1",        "A1:B",
        "A:1",   "A1:B2:C3", "!A1",  "Sheet1!",  "'Sheet1!A1", "'Sheet1'A1",
        "''!A1", "A1 B2",    "XFE1", "A1048577", "A1;B2",
    };
    for (const char* text : kTexts)
        EXPECT_FALSE(parseBlockRef(text)) << text;
}

TEST(CellRef, QuotesSheetNamesAsTheSpreadsheetDoes)
{
    struct Case {
        const char* name;
        const char* reference;
    };
    constexpr Case kCases[] = {
        {"Sheet1", "Sheet1"},
        {"Data_2021.v2", "Data_2021.v2"},
        {"Donn\xC3\xA9"
         "es",
         "Donn\xC3\xA9"
         "es"},
        {"My Sheet", "'My Sheet'"},
        {"It's", "'It''s'"},
        {"a-b", "'a-b'"},
        {"2021", "'2021'"}, // starts with a digit
        {"A1", "'A1'"},     // reads as a cell
        {"xfd10", "'xfd10'"},
        {"R1C1", "'R1C1'"}, // reads as a cell in R1C1 notation
        {"R", "'R'"},
        {"C", "'C'"},
        {"XFE1", "XFE1"}, // past the last column: a plain name
        {"", "''"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(quoteSheetName(c.name), c.reference) << c.name;
        if (*c.name) {
            const auto block = parseBlockRef(quoteSheetName(c.name) + "!B3");
            ASSERT_TRUE(block) << c.name;
            EXPECT_EQ(block->sheet, std::string(c.name));
        }
    }
}

} // namespace
} // namespace phonalyx::spreadsheet
