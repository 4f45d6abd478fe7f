#pragma once
// The one exception type of the spreadsheet engine. It carries what went
// wrong as fields (a kind, the file, the part or stream inside it and, where
// known, the byte offset there) and builds its message from them, so callers
// and tests look at the fields and users read one sentence.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace phonalyx::spreadsheet {

class SpreadsheetError : public std::runtime_error {
public:
    enum class Kind {
        NotFound,          // no file at that path
        Unreadable,        // a folder, a device, no permission, an I/O failure
        Damaged,           // malformed container, part or record; impossible values
        UnsupportedFormat, // a format the engine does not open (or an old version of one)
        Encrypted,         // protected by a password
        TooLarge,          // beyond the limits the application itself has
        NotAWorksheet,     // the sheet asked for holds no cells (a chart sheet)
        ProtectedCell,     // a locked cell on a protected sheet
        CannotCalculate,   // a formula that cannot be calculated and has no usable result
        Unwritable,        // the target of a save cannot be written
        BadReference,      // a cell or block reference that names no cells
    };

    // `part` names the package part, stream or sheet concerned ("" for the
    // file as a whole); `offset` is a byte offset inside that part.
    SpreadsheetError(Kind kind, std::string file, std::string detail, std::string part = {},
                     std::optional<std::uint64_t> offset = std::nullopt);

    Kind kind() const noexcept { return m_kind; }
    const std::string& file() const noexcept { return m_file; }
    const std::string& part() const noexcept { return m_part; }
    const std::optional<std::uint64_t>& offset() const noexcept { return m_offset; }
    // What is wrong, without the file's name: "The part is not well-formed XML."
    const std::string& detail() const noexcept { return m_detail; }
    // The detail with the part and offset, without the file's name.
    const std::string& message() const noexcept { return m_message; }

private:
    Kind m_kind;
    std::string m_file;
    std::string m_part;
    std::optional<std::uint64_t> m_offset;
    std::string m_detail;
    std::string m_message;
};

// For a catch (...) at the engine's boundary: rethrows a SpreadsheetError as
// it is and turns any other exception into one naming `file`: TooLarge for
// memory that ran out, `otherwise` for anything else, with its text.
[[noreturn]] void rethrowAsSpreadsheetError(const std::string& file,
                                            SpreadsheetError::Kind otherwise);

// A stable lower-case name of each kind, for logs and tests ("damaged").
const char* kindName(SpreadsheetError::Kind kind) noexcept;

} // namespace phonalyx::spreadsheet
