#include "Styles.h"

#include "XmlScanner.h"

#include <pugixml.hpp>

#include <cstring>
#include <map>

namespace phonalyx::spreadsheet::xlsx {

namespace {

bool named(const pugi::xml_node& node, std::string_view name)
{
    return localPart(node.name()) == name;
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (auto c : node.children())
        if (named(c, name))
            return c;
    return {};
}

bool truthy(const pugi::xml_attribute& a, bool fallback)
{
    if (!a)
        return fallback;
    const std::string_view v = a.value();
    return v == "1" || v == "true";
}

} // namespace

Styles::Styles(std::string_view xml)
{
    pugi::xml_document doc;
    const auto result =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_escapes);
    if (!result)
        throw XmlError(result.description(), static_cast<std::size_t>(result.offset));
    const auto root = doc.document_element();
    std::map<int, std::string> codes;
    for (auto f : child(root, "numFmts").children()) {
        if (!named(f, "numFmt"))
            continue;
        const int id = f.attribute("numFmtId").as_int(-1);
        std::string code = unescaped(f.attribute("formatCode").value());
        // Beyond the application's limit, and a cost on every cell that uses it.
        if (const std::size_t length = formatCodeLength(code); length > kLongestFormatCode)
            throw Refused("Number format " + std::to_string(id) + " has a code of " +
                          std::to_string(length) + " characters; at most " +
                          std::to_string(kLongestFormatCode) + " are allowed.");
        codes[id] = std::move(code);
    }

    m_formats.emplace_back();
    std::map<int, std::size_t> formatOf{{0, 0}};
    for (auto xf : child(root, "cellXfs").children()) {
        if (!named(xf, "xf"))
            continue;
        CellFormat cf;
        cf.numFmtId = xf.attribute("numFmtId").as_int(0);
        const auto protection = child(xf, "protection");
        cf.locked = truthy(protection.attribute("locked"), true);
        auto known = formatOf.find(cf.numFmtId);
        if (known == formatOf.end()) {
            const auto custom = codes.find(cf.numFmtId);
            std::string code = custom != codes.end() ? custom->second
                                                     : std::string(builtinFormatCode(cf.numFmtId));
            if (code.empty())
                code = "General";
            m_formats.emplace_back(code);
            known = formatOf.emplace(cf.numFmtId, m_formats.size() - 1).first;
        }
        cf.formatIndex = known->second;
        m_cellFormats.push_back(cf);
    }
}

const NumberFormat& Styles::numberFormat(std::size_t index) const
{
    static const NumberFormat general;
    if (index >= m_cellFormats.size())
        return m_formats.empty() ? general : m_formats.front();
    return m_formats[m_cellFormats[index].formatIndex];
}

bool Styles::isGeneral(std::size_t index) const
{
    return index >= m_cellFormats.size() || m_cellFormats[index].formatIndex == 0 ||
           m_formats[m_cellFormats[index].formatIndex].code() == "General";
}

bool Styles::locksCells(std::size_t index) const
{
    return index >= m_cellFormats.size() || m_cellFormats[index].locked;
}

} // namespace phonalyx::spreadsheet::xlsx
