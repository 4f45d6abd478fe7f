#pragma once
// Day serial numbers of the two date systems. The 1900 system counts
// 1900-01-01 as day 1 and keeps the fictitious 1900-02-29 as day 60, so day
// 0 shows as 1/0/1900 and weekdays before March 1900 are off by one, exactly
// as the application shows them. The 1904 system counts 1904-01-01 as day 0.

#include "NumberFormat.h"

namespace phonalyx::spreadsheet::detail {

struct CivilDate {
    int year = 1900;
    int month = 1;   // 1..12
    int day = 0;     // 0 only for day 0 of the 1900 system
    int weekday = 0; // 0 Sunday .. 6 Saturday
};

// The last day either system can show: 9999-12-31.
long lastSerialDay(DateSystem system) noexcept;

// `serialDay` from 0 to lastSerialDay(system).
CivilDate civilFromSerial(long serialDay, DateSystem system) noexcept;

// The same day in the Hijri calendar (the tabular one, with the day the
// application counts from), for codes that start with B2. The weekday is left 0.
CivilDate hijriFromSerial(long serialDay, DateSystem system) noexcept;

} // namespace phonalyx::spreadsheet::detail
