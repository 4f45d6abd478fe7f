#pragma once
// The General format as a cell of standard width shows it: at most 11
// characters, decimals rounded to fit, scientific notation (1.23457E+12,
// 1E-05) for numbers whose digits do not fit or that lie below 0.0001.

#include <string>

namespace phonalyx::spreadsheet::detail {

inline constexpr int kGeneralWidth = 11;

void appendGeneral(double value, std::string& out);

} // namespace phonalyx::spreadsheet::detail
