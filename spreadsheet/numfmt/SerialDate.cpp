#include "SerialDate.h"

#include <algorithm>

namespace phonalyx::spreadsheet::detail {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (era arithmetic over 400-year cycles).
CivilDate civilFromUnixDays(long z) noexcept
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long dayOfEra = z - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

constexpr long kUnixDayOf1899_12_30 = -25569;
constexpr long kUnixDayOf1904_01_01 = -24107;

// Day numbers counted from 0001-01-01 (day 1) of the proleptic Gregorian calendar.
constexpr long kFixedDayOf1970_01_01 = 719163;
// The first day of the Hijri calendar on that count. The tabular calendar
// starts on day 227015; the application's dates fall one day later
// (18 May 1927, serial 10000, is 17 Dhu al-Qadah 1345 there).
constexpr long kHijriEpoch = 227014;

long fixedFromHijri(long year, long month, long day) noexcept
{
    return day + 29 * (month - 1) + (6 * month - 1) / 11 + (year - 1) * 354 + (3 + 11 * year) / 30 +
           kHijriEpoch - 1;
}

} // namespace

long lastSerialDay(DateSystem system) noexcept
{
    return system == DateSystem::Date1900 ? 2958465 : 2957003;
}

CivilDate civilFromSerial(long serialDay, DateSystem system) noexcept
{
    CivilDate date;
    if (system == DateSystem::Date1904) {
        date = civilFromUnixDays(kUnixDayOf1904_01_01 + serialDay);
        date.weekday = static_cast<int>((serialDay + 5) % 7); // 1904-01-01 was a Friday
        return date;
    }
    // Day 1 is taken for a Sunday, which makes every day from 1 March 1900 on right.
    date.weekday = static_cast<int>((serialDay + 6) % 7);
    if (serialDay >= 61) {
        const CivilDate real = civilFromUnixDays(kUnixDayOf1899_12_30 + serialDay);
        date.year = real.year;
        date.month = real.month;
        date.day = real.day;
    } else if (serialDay == 60) {
        date.month = 2;
        date.day = 29;
    } else if (serialDay > 31) {
        date.month = 2;
        date.day = static_cast<int>(serialDay - 31);
    } else {
        date.day = static_cast<int>(serialDay);
    }
    return date;
}

CivilDate hijriFromSerial(long serialDay, DateSystem system) noexcept
{
    // The real day: the 1900 system's 29 February 1900 is taken for 1 March.
    long unixDay = 0;
    if (system == DateSystem::Date1904)
        unixDay = kUnixDayOf1904_01_01 + serialDay;
    else
        unixDay = kUnixDayOf1899_12_30 + serialDay + (serialDay < 61 ? 1 : 0);
    const long fixed = unixDay + kFixedDayOf1970_01_01;
    CivilDate date;
    const long year = (30 * (fixed - kHijriEpoch) + 10646) / 10631;
    const long month = std::min(12L, (11 * (fixed - fixedFromHijri(year, 1, 1)) + 330) / 325);
    date.year = static_cast<int>(year);
    date.month = static_cast<int>(month);
    date.day = static_cast<int>(fixed - fixedFromHijri(year, month, 1) + 1);
    return date;
}

} // namespace phonalyx::spreadsheet::detail
