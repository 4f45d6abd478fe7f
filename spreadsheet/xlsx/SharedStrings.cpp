#include "SharedStrings.h"

#include "CellText.h"
#include "XmlScanner.h"

namespace phonalyx::spreadsheet::xlsx {

SharedStrings::SharedStrings(std::string_view xml)
{
    m_offsets.push_back(0);
    XmlScanner scanner(xml);
    for (auto token = scanner.next(); token != XmlScanner::Token::End; token = scanner.next()) {
        if (token != XmlScanner::Token::StartTag || scanner.localName() != "si")
            continue;
        if (!scanner.selfClosing())
            appendStringItem(scanner, m_text);
        m_offsets.push_back(m_text.size());
    }
}

} // namespace phonalyx::spreadsheet::xlsx
