// Date and time functions, and the calendar arithmetic of the two date systems.

#include "Dates.h"
#include "Functions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace phonalyx::spreadsheet::formula {

std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    // Months outside 1..12 carry into years.
    y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
    m = ((m - 1) % 12 + 12) % 12 + 1;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (d - 1);
}

CalendarDate civilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

namespace {
constexpr std::int64_t kDays1899_12_31 = -25568; // days from 1970-01-01
constexpr std::int64_t kDays1904_01_01 = -24107;
} // namespace

std::int64_t serialFromDate(std::int64_t year, std::int64_t month, std::int64_t day, bool date1904)
{
    const std::int64_t days = daysFromCivil(year, month, day);
    if (date1904)
        return days - kDays1904_01_01;
    const std::int64_t serial = days - kDays1899_12_31;
    return serial >= 60 ? serial + 1 : serial; // after the fictitious 1900-02-29
}

CalendarDate dateFromSerial(std::int64_t serial, bool date1904)
{
    if (date1904)
        return civilFromDays(serial + kDays1904_01_01);
    if (serial == 60)
        return {1900, 2, 29};
    if (serial == 0)
        return {1900, 1, 0};
    return civilFromDays((serial > 60 ? serial - 1 : serial) + kDays1899_12_31);
}

namespace {
bool leap(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

int daysInMonth(std::int64_t y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

std::int64_t days360(std::int64_t from, std::int64_t to, bool european, bool date1904)
{
    const CalendarDate s = dateFromSerial(from, date1904), e = dateFromSerial(to, date1904);
    int sd = s.day, ed = e.day;
    if (european) {
        sd = std::min(sd, 30);
        ed = std::min(ed, 30);
    } else {
        const bool sLastFeb = s.month == 2 && s.day == daysInMonth(s.year, 2);
        const bool eLastFeb = e.month == 2 && e.day == daysInMonth(e.year, 2);
        if (sLastFeb && eLastFeb)
            ed = 30;
        if (sLastFeb || sd == 31)
            sd = 30;
        if (ed == 31 && sd >= 30)
            ed = 30;
    }
    return (e.year - s.year) * 360 + (e.month - s.month) * 30 + (ed - sd);
}

namespace {

using V = Value;

bool is1904(Arguments& a)
{
    return a.evaluator().context().date1904();
}

std::int64_t serialArg(Arguments& a, std::size_t i)
{
    const double n = a.number(i);
    if (n < 0 || n >= 2958466)
        throw ErrorResult{ErrorCode::Num};
    return static_cast<std::int64_t>(std::floor(n));
}

CalendarDate dateArg(Arguments& a, std::size_t i)
{
    return dateFromSerial(serialArg(a, i), is1904(a));
}

V serialResult(std::int64_t serial)
{
    if (serial < 0 || serial > 2958465)
        throw ErrorResult{ErrorCode::Num};
    return V::number(static_cast<double>(serial));
}

V DATE(Arguments& a)
{
    double y = std::trunc(a.number(0));
    const double m = std::trunc(a.number(1)), d = std::trunc(a.number(2));
    if (y < 1900 && !is1904(a))
        y += 1900;
    else if (y < 1904 && is1904(a) && y < 1900)
        y += 1900;
    if (y < 0 || y > 9999)
        throw ErrorResult{ErrorCode::Num};
    return serialResult(serialFromDate(static_cast<std::int64_t>(y), static_cast<std::int64_t>(m),
                                       static_cast<std::int64_t>(d), is1904(a)));
}
V TIME(Arguments& a)
{
    const double h = std::trunc(a.number(0)), m = std::trunc(a.number(1)),
                 s = std::trunc(a.number(2));
    const double total = h * 3600 + m * 60 + s;
    if (total < 0)
        throw ErrorResult{ErrorCode::Num};
    return V::number(std::fmod(total, 86400) / 86400);
}
V YEAR(Arguments& a)
{
    return V::number(static_cast<double>(dateArg(a, 0).year));
}
V MONTH(Arguments& a)
{
    return V::number(dateArg(a, 0).month);
}
V DAY(Arguments& a)
{
    return V::number(dateArg(a, 0).day);
}
double secondsOfDay(Arguments& a)
{
    const double n = a.number(0);
    if (n < 0)
        throw ErrorResult{ErrorCode::Num};
    const double fraction = n - std::floor(n);
    return std::round(fraction * 86400);
}
V HOUR(Arguments& a)
{
    return V::number(std::fmod(std::floor(secondsOfDay(a) / 3600), 24));
}
V MINUTE(Arguments& a)
{
    return V::number(std::fmod(std::floor(secondsOfDay(a) / 60), 60));
}
V SECOND(Arguments& a)
{
    return V::number(std::fmod(secondsOfDay(a), 60));
}
V NOW(Arguments& a)
{
    return V::number(a.evaluator().context().now());
}
V TODAY(Arguments& a)
{
    return V::number(std::floor(a.evaluator().context().now()));
}
int weekdayOf(std::int64_t serial, bool date1904)
{
    // 0 Sunday .. 6 Saturday; serial 1 of the 1900 system is a "Sunday" as the application counts.
    const std::int64_t s = date1904 ? serial + 1462 : serial;
    return static_cast<int>(((s - 1) % 7 + 7) % 7);
}
V WEEKDAY(Arguments& a)
{
    const std::int64_t serial = serialArg(a, 0);
    const int type = wholeNumber(a.number(1, 1));
    const int w = weekdayOf(serial, is1904(a)); // 0 Sunday
    switch (type) {
    case 1:
    case 17:
        return V::number(w + 1);
    case 2:
    case 11:
        return V::number((w + 6) % 7 + 1);
    case 3:
        return V::number((w + 6) % 7);
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return V::number((w - (type - 10) + 7) % 7 + 1);
    default:
        throw ErrorResult{ErrorCode::Num};
    }
}
V WEEKNUM(Arguments& a)
{
    const std::int64_t serial = serialArg(a, 0);
    const int type = wholeNumber(a.number(1, 1));
    const CalendarDate date = dateFromSerial(serial, is1904(a));
    const std::int64_t jan1 = serialFromDate(date.year, 1, 1, is1904(a));
    int start = 0; // first day of the week, 0 Sunday
    switch (type) {
    case 1:
    case 17:
        start = 0;
        break;
    case 2:
    case 11:
        start = 1;
        break;
    case 12:
        start = 2;
        break;
    case 13:
        start = 3;
        break;
    case 14:
        start = 4;
        break;
    case 15:
        start = 5;
        break;
    case 16:
        start = 6;
        break;
    case 21: {
        // ISO weeks.
        const std::int64_t s = serial;
        const int w = (weekdayOf(s, is1904(a)) + 6) % 7; // 0 Monday
        const std::int64_t thursday = s - w + 3;
        const CalendarDate td = dateFromSerial(thursday, is1904(a));
        const std::int64_t first = serialFromDate(td.year, 1, 1, is1904(a));
        return V::number(static_cast<double>((thursday - first) / 7 + 1));
    }
    default:
        throw ErrorResult{ErrorCode::Num};
    }
    const int offset = (weekdayOf(jan1, is1904(a)) - start + 7) % 7;
    return V::number(static_cast<double>((serial - jan1 + offset) / 7 + 1));
}
V ISOWEEKNUM(Arguments& a)
{
    const std::int64_t s = serialArg(a, 0);
    const int w = (weekdayOf(s, is1904(a)) + 6) % 7;
    const std::int64_t thursday = s - w + 3;
    const CalendarDate td = dateFromSerial(thursday, is1904(a));
    const std::int64_t first = serialFromDate(td.year, 1, 1, is1904(a));
    return V::number(static_cast<double>((thursday - first) / 7 + 1));
}
std::int64_t addMonths(std::int64_t serial, double months, bool endOfMonth, bool date1904)
{
    const CalendarDate d = dateFromSerial(serial, date1904);
    const std::int64_t total =
        d.year * 12 + (d.month - 1) + static_cast<std::int64_t>(std::trunc(months));
    const std::int64_t y = total >= 0 ? total / 12 : (total - 11) / 12;
    const int m = static_cast<int>(total - y * 12) + 1;
    if (y < 1900 || y > 9999)
        throw ErrorResult{ErrorCode::Num};
    const int day =
        endOfMonth ? daysInMonth(y, m) : std::min(std::max(d.day, 1), daysInMonth(y, m));
    return serialFromDate(y, m, day, date1904);
}
V EDATE(Arguments& a)
{
    return serialResult(addMonths(serialArg(a, 0), a.number(1), false, is1904(a)));
}
V EOMONTH(Arguments& a)
{
    return serialResult(addMonths(serialArg(a, 0), a.number(1), true, is1904(a)));
}
V DAYS(Arguments& a)
{
    return V::number(std::floor(a.number(0)) - std::floor(a.number(1)));
}
V DAYS360(Arguments& a)
{
    const std::int64_t from = serialArg(a, 0), to = serialArg(a, 1);
    const bool european = a.boolean(2, false);
    return V::number(static_cast<double>(days360(from, to, european, is1904(a))));
}
V DATEDIF(Arguments& a)
{
    const std::int64_t from = serialArg(a, 0), to = serialArg(a, 1);
    if (from > to)
        throw ErrorResult{ErrorCode::Num};
    const std::string unit = upperText(a.text(2));
    const CalendarDate s = dateFromSerial(from, is1904(a)), e = dateFromSerial(to, is1904(a));
    std::int64_t months = (e.year - s.year) * 12 + (e.month - s.month);
    if (e.day < s.day)
        --months;
    if (unit == "D")
        return V::number(static_cast<double>(to - from));
    if (unit == "M")
        return V::number(static_cast<double>(months));
    if (unit == "Y")
        return V::number(static_cast<double>(months / 12));
    if (unit == "YM")
        return V::number(static_cast<double>(months % 12));
    if (unit == "MD") {
        int days = e.day - s.day;
        if (days < 0) {
            const int pm = e.month == 1 ? 12 : e.month - 1;
            const std::int64_t py = e.month == 1 ? e.year - 1 : e.year;
            days += daysInMonth(py, pm);
        }
        return V::number(days);
    }
    if (unit == "YD") {
        std::int64_t y = e.year;
        std::int64_t start = serialFromDate(y, s.month, s.day, is1904(a));
        if (start > to)
            start = serialFromDate(y - 1, s.month, s.day, is1904(a));
        return V::number(static_cast<double>(to - start));
    }
    throw ErrorResult{ErrorCode::Num};
}
// Holidays: serial numbers, or texts that read as dates, in a reference or an array.
std::vector<std::int64_t> holidays(Arguments& a, std::size_t i)
{
    std::vector<std::int64_t> out;
    if (a.missing(i))
        return out;
    const Value list = a.value(i);
    if (list.isError())
        throw ErrorResult{list.asError()};
    a.evaluator().forEach(list, [&](const Value& v, bool) {
        if (v.isBlank())
            return true;
        const double n = toNumber(v, is1904(a));
        if (n < 0)
            throw ErrorResult{ErrorCode::Num};
        out.push_back(static_cast<std::int64_t>(std::floor(n)));
        return true;
    });
    std::sort(out.begin(), out.end()); // searched once per day
    return out;
}
// Which weekdays are days off, indexed 0 Monday .. 6 Sunday: a weekend code
// (1 Saturday and Sunday ... 7 Friday and Saturday, 11 Sunday only ... 17
// Saturday only) or seven 0/1 characters from Monday ("0000011").
using Weekend = std::array<bool, 7>;
// The weekend of the functions that take none.
constexpr Weekend kSaturdaySunday{false, false, false, false, false, true, true};

Weekend weekendArg(Arguments& a, std::size_t i)
{
    Weekend off{};
    if (a.missing(i)) {
        off[5] = off[6] = true;
        return off;
    }
    const Value v = a.scalar(i);
    if (v.isError())
        throw ErrorResult{v.asError()};
    if (v.isText()) {
        const std::string& mask = v.asText();
        if (mask.size() != 7)
            throw ErrorResult{ErrorCode::Value};
        for (std::size_t d = 0; d < 7; ++d) {
            if (mask[d] != '0' && mask[d] != '1')
                throw ErrorResult{ErrorCode::Value};
            off[d] = mask[d] == '1';
        }
        if (mask == "1111111")
            throw ErrorResult{ErrorCode::Value};
        return off;
    }
    const double code = toNumber(v);
    if (code >= 1 && code <= 7 && code == std::trunc(code)) {
        // 1: Saturday+Sunday, 2: Sunday+Monday, ... 7: Friday+Saturday.
        const int first = (static_cast<int>(code) + 4) % 7;
        off[static_cast<std::size_t>(first)] = off[static_cast<std::size_t>((first + 1) % 7)] =
            true;
        return off;
    }
    if (code >= 11 && code <= 17 && code == std::trunc(code)) {
        off[static_cast<std::size_t>((static_cast<int>(code) - 5) % 7)] = true;
        return off;
    }
    throw ErrorResult{ErrorCode::Num};
}

bool workday(std::int64_t serial, bool date1904, const Weekend& weekend,
             const std::vector<std::int64_t>& off)
{
    const int monday0 = (weekdayOf(serial, date1904) + 6) % 7;
    if (weekend[static_cast<std::size_t>(monday0)])
        return false;
    return !std::binary_search(off.begin(), off.end(), serial);
}
V networkDays(Arguments& a, const Weekend& weekend, std::size_t holidayArg)
{
    std::int64_t from = serialArg(a, 0), to = serialArg(a, 1);
    const auto off = holidays(a, holidayArg);
    const int sign = from <= to ? 1 : -1;
    if (sign < 0)
        std::swap(from, to);
    double n = 0;
    for (std::int64_t s = from; s <= to; ++s)
        n += workday(s, is1904(a), weekend, off) ? 1 : 0;
    return V::number(sign * n);
}
V NETWORKDAYS(Arguments& a)
{
    return networkDays(a, kSaturdaySunday, 2);
}
V NETWORKDAYS_INTL(Arguments& a)
{
    return networkDays(a, weekendArg(a, 2), 3);
}
V addWorkdays(Arguments& a, const Weekend& weekend, std::size_t holidayArg)
{
    std::int64_t s = serialArg(a, 0);
    std::int64_t days = static_cast<std::int64_t>(std::trunc(a.number(1)));
    const auto off = holidays(a, holidayArg);
    const int step = days >= 0 ? 1 : -1;
    while (days != 0) {
        s += step;
        if (s < 0 || s > 2958465)
            throw ErrorResult{ErrorCode::Num};
        if (workday(s, is1904(a), weekend, off))
            days -= step;
    }
    return V::number(static_cast<double>(s));
}
V WORKDAY(Arguments& a)
{
    return addWorkdays(a, kSaturdaySunday, 2);
}
V WORKDAY_INTL(Arguments& a)
{
    return addWorkdays(a, weekendArg(a, 2), 3);
}
V DATEVALUE(Arguments& a)
{
    const auto n = textToNumber(a.text(0), is1904(a));
    if (!n || *n < 1)
        throw ErrorResult{ErrorCode::Value};
    return V::number(std::floor(*n));
}
V TIMEVALUE(Arguments& a)
{
    const auto n = textToNumber(a.text(0), is1904(a));
    if (!n)
        throw ErrorResult{ErrorCode::Value};
    return V::number(*n - std::floor(*n));
}
} // namespace

double yearFraction(std::int64_t from, std::int64_t to, int basis, bool date1904)
{
    if (from > to)
        std::swap(from, to);
    const CalendarDate s = dateFromSerial(from, date1904), e = dateFromSerial(to, date1904);
    switch (basis) {
    case 0: {
        int sd = s.day, ed = e.day;
        const bool sLastFeb = s.month == 2 && s.day == daysInMonth(s.year, 2);
        const bool eLastFeb = e.month == 2 && e.day == daysInMonth(e.year, 2);
        if (sLastFeb && eLastFeb)
            ed = 30;
        if (sLastFeb || sd == 31)
            sd = 30;
        if (ed == 31 && sd >= 30)
            ed = 30;
        return (
            static_cast<double>((e.year - s.year) * 360 + (e.month - s.month) * 30 + (ed - sd)) /
            360);
    }
    case 1: {
        double yearDays = 0;
        if (e.year == s.year || (e.year == s.year + 1 &&
                                 (e.month < s.month || (e.month == s.month && e.day <= s.day)))) {
            yearDays = (e.year == s.year
                            ? leap(s.year)
                            : (leap(s.year) && (s.month <= 2)) ||
                                  (leap(e.year) && (e.month > 2 || (e.month == 2 && e.day == 29))))
                           ? 366
                           : 365;
        } else {
            double total = 0;
            for (std::int64_t y = s.year; y <= e.year; ++y)
                total += leap(y) ? 366 : 365;
            yearDays = total / static_cast<double>(e.year - s.year + 1);
        }
        return (static_cast<double>(to - from) / yearDays);
    }
    case 2:
        return (static_cast<double>(to - from) / 360);
    case 3:
        return (static_cast<double>(to - from) / 365);
    case 4: {
        const int sd = std::min(s.day, 30), ed = std::min(e.day, 30);
        return (
            static_cast<double>((e.year - s.year) * 360 + (e.month - s.month) * 30 + (ed - sd)) /
            360);
    }
    default:
        throw ErrorResult{ErrorCode::Num};
    }
}

namespace {

V YEARFRAC(Arguments& a)
{
    const std::int64_t from = serialArg(a, 0), to = serialArg(a, 1);
    const double basis = std::trunc(a.number(2, 0));
    if (basis < 0 || basis > 4)
        throw ErrorResult{ErrorCode::Num};
    return V::number(yearFraction(from, to, static_cast<int>(basis), is1904(a)));
}

constexpr FunctionInfo kFunctions[] = {
    {"DATE", 3, 3, DATE},
    {"TIME", 3, 3, TIME},
    {"YEAR", 1, 1, YEAR},
    {"MONTH", 1, 1, MONTH},
    {"DAY", 1, 1, DAY},
    {"HOUR", 1, 1, HOUR},
    {"MINUTE", 1, 1, MINUTE},
    {"SECOND", 1, 1, SECOND},
    {"NOW", 0, 0, NOW, true},
    {"TODAY", 0, 0, TODAY, true},
    {"WEEKDAY", 1, 2, WEEKDAY},
    {"WEEKNUM", 1, 2, WEEKNUM},
    {"ISOWEEKNUM", 1, 1, ISOWEEKNUM},
    {"EDATE", 2, 2, EDATE},
    {"EOMONTH", 2, 2, EOMONTH},
    {"DAYS", 2, 2, DAYS},
    {"DAYS360", 2, 3, DAYS360},
    {"DATEDIF", 3, 3, DATEDIF},
    {"NETWORKDAYS", 2, 3, NETWORKDAYS},
    {"NETWORKDAYS.INTL", 2, 4, NETWORKDAYS_INTL},
    {"WORKDAY", 2, 3, WORKDAY},
    {"WORKDAY.INTL", 2, 4, WORKDAY_INTL},
    {"DATEVALUE", 1, 1, DATEVALUE},
    {"TIMEVALUE", 1, 1, TIMEVALUE},
    {"YEARFRAC", 2, 3, YEARFRAC},
};

} // namespace

void registerDateFunctions()
{
    registerFunctions(kFunctions, std::size(kFunctions));
}

} // namespace phonalyx::spreadsheet::formula
