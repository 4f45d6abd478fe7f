#pragma once
// One case per line: a format code, a value and the text a cell of standard
// width shows for it in the spreadsheet application (English, United States).

#include "spreadsheet/numfmt/NumberFormat.h"

#include <gtest/gtest.h>

#include <span>

namespace phonalyx::spreadsheet::test {

struct FormatCase {
    const char* code;
    double value;
    const char* shown;
};

inline void expectShown(std::span<const FormatCase> cases, DateSystem dates = DateSystem::Date1900)
{
    for (const FormatCase& c : cases) {
        const NumberFormat format(c.code);
        EXPECT_EQ(format.format(c.value, dates), c.shown)
            << "code " << c.code << ", value " << testing::PrintToString(c.value);
    }
}

} // namespace phonalyx::spreadsheet::test
