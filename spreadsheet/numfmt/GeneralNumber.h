#pragma once
// The General format as a cell of standard width shows it: at most 11
// characters besides the minus sign, decimals rounded to fit, scientific
// notation (1.23457E+12, 1.23457E-05) for numbers whose integer digits do not
// fit and for numbers below 0.0001 whose digits do not all fit.

#include <string>

namespace phonalyx::spreadsheet::detail {

inline constexpr int kGeneralWidth = 11;

void appendGeneral(double value, std::string& out);

} // namespace phonalyx::spreadsheet::detail
