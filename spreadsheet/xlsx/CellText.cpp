#include "CellText.h"

#include "XmlScanner.h"

#include <cstdio>

namespace phonalyx::spreadsheet::xlsx {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code point of an _xHHHH_ escape at `at`, or -1.
long escapeAt(std::string_view text, std::size_t at)
{
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    long cp = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int v = hexValue(text[i]);
        if (v < 0)
            return -1;
        cp = cp * 16 + v;
    }
    return cp;
}

// Decodes one UTF-8 sequence at `i`; returns its code point (0xFFFD for an
// invalid one) and advances `i`.
unsigned long nextCodePoint(std::string_view s, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xfffd;
    }
    unsigned long cp = len == 1 ? b : b & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (c & 0x3f);
    }
    static constexpr unsigned long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    i += static_cast<std::size_t>(len);
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return 0xfffd;
    return cp;
}

bool allowedInXml(unsigned long cp)
{
    if (cp < 0x20)
        return cp == 0x9 || cp == 0xa;
    return cp != 0xfffe && cp != 0xffff;
}

void appendEncoded(std::string& out, std::string_view text, bool attribute)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '_' && escapeAt(text, i) >= 0) {
            out += "_x005F_";
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            ++i;
            switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += attribute ? "&quot;" : "\"";
                continue;
            default:
                break;
            }
            const unsigned long cp = static_cast<unsigned char>(c);
            if (!allowedInXml(cp) || cp == 0xd || (attribute && (cp == 0x9 || cp == 0xa))) {
                char escape[16];
                std::snprintf(escape, sizeof escape, "_x%04lX_", cp);
                out += escape;
            } else {
                out.push_back(c);
            }
            continue;
        }
        const std::size_t start = i;
        const unsigned long cp = nextCodePoint(text, i);
        if (cp == 0xfffd && text.substr(start, 3) != "\xEF\xBF\xBD")
            appendUtf8(out, 0xfffd);
        else if (!allowedInXml(cp)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "_x%04lX_", cp);
            out += escape;
        } else
            out.append(text.substr(start, i - start));
    }
}

} // namespace

void appendStringItem(XmlScanner& scanner, std::string& out)
{
    if (scanner.selfClosing())
        return;
    std::string raw;
    int depth = 1;
    int phoneticDepth = 0;
    bool inText = false;
    while (depth > 0) {
        switch (scanner.next()) {
        case XmlScanner::Token::StartTag: {
            const auto name = scanner.localName();
            if (scanner.selfClosing())
                break;
            ++depth;
            if (name == "rPh")
                phoneticDepth = depth;
            else if (name == "t")
                inText = phoneticDepth == 0;
            break;
        }
        case XmlScanner::Token::EndTag:
            if (depth == phoneticDepth)
                phoneticDepth = 0;
            if (scanner.localName() == "t")
                inText = false;
            --depth;
            break;
        case XmlScanner::Token::Text:
            if (inText) {
                if (scanner.isCData())
                    raw += scanner.text();
                else
                    appendUnescaped(raw, scanner.text());
            }
            break;
        case XmlScanner::Token::End:
            throw XmlError("a string item is not closed", scanner.position());
        }
    }
    if (raw.find("_x") == std::string::npos)
        out += raw;
    else
        out += decodeEscapes(raw);
}

std::string decodeEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const long cp = text[i] == '_' ? escapeAt(text, i) : -1;
        if (cp >= 0) {
            appendUtf8(out, static_cast<unsigned long>(cp));
            i += 7;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xc0) != 0x80)
            units += b >= 0xf0 ? 2 : 1;
    }
    return units;
}

void appendEncodedText(std::string& out, std::string_view text)
{
    appendEncoded(out, text, false);
}

void appendEncodedAttribute(std::string& out, std::string_view text)
{
    appendEncoded(out, text, true);
}

void appendXmlEscaped(std::string& out, std::string_view text, bool quote)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += quote ? "&quot;" : "\"";
            break;
        default:
            out.push_back(c);
        }
    }
}

bool needsSpacePreserve(std::string_view text)
{
    if (text.empty())
        return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return blank(text.front()) || blank(text.back());
}

} // namespace phonalyx::spreadsheet::xlsx
