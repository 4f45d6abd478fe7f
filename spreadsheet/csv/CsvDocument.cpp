#include "spreadsheet/csv/CsvDocument.h"

namespace phonalyx::spreadsheet::detail {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Chooses between comma and semicolon from the first record, quotes honoured.
char guessDelimiter(std::string_view bytes)
{
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool inQuotes = false;
    for (const char c : bytes) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == '\n' || c == '\r'))
            break;
        else if (!inQuotes && c == ',')
            ++commas;
        else if (!inQuotes && c == ';')
            ++semicolons;
    }
    return semicolons > 0 && commas == 0 ? ';' : ',';
}

// A first line "sep=;" names the delimiter, as spreadsheet programs honour
// it; it is no row of the sheet and is saved back as it was.
char takeSeparatorLine(std::string_view& bytes, std::string& line)
{
    constexpr std::string_view kPrefix = "sep=";
    if (bytes.size() < kPrefix.size() + 1 || !bytes.starts_with(kPrefix))
        return 0;
    std::size_t end = kPrefix.size() + 1;
    if (end < bytes.size() && bytes[end] == '\r')
        ++end;
    if (end < bytes.size() && bytes[end] == '\n')
        ++end;
    const bool wholeLine = end == bytes.size() || end > kPrefix.size() + 1;
    const char delimiter = bytes[kPrefix.size()];
    if (!wholeLine || delimiter == '"' || delimiter == '\r' || delimiter == '\n')
        return 0;
    line = std::string(bytes.substr(0, end));
    bytes.remove_prefix(end);
    return delimiter;
}

// True when `raw` is exactly `text` in quotes with its quotes doubled.
bool isRegularQuoting(std::string_view raw, std::string_view text)
{
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
        return false;
    raw = raw.substr(1, raw.size() - 2);
    std::size_t at = 0;
    for (const char c : text) {
        if (at >= raw.size() || raw[at++] != c)
            return false;
        if (c == '"' && (at >= raw.size() || raw[at++] != '"'))
            return false;
    }
    return at == raw.size();
}

class Parser {
public:
    Parser(std::string_view bytes, char delimiter)
        : m_bytes(bytes)
        , m_delimiter(delimiter)
    {}

    bool atEnd() const noexcept { return m_pos >= m_bytes.size(); }

    CsvRecord record()
    {
        CsvRecord result;
        for (;;) {
            result.fields.push_back(field());
            if (atEnd())
                return result;
            const char c = m_bytes[m_pos];
            if (c == m_delimiter) {
                ++m_pos;
                if (atEnd()) { // a trailing delimiter still ends in an empty field
                    result.fields.emplace_back();
                    return result;
                }
                continue;
            }
            result.lineEnding = lineEnding();
            return result;
        }
    }

private:
    bool endsField(char c) const noexcept { return c == m_delimiter || c == '\n' || c == '\r'; }

    CsvField field()
    {
        CsvField result;
        const std::size_t start = m_pos;
        if (!atEnd() && m_bytes[m_pos] == '"') {
            result.quoted = true;
            ++m_pos;
            for (;;) {
                // An unterminated quote takes the rest of the file, as
                // spreadsheet programs read it.
                const std::size_t quote = m_bytes.find('"', m_pos);
                if (quote == std::string_view::npos) {
                    result.text.append(m_bytes.substr(m_pos));
                    m_pos = m_bytes.size();
                    break;
                }
                result.text.append(m_bytes.substr(m_pos, quote - m_pos));
                m_pos = quote + 1;
                if (!atEnd() && m_bytes[m_pos] == '"') {
                    result.text += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
        }
        // Text after a closing quote (or in an unquoted field) is kept as is.
        const std::size_t restStart = m_pos;
        while (!atEnd() && !endsField(m_bytes[m_pos]))
            ++m_pos;
        result.text.append(m_bytes.substr(restStart, m_pos - restStart));
        if (result.quoted && !isRegularQuoting(m_bytes.substr(start, m_pos - start), result.text))
            result.oddRaw = std::make_unique<std::string>(m_bytes.substr(start, m_pos - start));
        return result;
    }

    LineEnding lineEnding()
    {
        if (m_bytes[m_pos] == '\r') {
            if (m_pos + 1 < m_bytes.size() && m_bytes[m_pos + 1] == '\n') {
                m_pos += 2;
                return LineEnding::CrLf;
            }
            ++m_pos;
            return LineEnding::Cr;
        }
        ++m_pos;
        return LineEnding::Lf;
    }

    std::string_view m_bytes;
    char m_delimiter;
    std::size_t m_pos = 0;
};

} // namespace

CsvDocument CsvDocument::parse(std::string_view bytes, char delimiter)
{
    CsvDocument document;
    if (bytes.starts_with(kByteOrderMark)) {
        document.m_byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    if (delimiter == 0)
        delimiter = takeSeparatorLine(bytes, document.m_preamble);
    document.m_delimiter = delimiter != 0 ? delimiter : guessDelimiter(bytes);
    Parser parser(bytes, document.m_delimiter);
    while (!parser.atEnd())
        document.m_records.push_back(parser.record());
    for (const CsvRecord& record : document.m_records) {
        if (record.lineEnding != LineEnding::None) {
            document.m_lineEnding = record.lineEnding;
            break;
        }
    }
    return document;
}

std::string CsvDocument::serialize() const
{
    std::string out;
    if (m_byteOrderMark)
        out += kByteOrderMark;
    out += m_preamble;
    for (const CsvRecord& record : m_records) {
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            if (i > 0)
                out += m_delimiter;
            const CsvField& field = record.fields[i];
            if (field.oddRaw)
                out += *field.oddRaw;
            else if (field.quoted)
                appendQuoted(field.text, out);
            else
                out += field.text;
        }
        out += lineEndingText(record.lineEnding);
    }
    return out;
}

void CsvDocument::setField(std::size_t record, std::size_t field, std::string_view text)
{
    if (record >= m_records.size()) {
        if (text.empty())
            return;
        const bool endedWithLineEnding =
            m_records.empty() || m_records.back().lineEnding != LineEnding::None;
        if (!m_records.empty())
            m_records.back().lineEnding = m_lineEnding;
        const std::size_t firstNew = m_records.size();
        m_records.resize(record + 1);
        for (std::size_t i = firstNew; i <= record; ++i) {
            m_records[i].fields.emplace_back();
            m_records[i].lineEnding = m_lineEnding;
        }
        if (!endedWithLineEnding)
            m_records.back().lineEnding = LineEnding::None;
    }
    std::vector<CsvField>& fields = m_records[record].fields;
    if (field >= fields.size()) {
        if (text.empty())
            return;
        fields.resize(field + 1);
    }
    CsvField& target = fields[field];
    target.text = std::string(text);
    const bool needsQuotes =
        text.find_first_of(std::string{m_delimiter, '"', '\r', '\n'}) != std::string_view::npos;
    target.quoted = target.quoted || needsQuotes;
    target.oddRaw.reset();
}

void CsvDocument::appendQuoted(std::string_view text, std::string& out) const
{
    out += '"';
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
}

std::string_view lineEndingText(LineEnding ending) noexcept
{
    switch (ending) {
    case LineEnding::CrLf:
        return "\r\n";
    case LineEnding::Lf:
        return "\n";
    case LineEnding::Cr:
        return "\r";
    case LineEnding::None:
        break;
    }
    return {};
}

} // namespace phonalyx::spreadsheet::detail
