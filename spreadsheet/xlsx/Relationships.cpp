#include "Relationships.h"

#include "XmlScanner.h"
#include "XmlSplice.h"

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

std::string withoutRelationships(std::string_view xml, std::string_view sourcePart,
                                 std::string_view kind)
{
    std::vector<XmlSplice> cuts;
    for (const auto& r : parseRelationships(xml, sourcePart))
        if (hasType(r, kind))
            cuts.push_back({r.begin, r.end, {}});
    return spliced(xml, std::move(cuts));
}

} // namespace phonalyx::spreadsheet::xlsx
