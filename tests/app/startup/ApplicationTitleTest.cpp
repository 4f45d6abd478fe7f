#include "app/startup/ApplicationTitle.h"

#include "base/ProductInfo.h"
#include "tests/support/QtPrinters.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

struct TitleCase {
    const char* name;
    const char* title;
};

const TitleCase kTitleCases[] = {
    {"Phonalyx", "Phonalyx"},                         // one word: the whole name
    {"Phonalyx Keypad Converter", "Phonalyx Keypad"}, // short: only the last word goes
    {"Phonalyx Keypad", "Phonalyx"},
    {"Vantorel Phonalyx Keypad Converter For Spreadsheet Workbooks Pro",
     "Vantorel Phonalyx Keypad Converter For"}, // words go until 40 or fewer remain
    {"Exactly forty characters long title text", "Exactly forty characters long title"},
    {"Averyveryveryveryveryveryverylongwordthatneverends",
     "Averyveryveryveryveryveryverylongwordtha"},
    {"", ""},
};

TEST(ApplicationTitleTest, TitleForProductNames)
{
    for (const TitleCase& c : kTitleCases) {
        const QString title = ApplicationTitleFor(QString::fromUtf8(c.name));
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_LE(title.size(), kApplicationTitleLimit) << c.name;
    }
}

TEST(ApplicationTitleTest, SetsTheTitleThatPromptsUseAsCaptionAndNoDisplayNameForWindowTitles)
{
    SetApplicationTitle();
    EXPECT_EQ(ApplicationTitle(), kProductName);
    // A display name would be appended to "Phonalyx - file 1 of 2: a.xlsx".
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString());
}

} // namespace
} // namespace phonalyx
