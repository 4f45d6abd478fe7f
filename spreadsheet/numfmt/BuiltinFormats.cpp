#include "NumberFormat.h"

#include <array>

// The built-in number formats as the application shows them in English
// (United States), which differ from the published list in a few places
// (14 and 22 with four-digit years, 37-40 ending their positive section
// with _), 47 as mm:ss.0: the application's implementer notes, MS-OI29500
// 2.1.712). Ids 5-8 and 23-81 depend on the locale; files written for other
// locales still use them without declaring a code, and en-US shows them as
// the codes below.
namespace phonalyx::spreadsheet {
namespace {

constexpr std::string_view kCurrency0 = R"("$"#,##0_);\("$"#,##0\))";
constexpr std::string_view kCurrency0Red = R"("$"#,##0_);[Red]\("$"#,##0\))";
constexpr std::string_view kCurrency2 = R"("$"#,##0.00_);\("$"#,##0.00\))";
constexpr std::string_view kCurrency2Red = R"("$"#,##0.00_);[Red]\("$"#,##0.00\))";
constexpr std::string_view kShortDate = "m/d/yyyy";
constexpr std::string_view kTime = "h:mm:ss";

constexpr std::array<std::string_view, 82> kCodes = {
    "General", // 0
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    kCurrency0, // 5
    kCurrency0Red,
    kCurrency2,
    kCurrency2Red,
    "0%",
    "0.00%", // 10
    "0.00E+00",
    "# ?/?",
    "# ?\?/??",
    kShortDate,
    "d-mmm-yy", // 15
    "d-mmm",
    "mmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm", // 20
    "h:mm:ss",
    "m/d/yyyy h:mm",
    "General",
    "General",
    "General", // 25
    "General",
    kShortDate,
    kShortDate,
    kShortDate,
    kShortDate, // 30
    kShortDate,
    kTime,
    kTime,
    kTime,
    kTime, // 35
    kShortDate,
    "#,##0_);(#,##0)",
    "#,##0_);[Red](#,##0)",
    "#,##0.00_);(#,##0.00)",
    "#,##0.00_);[Red](#,##0.00)", // 40
    R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))",
    R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))",
    R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))",
    R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))",
    "mm:ss", // 45
    "[h]:mm:ss",
    "mm:ss.0",
    "##0.0E+0",
    "@",
    kShortDate, // 50
    kShortDate,
    kShortDate,
    kShortDate,
    kShortDate,
    kShortDate, // 55
    kShortDate,
    kShortDate,
    kShortDate,
    "0",
    "0.00", // 60
    "#,##0",
    "#,##0.00",
    kCurrency0,
    kCurrency0Red,
    kCurrency2, // 65
    kCurrency2Red,
    "0%",
    "0.00%",
    "# ?/?",
    "# ?\?/??", // 70
    kShortDate,
    kShortDate,
    "d-mmm-yy",
    "d-mmm",
    "mmm-yy", // 75
    "h:mm",
    "h:mm:ss",
    "m/d/yyyy h:mm",
    "mm:ss",
    "[h]:mm:ss", // 80
    "mm:ss.0",
};

} // namespace

std::string_view builtinFormatCode(int id)
{
    if (id < 0 || id >= static_cast<int>(kCodes.size()))
        return {};
    return kCodes[static_cast<std::size_t>(id)];
}

} // namespace phonalyx::spreadsheet
