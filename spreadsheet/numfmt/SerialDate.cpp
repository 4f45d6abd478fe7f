#include "SerialDate.h"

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

} // namespace phonalyx::spreadsheet::detail
