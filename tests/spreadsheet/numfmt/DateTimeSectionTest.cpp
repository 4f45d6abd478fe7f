#include "FormatCases.h"

namespace phonalyx::spreadsheet::test {
namespace {

constexpr double kAug31of2021 = 44439; // a Tuesday
constexpr double kSecond = 1.0 / 86400;

// clang-format off
constexpr FormatCase kDates[] = {
    {"m/d/yyyy", kAug31of2021, "8/31/2021"},
    {"mmm-dd", kAug31of2021, "Aug-31"},
    {"d-mmm-yy", kAug31of2021, "31-Aug-21"},
    {"mmmm d, yyyy", kAug31of2021, "August 31, 2021"},
    {"mmmmm", kAug31of2021, "A"},
    {"mm/dd/yy", 44200, "01/04/21"},
    {"m", kAug31of2021, "8"},
    {"dddd", kAug31of2021, "Tuesday"},
    {"ddd", kAug31of2021, "Tue"},
    {"d", kAug31of2021 + 0.75, "31"},
    {"yyyy", kAug31of2021, "2021"},
    {"yy", kAug31of2021, "21"},
    {"YYYY-MM-DD", kAug31of2021, "2021-08-31"},
    {"yyyy-mm-dd", 1, "1900-01-01"},
    {"dddd \"the\" d", kAug31of2021, "Tuesday the 31"},
    {"[Red]m/d/yyyy", kAug31of2021, "8/31/2021"},
    {"m/d/yyyy", 2958465, "12/31/9999"},
    {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", kAug31of2021, "Tuesday, August 31, 2021"},
    {"[$-x-sysdate]dddd, mmmm dd, yyyy", kAug31of2021, "Tuesday, August 31, 2021"},
};
// clang-format on

// The 1900 system takes 1900 for a leap year: day 60 is 2/29/1900, day 0
// shows as 1/0/1900, and 1/1/1900 counts as a Sunday.
// clang-format off
constexpr FormatCase kLeapYearQuirk[] = {
    {"m/d/yyyy", 0, "1/0/1900"},
    {"mmm-dd", 0, "Jan-00"},
    {"dddd", 0, "Saturday"},
    {"dddd", 1, "Sunday"},
    {"m/d/yyyy", 59, "2/28/1900"},
    {"m/d/yyyy", 60, "2/29/1900"},
    {"dddd", 60, "Wednesday"},
    {"m/d/yyyy", 61, "3/1/1900"},
    {"dddd", 61, "Thursday"},
};
// clang-format on

// Times are rounded to the precision shown (whole seconds unless .0 .00
// .000 follow the seconds) before the parts are read, so 10:59:59.6 under
// h:mm shows 11:00 and a time that rounds to midnight moves to the next day;
// a format without time parts shows the day the value falls on.
// clang-format off
constexpr FormatCase kTimes[] = {
    {"h:mm:ss", 0.5, "12:00:00"},
    {"h:mm", 0.5 + 59 * kSecond, "12:00"},
    {"h:mm", (10 * 3600 + 59 * 60 + 59.6) * kSecond, "11:00"},
    {"h:mm:ss.0", (10 * 3600 + 59 * 60 + 59.6) * kSecond, "10:59:59.6"},
    {"h:mm:ss", 0.99999999, "0:00:00"},
    {"m/d/yyyy h:mm", kAug31of2021 + 0.99999999, "9/1/2021 0:00"},
    {"m/d/yyyy", kAug31of2021 + 0.99999999, "8/31/2021"},
    {"h:mm", (10 * 3600 + 59 * 60 + 59.4) * kSecond, "10:59"},
    {"mm:ss.00", 1.5 * kSecond, "00:01.50"},
    {"mm:ss.000", 0.0123 * kSecond, "00:00.012"},
    {"ss.0", 0.96 * kSecond, "01.0"},
    {"h:m:s", (3600 + 2 * 60 + 3) * kSecond, "1:2:3"},
    {"hh:mm:ss", (3600 + 2 * 60 + 3) * kSecond, "01:02:03"},
    {"h \"h\" m \"min\"", (3600 + 2 * 60) * kSecond, "1 h 2 min"},
    {"yyyy-mm-dd hh:mm", kAug31of2021 + 0.5, "2021-08-31 12:00"},
    {"mmss.0", 90.5 * kSecond, "0130.5"},
    {"hhh:mm:sss", (3600 + 2 * 60 + 3) * kSecond, "01:02:03"},
    {"[$-F400]h:mm:ss\\ AM/PM", 0.75, "6:00:00 PM"},
};
// clang-format on

// AM/PM, am/pm, A/P and a/p show the hour on a 12-hour clock. The marker of
// AM/PM shows in capitals whatever its spelling; A/P shows each letter as
// written, so a/P gives a or P (the application's behaviour as reported in
// public issue threads on number formats).
// clang-format off
constexpr FormatCase kTwelveHourClock[] = {
    {"h:mm AM/PM", 0, "12:00 AM"},
    {"h:mm AM/PM", 0.5, "12:00 PM"},
    {"h:mm AM/PM", 0.75, "6:00 PM"},
    {"h:mm:ss AM/PM", 0.25 + kSecond, "6:00:01 AM"},
    {"hh:mm am/pm", 0.1, "02:24 AM"},
    {"hh:mm Am/pM", 0.6, "02:24 PM"},
    {"h a/P", 0.25, "6 a"},
    {"h a/P", 0.75, "6 P"},
    {"h:mm a/p\"m\"", 0.75, "6:00 pm"},
    {"YYYY-MM-DD HH:MM:SS a/p", 44918 + (17 * 3600 + 30 * 60 + 59) * kSecond,
     "2022-12-23 05:30:59 p"},
    {"h A/P", 0.75, "6 P"},
    {"h a/p", 0.25, "6 a"},
    {"m/d/yyyy h:mm AM/PM", kAug31of2021 + 0.9, "8/31/2021 9:36 PM"},
};
// clang-format on

// clang-format off
constexpr FormatCase kElapsed[] = {
    {"[h]:mm:ss", 1.5, "36:00:00"},
    {"[h]:mm", 2.75, "66:00"},
    {"[hh]:mm", 0.25, "06:00"},
    {"[mm]:ss", 0.05, "72:00"},
    {"[m]", 1, "1440"},
    {"[s]", 0.5, "43200"},
    {"[ss]", kSecond, "01"},
    {"[h]:mm:ss.00", 1 + 1.25 * kSecond, "24:00:01.25"},
};
// clang-format on

// After an elapsed [h], [m] or [s] a plain h, m or s of the same unit counts
// the elapsed time too; m right after a second is a minute (cached results
// of the application in the elapsed-time test workbook of a public
// spreadsheet library), but not in a section that has its minutes already,
// and [hhh] shows three digits at least (published test tables conformed to
// the application).
// clang-format off
constexpr FormatCase kElapsedNeighbours[] = {
    {"\"It was \"[h]\" [yes, \"h\"] hours and \"mm:ss", 3.14159, "It was 75 [yes, 75] hours and 23:53"},
    {"[s]\" [yes, \"ss\"] seconds\"", 3.14159, "271433 [yes, 271433] seconds"},
    {"s:m\" @ hour \"[hh]", 3.14159, "53:23 @ hour 75"},
    {"[h]:m:s.000", 3.14159, "75:23:53.376"},
    {"[h]:mm:ss", 3.14159, "75:23:53"},
    {"[ss].000", 3.14159, "271433.376"},
    {"[hh]:mm:ss.0", 0.0854629629, "02:03:04.0"},
    {"[hh]:mm", 0, "00:00"},
    {"hh:mm:ss AM/P", 0.5, "12:00:00 A1/P"},
    {"[hhh]", 1, "024"},
    {"[hhh]", 0, "000"},
    {"h:mm", 0, "0:00"},
    {"hh:mm", 0, "00:00"},
};
// clang-format on

// Calendar letters in English (United States): b and bb the last two digits
// of the Buddhist year (the year plus 543), bbbb all four; e and ee the
// whole year; g, gg and ggg the era, AD; B1 the Gregorian calendar, B2 the
// Hijri one (published test tables conformed to the application; the
// application's published notes on its file format, where e and ee become
// yyyy outside Japanese and Taiwanese locales; the era name as documented
// by a commercial reimplementation of the application's formats). Beside
// digit placeholders the letters are text.
// clang-format off
constexpr FormatCase kCalendars[] = {
    {"b", 1, "43"},
    {"b", 1000, "45"},
    {"bb", 10000, "70"},
    {"bbbb", 1, "2443"},
    {"bbbb/mm/dd", kAug31of2021, "2564/08/31"},
    {"e", 0.7, "1900"},
    {"ee", kAug31of2021, "2021"},
    {"g", kAug31of2021, "AD"},
    {"ggg e", kAug31of2021, "AD 2021"},
    {"B1yyyy-mm-dd", 10000, "1927-05-18"},
    {"B2yyyy-mm-dd", 59, "1317-10-28"},
    {"B2yyyy-mm-dd", 61, "1317-10-29"},
    {"B2yyyy-mm-dd", 1000, "1320-06-23"},
    {"B2yyyy-mm-dd", 10000, "1345-11-17"},
    {"0 kg", 5, "5 kg"},
    {"General kg", 5, "5 kg"},
};
// clang-format on

// Negative values and days after 12/31/9999 cannot be shown as dates or
// times in the 1900 system: the cell shows "########" (the application's
// knowledge-base article 182247, "Negative Date/Time Value Displayed as Pound
// Signs"), whichever section the value goes through. The 1904 system shows
// negative dates, times and elapsed times with a minus sign instead ("one
// advantage of the 1904 date system is that it allows you to display
// negative times", in public guides to the two date systems).
// clang-format off
constexpr FormatCase kUnshowable1900[] = {
    {"m/d/yyyy", -1, "########"},
    {"h:mm", -0.5, "########"},
    {"[h]:mm", -0.5, "########"},
    {"m/d/yyyy", 2958466, "########"},
    {"yyyy", 3000000, "########"},
    {"h:mm", 2958465.9999999999, "########"},
    {"[h]:mm;-[h]:mm", -0.5, "########"},
    {"h:mm;(h:mm)", -0.25, "########"},
    {"[<0]h:mm;0", -0.25, "########"},
};
// clang-format on

// clang-format off
constexpr FormatCase kDates1904[] = {
    {"m/d/yyyy", 0, "1/1/1904"},
    {"m/d/yyyy", 1, "1/2/1904"},
    {"dddd", 0, "Friday"},
    {"m/d/yyyy", kAug31of2021 - 1462, "8/31/2021"},
    {"dddd", kAug31of2021 - 1462, "Tuesday"},
    {"m/d/yyyy", 2957003, "12/31/9999"},
    {"m/d/yyyy", 2957004, "########"},
    {"h:mm", -0.5, "-12:00"},
    {"m/d/yyyy", -1, "-1/2/1904"},
    {"m/d/yyyy h:mm", -1.25, "-1/2/1904 6:00"},
    {"[h]:mm", -1.5, "-36:00"},
    {"[mm]:ss", -0.01, "-14:24"},
    {"[ss]", -0.5, "-43200"},
    {"h:mm:ss AM/PM", -0.75, "-6:00:00 PM"},
    {"[h]:mm;-[h]:mm", -0.5, "-12:00"},
    {"h:mm;(h:mm)", -0.25, "(6:00)"},
};
// clang-format on

TEST(DateTimeSection, DatesAndNames)
{
    expectShown(kDates);
}
TEST(DateTimeSection, Year1900LeapYearQuirk)
{
    expectShown(kLeapYearQuirk);
}
TEST(DateTimeSection, TimesRoundToThePrecisionShown)
{
    expectShown(kTimes);
}
TEST(DateTimeSection, TwelveHourClock)
{
    expectShown(kTwelveHourClock);
}
TEST(DateTimeSection, ElapsedTime)
{
    expectShown(kElapsed);
}
TEST(DateTimeSection, PlainUnitsAfterElapsedOnes)
{
    expectShown(kElapsedNeighbours);
}
TEST(DateTimeSection, CalendarsAndEras)
{
    expectShown(kCalendars);
}
TEST(DateTimeSection, ValuesNoDateCanShowFillWithHashes)
{
    expectShown(kUnshowable1900);
}
TEST(DateTimeSection, Date1904System)
{
    expectShown(kDates1904, DateSystem::Date1904);
}

} // namespace
} // namespace phonalyx::spreadsheet::test
