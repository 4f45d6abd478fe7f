#pragma once
// The one exception type of the spreadsheet engine: it names the file and
// says in a sentence what is wrong with it.

#include <stdexcept>
#include <string>

namespace phonalyx::spreadsheet {

class SpreadsheetError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,        // missing, a folder, no permission, I/O failure
        UnsupportedFormat, // .xls, .xlsb, .ods or not a workbook at all
        Corrupt,           // damaged zip, malformed or missing part, absurd sizes
        ProtectedCell,     // a locked cell on a protected sheet
        Unwritable,        // the target of a save cannot be written
        BadReference,      // a cell or block reference that names no cells
    };

    SpreadsheetError(Kind kind, std::string file, std::string message);

    Kind kind() const noexcept { return m_kind; }
    const std::string& file() const noexcept { return m_file; }
    const std::string& message() const noexcept { return m_message; }

private:
    Kind m_kind;
    std::string m_file;
    std::string m_message;
};

} // namespace phonalyx::spreadsheet
