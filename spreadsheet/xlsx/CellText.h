#pragma once
// Cell text in SpreadsheetML: string items (<si>, <is>) with their rich-text
// runs joined and phonetic runs left out, the _xHHHH_ escapes of characters
// XML cannot carry, and the encoder for text the engine writes.

#include <string>
#include <string_view>

namespace phonalyx::spreadsheet::xlsx {

class XmlScanner;

// Reads the content of a string item whose start tag the scanner just read,
// up to its end tag, and appends its displayed text (unescaped, _xHHHH_
// decoded). Throws XmlError.
void appendStringItem(XmlScanner& scanner, std::string& out);

// Decodes _xHHHH_ escapes in place of the characters they stand for.
std::string decodeEscapes(std::string_view text);

// The longest text a cell holds, in UTF-16 code units.
inline constexpr std::size_t kMaxCellTextLength = 32767;
std::size_t utf16Length(std::string_view utf8);

// `text` as element content: XML-escaped, with characters XML 1.0 cannot
// carry (and CR) as _xHHHH_, a literal _xHHHH_ protected as _x005F_xHHHH_,
// invalid UTF-8 as U+FFFD.
void appendEncodedText(std::string& out, std::string_view text);

// `text` as an attribute value: as above, and quotes, tab and line breaks
// escaped as _xHHHH_ the way table column names carry them.
void appendEncodedAttribute(std::string& out, std::string_view text);

// `text` with & < > (and " when `quote`) as entity references, nothing else.
void appendXmlEscaped(std::string& out, std::string_view text, bool quote = false);

// Whether the text needs xml:space="preserve" to keep its outer blanks.
bool needsSpacePreserve(std::string_view text);

} // namespace phonalyx::spreadsheet::xlsx
