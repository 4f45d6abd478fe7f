#include "UnusedSharedStrings.h"

#include "XmlScanner.h"

#include <charconv>
#include <cstring>

namespace phonalyx::spreadsheet::xlsx {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The local name of the tag that starts at `at` (just past its '<').
std::string_view tagLocalName(std::string_view xml, std::size_t at)
{
    std::size_t end = at;
    while (end < xml.size() && !isSpace(xml[end]) && xml[end] != '>' && xml[end] != '/')
        ++end;
    const std::string_view name = xml.substr(at, end - at);
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether the attributes of a <c> start tag say t="s".
bool isSharedStringCell(std::string_view attributes)
{
    for (std::size_t at = attributes.find('t'); at != std::string_view::npos;
         at = attributes.find('t', at + 1)) {
        if (at > 0 && !isSpace(attributes[at - 1]) && attributes[at - 1] != ':')
            continue;
        std::size_t i = at + 1;
        while (i < attributes.size() && isSpace(attributes[i]))
            ++i;
        if (i >= attributes.size() || attributes[i] != '=')
            continue;
        ++i;
        while (i < attributes.size() && isSpace(attributes[i]))
            ++i;
        if (i + 2 >= attributes.size() || (attributes[i] != '"' && attributes[i] != '\''))
            return false;
        return attributes[i + 1] == 's' && attributes[i + 2] == attributes[i];
    }
    return false;
}

} // namespace

void markSharedStringsIn(std::string_view xml, std::vector<bool>& used)
{
    const char* const data = xml.data();
    std::size_t at = 0;
    while (at < xml.size()) {
        const void* found = std::memchr(data + at, '<', xml.size() - at);
        if (!found)
            return;
        const std::size_t open = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        at = open + 1;
        if (tagLocalName(xml, at) != "c")
            continue;
        const std::size_t close = xml.find('>', at);
        if (close == std::string_view::npos)
            return;
        at = close + 1;
        if (xml[close - 1] == '/' || !isSharedStringCell(xml.substr(open, close - open)))
            continue;
        // The value is the text of the <v> child, the cell's only content.
        const std::size_t v = xml.find('<', at);
        if (v == std::string_view::npos || tagLocalName(xml, v + 1) != "v")
            continue;
        const std::size_t valueBegin = xml.find('>', v);
        if (valueBegin == std::string_view::npos)
            return;
        std::size_t first = valueBegin + 1;
        while (first < xml.size() && isSpace(xml[first]))
            ++first;
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(data + first, data + xml.size(), index);
        if (error == std::errc() && index < used.size())
            used[index] = true;
        at = static_cast<std::size_t>(end - data);
    }
}

std::string withUnusedStringsEmptied(std::string_view xml, const std::vector<bool>& used)
{
    std::string out;
    out.reserve(xml.size());
    std::size_t copied = 0;
    std::size_t index = 0;
    XmlScanner scanner(xml);
    for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next()) {
        if (token != XmlScanner::Token::StartTag || scanner.localName() != "si")
            continue;
        const bool keep = index < used.size() && used[index];
        ++index;
        if (scanner.selfClosing())
            continue;
        const std::size_t begin = scanner.begin();
        const std::string prefix =
            scanner.prefix().empty() ? std::string() : std::string(scanner.prefix()) + ":";
        scanner.skipElement();
        if (keep)
            continue;
        out.append(xml.substr(copied, begin - copied));
        out += "<" + prefix + "si><" + prefix + "t/></" + prefix + "si>";
        copied = scanner.end();
    }
    out.append(xml.substr(copied));
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx
