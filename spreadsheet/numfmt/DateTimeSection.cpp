#include "DateTimeSection.h"

#include "LocaleNames.h"
#include "SerialDate.h"

#include <cmath>
#include <cstdint>

namespace phonalyx::spreadsheet::detail {
namespace {

constexpr std::int64_t kPowersOfTen[] = {1, 10, 100, 1000};

void appendNumber(std::int64_t n, int minimumDigits, std::string& out)
{
    char buffer[24];
    char* p = buffer + sizeof buffer;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
        --minimumDigits;
    } while (n != 0);
    while (minimumDigits-- > 0)
        *--p = '0';
    out.append(p, buffer + sizeof buffer);
}

// The first character (UTF-8) of a name, for mmmmm.
std::string_view firstCharacter(std::string_view name)
{
    std::size_t length = 1;
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        ++length;
    return name.substr(0, length);
}

struct TimeParts {
    CivilDate date;
    std::int64_t totalUnits = 0; // the whole value in units of the rounded precision
    std::int64_t unitsPerSecond = 1;
    std::int64_t dayUnits = 0; // units since midnight
};

} // namespace

bool appendDateTime(const Section& section, double value, DateSystem system, std::string& out)
{
    TimeParts t;
    t.unitsPerSecond = kPowersOfTen[section.subSecondDigits];
    const std::int64_t unitsPerDay = 86400 * t.unitsPerSecond;
    const double days = std::floor(value);
    if (days > static_cast<double>(lastSerialDay(system)))
        return false;
    auto serialDay = static_cast<std::int64_t>(days);
    t.dayUnits = std::llround((value - days) * static_cast<double>(unitsPerDay));
    // Only a section that shows the time rounds it; a date alone is never
    // pushed to the next day by a fraction of a second.
    if (!section.showsTime)
        t.dayUnits = 0;
    if (t.dayUnits >= unitsPerDay) {
        t.dayUnits -= unitsPerDay;
        ++serialDay;
    }
    if (serialDay > lastSerialDay(system))
        return false;
    t.totalUnits = serialDay * unitsPerDay + t.dayUnits;
    t.date = civilFromSerial(static_cast<long>(serialDay), system);
    const int gregorianYear = t.date.year;
    if (section.hijri) {
        const CivilDate hijri = hijriFromSerial(static_cast<long>(serialDay), system);
        t.date.year = hijri.year;
        t.date.month = hijri.month;
        t.date.day = hijri.day;
    }

    const std::int64_t second = t.dayUnits / t.unitsPerSecond;
    const std::int64_t hour = second / 3600;
    const std::int64_t totalSeconds = t.totalUnits / t.unitsPerSecond;
    const int language = section.language;

    for (const Token& token : section.tokens) {
        switch (token.kind) {
        case TokenKind::Year:
            if (token.count <= 2)
                appendNumber(t.date.year % 100, 2, out);
            else
                appendNumber(t.date.year, 4, out);
            break;
        case TokenKind::Month:
            if (token.count <= 2)
                appendNumber(t.date.month, token.count, out);
            else if (token.count == 3)
                out += monthName(language, t.date.month, true);
            else if (token.count == 5)
                out += firstCharacter(monthName(language, t.date.month, false));
            else
                out += monthName(language, t.date.month, false);
            break;
        case TokenKind::Day:
            if (token.count <= 2)
                appendNumber(t.date.day, token.count, out);
            else
                out += dayName(language, t.date.weekday, token.count == 3);
            break;
        case TokenKind::Hour: {
            std::int64_t h = hour;
            if (section.twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            appendNumber(h, token.count, out);
            break;
        }
        case TokenKind::Minute:
            appendNumber(second / 60 % 60, token.count, out);
            break;
        case TokenKind::Second:
            appendNumber(second % 60, token.count, out);
            break;
        case TokenKind::SubSecond: {
            const std::int64_t fraction = t.dayUnits % t.unitsPerSecond;
            // Shown to the token's own digits out of the section's precision.
            const std::int64_t scaled =
                fraction / kPowersOfTen[section.subSecondDigits - token.count];
            out += '.';
            appendNumber(scaled, token.count, out);
            break;
        }
        case TokenKind::AmPm:
            out += hour < 12 ? token.text : token.text2;
            break;
        case TokenKind::ElapsedHours:
            appendNumber(totalSeconds / 3600, token.count, out);
            break;
        case TokenKind::ElapsedMinutes:
            appendNumber(totalSeconds / 60, token.count, out);
            break;
        case TokenKind::ElapsedSeconds:
            appendNumber(totalSeconds, token.count, out);
            break;
        case TokenKind::BuddhistYear:
            if (token.count <= 2)
                appendNumber((gregorianYear + 543) % 100, 2, out);
            else
                appendNumber(gregorianYear + 543, 4, out);
            break;
        case TokenKind::EraYear:
            appendNumber(t.date.year, 4,
                         out); // e and ee are the whole year outside Japan and Taiwan
            break;
        case TokenKind::EraName:
            out += "AD";
            break;
        case TokenKind::Literal:
            out += token.text;
            break;
        default:
            break; // the parser turned everything else into literals
        }
    }
    return true;
}

} // namespace phonalyx::spreadsheet::detail
