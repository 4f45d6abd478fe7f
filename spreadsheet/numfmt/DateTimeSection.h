#pragma once
// Renders a date and time section. The time is rounded to the precision the
// section shows (whole seconds, or its .0 .00 .000), and the parts are then
// read off the rounded value, so 10:59:59.6 under h:mm shows 11:00.

#include "FormatSection.h"
#include "NumberFormat.h"

#include <string>

namespace phonalyx::spreadsheet::detail {

// Appends `value` (not negative) as the section shows it; false, with
// nothing appended, when the value lies beyond the last day the date
// system can show.
bool appendDateTime(const Section& section, double value, DateSystem system, std::string& out);

} // namespace phonalyx::spreadsheet::detail
