#include "NumberFormat.h"

#include <cstdio>

// Interim renderer: General only. The full format language replaces it.
namespace phonalyx::spreadsheet {

struct NumberFormat::Compiled {
    std::string code;
};

NumberFormat::NumberFormat()
    : NumberFormat("General")
{
}
NumberFormat::NumberFormat(std::string_view code)
    : m_compiled(std::make_shared<Compiled>(Compiled{std::string(code)}))
{
}
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

void NumberFormat::format(double value, DateSystem, std::string& out) const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10G", value);
    out += buffer;
}

std::string NumberFormat::format(double value, DateSystem dates) const
{
    std::string out;
    format(value, dates, out);
    return out;
}

std::string NumberFormat::formatText(std::string_view text) const { return std::string(text); }
bool NumberFormat::isDateTime() const noexcept { return false; }
const std::string& NumberFormat::code() const noexcept { return m_compiled->code; }
std::string_view builtinFormatCode(int id) { return id == 0 ? "General" : ""; }

} // namespace phonalyx::spreadsheet
