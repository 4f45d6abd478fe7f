#include "app/workbookview/BlockReference.h"

#include "tests/support/MemoryWorkbook.h"

#include <gtest/gtest.h>

namespace phonalyx {
namespace {

using spreadsheet::CellRect;

TEST(BlockReference, TextNamesTheBlockAsItIsTyped)
{
    struct Case {
        const char* sheet;
        CellRect rect;
        const char* text;
    };
    const Case cases[] = {
        {"", {2, 2, 9, 4}, "B2:D9"},
        {"", {7, 2, 7, 2}, "B7"},
        {"", {1, 1, 1048576, 3}, "A:C"},
        {"", {1, 28, 1048576, 28}, "AB:AB"},
        {"", {2, 1, 5, 16384}, "2:5"},
        {"", {1, 1, 1048576, 16384}, "1:1048576"},
        {"Sheet2", {1, 1, 3, 3}, "Sheet2!A1:C3"},
        {"My Sheet", {1, 1, 1048576, 1}, "'My Sheet'!A:A"},
        {"It's", {1, 1, 1, 1}, "'It''s'!A1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blockReferenceText(QString::fromUtf8(c.sheet), c.rect), c.text) << c.text;
}

TEST(BlockReference, TypedReferenceNamesABlockOfTheWorkbook)
{
    test::MemoryWorkbook book;
    test::MemorySheet& first = book.addSheet("Sheet1");
    test::MemorySheet& second = book.addSheet("Sheet2");
    test::MemorySheet& spaced = book.addSheet("My Sheet");
    struct Case {
        const char* text;
        spreadsheet::Worksheet* sheet; // null: names no cells
        CellRect rect;
    };
    const Case cases[] = {
        {"B2:D9", &first, {2, 2, 9, 4}},
        {" $B$2:$D$9 ", &first, {2, 2, 9, 4}},
        {"D9:B2", &first, {2, 2, 9, 4}},
        {"Sheet2!A1:C3", &second, {1, 1, 3, 3}},
        {"sheet2!A1", &second, {1, 1, 1, 1}},
        {"'My Sheet'!A:A", &spaced, {1, 1, 1048576, 1}},
        {"2:5", &first, {2, 1, 5, 16384}},
        {"", nullptr, {}},
        {"hello", nullptr, {}},
        {"A0", nullptr, {}},
        {"Missing!A1", nullptr, {}},
        {"XFE1", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto range = resolveBlockReference(book, first, QString::fromUtf8(c.text));
        ASSERT_EQ(range.has_value(), c.sheet != nullptr);
        if (range) {
            EXPECT_EQ(&range->worksheet(), c.sheet);
            EXPECT_EQ(range->rect(), c.rect);
        }
    }
}

} // namespace
} // namespace phonalyx
