#include "ContentTypes.h"

#include "XmlScanner.h"
#include "XmlSplice.h"
#include "spreadsheet/core/AsciiCase.h"

#include <optional>

namespace phonalyx::spreadsheet::xlsx {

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

std::string overriddenContentType(std::string_view xml, std::string_view partName)
{
    std::string contentType;
    for (auto& o : parseContentTypeOverrides(xml))
        if (equalsIgnoringAsciiCase(o.partName, partName))
            contentType = std::move(o.contentType);
    return contentType;
}

std::string contentTypeOf(std::string_view xml, std::string_view partName)
{
    const std::string part = asciiLowered(partName);
    const auto dot = part.rfind('.');
    const std::string extension =
        dot == std::string::npos || part.find('/', dot) != std::string::npos ? std::string()
                                                                             : part.substr(dot + 1);
    std::string byExtension;
    std::optional<std::string> overridden;
    // The whole part is read even after the answer is found, so that a
    // damaged part is refused when the package opens.
    XmlScanner scanner(xml);
    for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next()) {
        if (token != XmlScanner::Token::StartTag)
            continue;
        const auto local = scanner.localName();
        if (local == "Override") {
            std::string name = unescaped(scanner.attribute("PartName").value_or(""));
            if (!name.empty() && name.front() == '/')
                name.erase(0, 1);
            if (!overridden && equalsIgnoringAsciiCase(name, part))
                overridden = unescaped(scanner.attribute("ContentType").value_or(""));
        } else if (local == "Default" && !extension.empty() &&
                   equalsIgnoringAsciiCase(unescaped(scanner.attribute("Extension").value_or("")),
                                           extension)) {
            byExtension = unescaped(scanner.attribute("ContentType").value_or(""));
        }
    }
    return overridden.value_or(byExtension);
}

std::string withoutOverride(std::string_view xml, std::string_view partName)
{
    std::vector<XmlSplice> cuts;
    for (const auto& o : parseContentTypeOverrides(xml))
        if (equalsIgnoringAsciiCase(o.partName, partName))
            cuts.push_back({o.begin, o.end, {}});
    return spliced(xml, std::move(cuts));
}

} // namespace phonalyx::spreadsheet::xlsx
