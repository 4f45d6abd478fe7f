#include "Relationships.h"

#include "XmlScanner.h"
#include "ZipReader.h"

#include <algorithm>

namespace phonalyx::spreadsheet::xlsx {

std::string relationshipsPartOf(std::string_view partName)
{
    const auto slash = partName.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : partName.substr(0, slash + 1);
    const std::string_view file =
        slash == std::string_view::npos ? partName : partName.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

std::string resolvePartName(std::string_view sourcePart, std::string_view target)
{
    std::vector<std::string> segments;
    std::string_view rest = target;
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    } else {
        std::string_view folder = sourcePart;
        const auto slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
        while (!folder.empty()) {
            const auto cut = folder.find('/');
            segments.emplace_back(folder.substr(0, cut));
            folder = cut == std::string_view::npos ? std::string_view() : folder.substr(cut + 1);
        }
    }
    while (!rest.empty()) {
        const auto cut = rest.find('/');
        const std::string_view seg = rest.substr(0, cut);
        if (seg == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.emplace_back(seg);
        }
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    std::string out;
    for (const auto& seg : segments) {
        if (!out.empty())
            out += '/';
        out += seg;
    }
    return out;
}

std::vector<Relationship> parseRelationships(std::string_view xml, std::string_view sourcePart)
{
    std::vector<Relationship> out;
    XmlScanner scanner(xml);
    for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next()) {
        if (token != XmlScanner::Token::StartTag || scanner.localName() != "Relationship")
            continue;
        Relationship r;
        r.begin = scanner.begin();
        r.id = unescaped(scanner.attribute("Id").value_or(""));
        r.type = unescaped(scanner.attribute("Type").value_or(""));
        const std::string target = unescaped(scanner.attribute("Target").value_or(""));
        r.external = scanner.attribute("TargetMode").value_or("") == "External";
        r.target = r.external ? target : resolvePartName(sourcePart, target);
        if (!scanner.selfClosing())
            scanner.skipElement();
        r.end = scanner.end();
        out.push_back(std::move(r));
    }
    return out;
}

bool hasType(const Relationship& relationship, std::string_view kind)
{
    const std::string_view type = relationship.type;
    return type.size() > kind.size() && type.ends_with(kind) &&
           type[type.size() - kind.size() - 1] == '/';
}

std::vector<ContentTypeOverride> parseContentTypeOverrides(std::string_view xml)
{
    std::vector<ContentTypeOverride> out;
    XmlScanner scanner(xml);
    for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next()) {
        if (token != XmlScanner::Token::StartTag || scanner.localName() != "Override")
            continue;
        ContentTypeOverride o;
        o.begin = scanner.begin();
        o.partName = unescaped(scanner.attribute("PartName").value_or(""));
        if (!o.partName.empty() && o.partName.front() == '/')
            o.partName.erase(0, 1);
        o.contentType = unescaped(scanner.attribute("ContentType").value_or(""));
        if (!scanner.selfClosing())
            scanner.skipElement();
        o.end = scanner.end();
        out.push_back(std::move(o));
    }
    return out;
}

std::string contentTypeOf(std::string_view xml, std::string_view partName)
{
    const std::string part = lowerAscii(partName);
    const auto dot = part.rfind('.');
    const std::string extension =
        dot == std::string::npos || part.find('/', dot) != std::string::npos ? std::string()
                                                                             : part.substr(dot + 1);
    std::string byExtension;
    XmlScanner scanner(xml);
    for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next()) {
        if (token != XmlScanner::Token::StartTag)
            continue;
        const auto local = scanner.localName();
        if (local == "Override") {
            std::string name = unescaped(scanner.attribute("PartName").value_or(""));
            if (!name.empty() && name.front() == '/')
                name.erase(0, 1);
            if (lowerAscii(name) == part)
                return unescaped(scanner.attribute("ContentType").value_or(""));
        } else if (local == "Default" && !extension.empty() &&
                   lowerAscii(unescaped(scanner.attribute("Extension").value_or(""))) ==
                       extension) {
            byExtension = unescaped(scanner.attribute("ContentType").value_or(""));
        }
    }
    return byExtension;
}

std::string withoutSpans(std::string_view xml,
                         std::vector<std::pair<std::size_t, std::size_t>> spans)
{
    std::sort(spans.begin(), spans.end());
    std::string out;
    out.reserve(xml.size());
    std::size_t at = 0;
    for (const auto& [b, e] : spans) {
        if (b < at)
            continue;
        out.append(xml.substr(at, b - at));
        at = e;
    }
    out.append(xml.substr(at));
    return out;
}

} // namespace phonalyx::spreadsheet::xlsx
