#pragma once
// Renders a date and time section. A section that shows the time rounds it
// to the precision shown (whole seconds, or its .0 .00 .000) and reads the
// parts off the rounded value, so 10:59:59.6 under h:mm shows 11:00 and
// 10:59:59.4 shows 10:59; a section that shows only the date takes the day.

#include "FormatSection.h"
#include "NumberFormat.h"

#include <string>

namespace phonalyx::spreadsheet::detail {

// Appends `value` (not negative) as the section shows it; false, with
// nothing appended, when the value lies beyond the last day the date
// system can show.
bool appendDateTime(const Section& section, double value, DateSystem system, std::string& out);

} // namespace phonalyx::spreadsheet::detail
