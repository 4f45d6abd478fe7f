#pragma once
// Delimited text as records of fields (RFC 4180 quoting), kept so that saving
// gives back the same bytes for everything that was not changed: delimiter,
// quoting, each record's line ending, the UTF-8 byte-order mark.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::detail {

struct CsvField {
    std::string text; // the field's value, quotes removed
    std::string raw;  // the field as written, when it was quoted; else empty
    bool quoted = false;
};

struct CsvRecord {
    std::vector<CsvField> fields;
    std::string lineEnding; // "\r\n", "\n", "\r", or "" for a last line without one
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
    const std::string& lineEnding() const noexcept { return m_lineEnding; }

    std::vector<CsvRecord>& records() noexcept { return m_records; }
    const std::vector<CsvRecord>& records() const noexcept { return m_records; }

    // Sets the field at 0-based (record, field), adding records and fields as
    // needed; the field is quoted when its new text requires it or it was
    // quoted before.
    void setField(std::size_t record, std::size_t field, std::string_view text);

private:
    std::string quote(std::string_view text) const;

    std::vector<CsvRecord> m_records;
    char m_delimiter = ',';
    bool m_byteOrderMark = false;
    std::string m_preamble;            // a "sep=" line, kept as it was
    std::string m_lineEnding = "\r\n"; // for records that saving must add
};

} // namespace phonalyx::spreadsheet::detail
