#pragma once
// Delimited text as records of fields (RFC 4180 quoting), kept so that saving
// gives back the same bytes for everything that was not changed: delimiter,
// quoting, each record's line ending, the UTF-8 byte-order mark.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::detail {

struct CsvField {
    std::string text; // the field's value, quotes removed
    // The field as written, only when it was quoted in a way that quoting
    // `text` would not give back (text after the closing quote, no closing
    // quote); rare, hence held apart.
    std::unique_ptr<std::string> oddRaw;
    bool quoted = false;
};

enum class LineEnding : std::uint8_t { None, CrLf, Lf, Cr };

std::string_view lineEndingText(LineEnding ending) noexcept;

struct CsvRecord {
    std::vector<CsvField> fields;
    LineEnding lineEnding = LineEnding::None; // None: a last line without one
};

class CsvDocument {
public:
    // `delimiter` 0 picks one from the content: the one a first line such as
    // "sep=;" names, else a semicolon when the first record plainly uses it
    // (semicolons and no commas), else a comma.
    static CsvDocument parse(std::string_view bytes, char delimiter);

    std::string serialize() const;

    char delimiter() const noexcept { return m_delimiter; }
    bool hasByteOrderMark() const noexcept { return m_byteOrderMark; }
    LineEnding lineEnding() const noexcept { return m_lineEnding; }

    std::vector<CsvRecord>& records() noexcept { return m_records; }
    const std::vector<CsvRecord>& records() const noexcept { return m_records; }

    // Sets the field at 0-based (record, field), adding records and fields as
    // needed; the field is quoted when its new text requires it or it was
    // quoted before.
    void setField(std::size_t record, std::size_t field, std::string_view text);

private:
    void appendQuoted(std::string_view text, std::string& out) const;

    std::vector<CsvRecord> m_records;
    char m_delimiter = ',';
    bool m_byteOrderMark = false;
    std::string m_preamble;                     // a "sep=" line, kept as it was
    LineEnding m_lineEnding = LineEnding::CrLf; // for records that saving must add
};

} // namespace phonalyx::spreadsheet::detail
