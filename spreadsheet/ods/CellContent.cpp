#include "CellContent.h"

#include "spreadsheet/xlsx/XmlScanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace phonalyx::spreadsheet::ods {

using xlsx::XmlScanner;

namespace {

// Days from 0000-03-01 in the proleptic Gregorian calendar.
std::int64_t civilDays(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const int shiftedMonth = month > 2 ? month - 3 : month + 9;
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

bool readInt(std::string_view& text, std::size_t digits, int& out)
{
    if (text.size() < digits)
        return false;
    const auto result = std::from_chars(text.data(), text.data() + digits, out);
    if (result.ec != std::errc() || result.ptr != text.data() + digits)
        return false;
    text.remove_prefix(digits);
    return true;
}

bool skip(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

std::optional<double> parseDouble(std::string_view text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string_view> standardAttribute(std::string_view rawAttributes,
                                                  std::string_view name)
{
    std::optional<std::string_view> found;
    xlsx::forEachAttribute(rawAttributes, [&](std::string_view qualified, std::string_view value) {
        if (found || xlsx::localPart(qualified) != name || qualified.starts_with("calcext:") ||
            qualified.starts_with("loext:"))
            return;
        found = value;
    });
    return found;
}

std::optional<double> daysSince1899(std::string_view text)
{
    bool negative = skip(text, '-');
    int year = 0, month = 0, day = 0;
    // Years have four or more digits.
    std::size_t yearDigits = 0;
    while (yearDigits < text.size() && text[yearDigits] >= '0' && text[yearDigits] <= '9')
        ++yearDigits;
    if (yearDigits < 4 || yearDigits > 6 || !readInt(text, yearDigits, year) || !skip(text, '-') ||
        !readInt(text, 2, month) || !skip(text, '-') || !readInt(text, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    double days = static_cast<double>(civilDays(negative ? -year : year, month, day) -
                                      civilDays(1899, 12, 30));
    if (text.empty())
        return days;
    int hours = 0, minutes = 0;
    if (!skip(text, 'T') || !readInt(text, 2, hours) || !skip(text, ':') ||
        !readInt(text, 2, minutes) || !skip(text, ':'))
        return std::nullopt;
    // Seconds, with any fraction, then an optional zone the value ignores.
    std::size_t secondsEnd = 0;
    while (secondsEnd < text.size() &&
           ((text[secondsEnd] >= '0' && text[secondsEnd] <= '9') || text[secondsEnd] == '.'))
        ++secondsEnd;
    const auto seconds = parseDouble(text.substr(0, secondsEnd));
    if (!seconds || hours > 24 || minutes > 59)
        return std::nullopt;
    return days + (hours * 3600.0 + minutes * 60.0 + *seconds) / 86400.0;
}

std::optional<double> durationDays(std::string_view text)
{
    const bool negative = skip(text, '-');
    if (!skip(text, 'P'))
        return std::nullopt;
    double seconds = 0;
    bool inTime = false;
    bool any = false;
    while (!text.empty()) {
        if (skip(text, 'T')) {
            inTime = true;
            continue;
        }
        std::size_t end = 0;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
            ++end;
        const auto number = parseDouble(text.substr(0, end));
        if (!number || end >= text.size())
            return std::nullopt;
        const char unit = text[end];
        text.remove_prefix(end + 1);
        any = true;
        if (!inTime && unit == 'D')
            seconds += *number * 86400;
        else if (!inTime && unit == 'Y')
            seconds += *number * 365 * 86400; // calendar units never occur in cells
        else if (inTime && unit == 'H')
            seconds += *number * 3600;
        else if (inTime && unit == 'M')
            seconds += *number * 60;
        else if (inTime && unit == 'S')
            seconds += *number;
        else
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    return (negative ? -seconds : seconds) / 86400.0;
}

std::size_t plainCellEnd(std::string_view xml, std::size_t tagEnd, std::string_view cellName)
{
    constexpr std::string_view open = "<text:p>", close = "</text:p></";
    const std::string_view rest = xml.substr(std::min(tagEnd, xml.size()));
    if (!rest.starts_with(open))
        return std::string_view::npos;
    const auto lt = rest.find('<', open.size());
    if (lt == std::string_view::npos || !rest.substr(lt).starts_with(close))
        return std::string_view::npos;
    const std::string_view end = rest.substr(lt + close.size());
    if (!end.starts_with(cellName) || end.size() <= cellName.size() || end[cellName.size()] != '>')
        return std::string_view::npos;
    return tagEnd + lt + close.size() + cellName.size() + 1;
}

std::string storedText(std::string_view element)
{
    XmlScanner scan(element);
    if (scan.next() != XmlScanner::Token::StartTag || scan.selfClosing())
        return {};
    return storedText(element, scan.end());
}

std::string storedText(std::string_view element, std::size_t tagEnd)
{
    if (tagEnd >= element.size() || element[tagEnd - 2] == '/')
        return {};
    // Most cells hold one plain paragraph: <text:p>plain text</text:p>.
    const std::string_view rest = element.substr(tagEnd);
    constexpr std::string_view open = "<text:p>", close = "</text:p></";
    if (rest.starts_with(open)) {
        const auto lt = rest.find('<', open.size());
        if (lt != std::string_view::npos && rest.substr(lt).starts_with(close) &&
            rest.find('<', lt + close.size()) == std::string_view::npos)
            return xlsx::unescaped(rest.substr(open.size(), lt - open.size()));
    }
    XmlScanner scan(element, tagEnd);
    std::string out;
    int depth = 1;
    int paragraphDepth = 0; // depth of the open paragraph, 0 outside one
    bool first = true;
    while (depth > 0) {
        switch (scan.next()) {
        case XmlScanner::Token::StartTag: {
            const std::string_view name = scan.localName();
            const std::string_view prefix = scan.prefix();
            if (name == "annotation" || name == "note" || prefix == "draw" || prefix == "dr3d") {
                scan.skipElement();
            } else if (paragraphDepth == 0) {
                if (name == "p" || name == "h") {
                    if (!first)
                        out += '\n';
                    first = false;
                    if (!scan.selfClosing())
                        paragraphDepth = depth + 1;
                }
                if (!scan.selfClosing())
                    ++depth;
            } else if (name == "s") {
                const auto count = scan.attribute("c");
                int spaces = 1;
                if (count)
                    std::from_chars(count->data(), count->data() + count->size(), spaces);
                out.append(static_cast<std::size_t>(std::clamp(spaces, 0, 65535)), ' ');
                scan.skipElement();
            } else if (name == "tab") {
                out += '\t';
                scan.skipElement();
            } else if (name == "line-break") {
                out += '\n';
                scan.skipElement();
            } else if (!scan.selfClosing()) {
                ++depth; // spans, links, fields: their text shows
            }
            break;
        }
        case XmlScanner::Token::EndTag:
            if (depth == paragraphDepth)
                paragraphDepth = 0;
            --depth;
            break;
        case XmlScanner::Token::Text:
            if (paragraphDepth != 0) {
                if (scan.isCData())
                    out += scan.text();
                else
                    xlsx::appendUnescaped(out, scan.text());
            }
            break;
        case XmlScanner::Token::End:
            throw xlsx::XmlError("a cell element without its end");
        }
    }
    return out;
}

bool takeValueAttribute(ValueAttributes& v, std::string_view qualified, std::string_view value)
{
    const std::string_view local = xlsx::localPart(qualified);
    if (qualified.starts_with("calcext:") || qualified.starts_with("loext:")) {
        v.error = v.error || (local == "value-type" && value == "error");
        return local == "value-type";
    }
    if (local == "value-type")
        v.type = value;
    else if (local == "value")
        v.value = value;
    else if (local == "date-value")
        v.dateValue = value;
    else if (local == "time-value")
        v.timeValue = value;
    else if (local == "boolean-value")
        v.booleanValue = value;
    else if (local == "string-value")
        v.stringValue = value;
    else
        return false;
    return true;
}

StoredValue storedValue(const ValueAttributes& attributes, double nullDate, std::string& valueTexts)
{
    using Kind = StoredValue::Kind;
    StoredValue stored;
    const std::string_view type = attributes.type;
    std::optional<double> number;
    if (attributes.error) {
        stored.kind = Kind::Error;
        return stored;
    }
    if (type == "float" || type == "percentage" || type == "currency") {
        number = parseDouble(attributes.value);
    } else if (type == "date") {
        if (const auto days = daysSince1899(attributes.dateValue))
            number = *days - nullDate;
    } else if (type == "time") {
        number = durationDays(attributes.timeValue);
    } else if (type == "boolean") {
        stored.kind = Kind::Boolean;
        stored.number =
            attributes.booleanValue == "true" || attributes.booleanValue == "1" ? 1.0 : 0.0;
        return stored;
    } else if (type == "string" && attributes.stringValue) {
        stored.kind = Kind::Text;
        stored.textOffset = valueTexts.size();
        valueTexts += xlsx::unescaped(*attributes.stringValue);
        stored.textLength = static_cast<std::uint32_t>(valueTexts.size() - stored.textOffset);
        return stored;
    } else if (type == "string" || type.empty()) {
        stored.kind = Kind::Shown;
        return stored;
    }
    if (number) {
        stored.kind = Kind::Number;
        stored.number = *number;
    }
    return stored;
}

std::string shownValue(const formula::Value& value, const CellStyle& style, double nullDate)
{
    const DataFormat* format = style.format;
    std::string out;
    switch (value.type()) {
    case formula::Value::Type::Number:
        if (format && format->kind() != DataFormat::Kind::Text &&
            format->kind() != DataFormat::Kind::Boolean &&
            format->appendNumber(value.asNumber(), nullDate, out))
            return out;
        return NumberFormat().format(value.asNumber());
    case formula::Value::Type::Text:
        if (format && format->kind() == DataFormat::Kind::Text)
            return format->text(value.asText());
        return value.asText();
    case formula::Value::Type::Boolean:
        if (format && format->kind() == DataFormat::Kind::Number &&
            format->appendNumber(value.asBoolean() ? 1 : 0, nullDate, out))
            return out;
        return value.asBoolean() ? "TRUE" : "FALSE";
    case formula::Value::Type::Error:
        return std::string(formula::errorText(value.asError()));
    default:
        return {};
    }
}

std::string displayText(std::string_view element, const CellStyle& style, double nullDate)
{
    XmlScanner scan(element);
    if (scan.next() != XmlScanner::Token::StartTag)
        return {};
    ValueAttributes attributes;
    xlsx::forEachAttribute(scan.rawAttributes(),
                           [&](std::string_view name, std::string_view value) {
                               takeValueAttribute(attributes, name, value);
                           });
    return displayText(element, scan.end(), attributes, style, nullDate);
}

std::string displayText(std::string_view element, std::size_t tagEnd,
                        const ValueAttributes& attributes, const CellStyle& style, double nullDate)
{
    const std::string_view type = attributes.type;
    const DataFormat* format = style.format;

    std::optional<double> number;
    if (type == "float" || type == "percentage" || type == "currency") {
        number = parseDouble(attributes.value);
    } else if (type == "date") {
        if (const auto days = daysSince1899(attributes.dateValue))
            number = *days - nullDate;
    } else if (type == "time") {
        number = durationDays(attributes.timeValue);
    } else if (type == "boolean" && !attributes.booleanValue.empty()) {
        number = attributes.booleanValue == "true" || attributes.booleanValue == "1" ? 1.0 : 0.0;
    }

    if (number) {
        std::string out;
        if (type == "boolean" && (!format || format->kind() == DataFormat::Kind::Boolean))
            return *number != 0 ? "TRUE" : "FALSE";
        // A date or time under a style that shows no date shows as stored
        // (the application shows it in its default date format).
        const bool dateValue = type == "date" || type == "time";
        if (format && format->kind() != DataFormat::Kind::Text &&
            !(dateValue && format->kind() != DataFormat::Kind::DateTime) &&
            !(style.foreignWords && format->kind() == DataFormat::Kind::DateTime) &&
            format->appendNumber(*number, nullDate, out))
            return out;
        // Without a data style a plain number shows in General; dates, times,
        // percentages and currencies show as the application stored them.
        if (!format && !style.untranslated && type == "float")
            return NumberFormat().format(*number);
        std::string stored = storedText(element, tagEnd);
        if (stored.empty() && type == "float")
            return NumberFormat().format(*number);
        return stored;
    }

    // A string cell's value is its string-value attribute where it has one
    // (its paragraph then shows it formatted), else its paragraphs.
    const bool fromAttribute = attributes.stringValue && !attributes.stringValue->empty() &&
                               !attributes.error && (type == "string" || type.empty());
    std::string text =
        fromAttribute ? xlsx::unescaped(*attributes.stringValue) : storedText(element, tagEnd);
    if (text.empty() && (type == "string" || type.empty()) && attributes.stringValue)
        text = xlsx::unescaped(*attributes.stringValue);
    if (format && format->kind() == DataFormat::Kind::Text && type == "string" && !attributes.error)
        return format->text(text);
    return text;
}

} // namespace phonalyx::spreadsheet::ods
