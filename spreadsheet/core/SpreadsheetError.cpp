#include "SpreadsheetError.h"

namespace phonalyx::spreadsheet {

SpreadsheetError::SpreadsheetError(Kind kind, std::string file, std::string message)
    : std::runtime_error(file.empty() ? message : file + ": " + message)
    , m_kind(kind)
    , m_file(std::move(file))
    , m_message(std::move(message))
{}

} // namespace phonalyx::spreadsheet
