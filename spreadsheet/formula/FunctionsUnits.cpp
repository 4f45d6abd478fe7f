// CONVERT: a measurement from one unit to another of the same kind, with the
// units the application knows, their metric and binary prefixes, and the
// temperature scales, which are not mere factors.

#include "Functions.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace phonalyx::spreadsheet::formula {

namespace {

using V = Value;

enum class Kind : std::uint8_t {
    Mass,
    Distance,
    Time,
    Pressure,
    Force,
    Energy,
    Power,
    Magnetism,
    Temperature,
    Volume,
    Area,
    Information,
    Speed
};

// How a unit takes prefixes: not at all, metric ones, or metric and binary
// ones (bits and bytes). `power` is 2 or 3 for square and cubic units, whose
// prefix counts that many times (1 km2 = 1e6 m2).
enum class Prefixes : std::uint8_t { None, Metric, MetricAndBinary };

struct Unit {
    std::string_view name;
    Kind kind;
    double factor; // in the kind's base unit: g, m, s, Pa, N, J, W, T, K, m3, m2, bit, m/s
    Prefixes prefixes = Prefixes::None;
    int power = 1;
};

constexpr double kInch = 0.0254;
constexpr double kFoot = 0.3048;
constexpr double kMile = 1609.344;
constexpr double kNauticalMile = 1852;
constexpr double kLightYear = 9460730472580800.0; // light in a Julian year
constexpr double kPica = kInch / 72;
constexpr double kYard = 0.9144;
constexpr double kFootPound = 0.3048 * 4.4482216152605;

constexpr Unit kUnits[] = {
    // Mass, in grams
    {"g", Kind::Mass, 1, Prefixes::Metric},
    {"sg", Kind::Mass, 14593.9029372064},
    {"lbm", Kind::Mass, 453.59237},
    {"u", Kind::Mass, 1.66053886e-24, Prefixes::Metric},
    {"ozm", Kind::Mass, 28.349523125},
    {"grain", Kind::Mass, 0.06479891},
    {"cwt", Kind::Mass, 45359.237},
    {"shweight", Kind::Mass, 45359.237},
    {"uk_cwt", Kind::Mass, 50802.34544},
    {"lcwt", Kind::Mass, 50802.34544},
    {"hweight", Kind::Mass, 50802.34544},
    {"stone", Kind::Mass, 6350.29318},
    {"ton", Kind::Mass, 907184.74},
    {"uk_ton", Kind::Mass, 1016046.9088},
    {"LTON", Kind::Mass, 1016046.9088},
    {"brton", Kind::Mass, 1016046.9088},
    // Distance, in meters
    {"m", Kind::Distance, 1, Prefixes::Metric},
    {"mi", Kind::Distance, kMile},
    {"Nmi", Kind::Distance, kNauticalMile},
    {"in", Kind::Distance, kInch},
    {"ft", Kind::Distance, kFoot},
    {"yd", Kind::Distance, kYard},
    {"ang", Kind::Distance, 1e-10, Prefixes::Metric},
    {"ell", Kind::Distance, 1.143},
    {"ly", Kind::Distance, kLightYear},
    {"parsec", Kind::Distance, 3.08567758128155e16},
    {"pc", Kind::Distance, 3.08567758128155e16},
    {"Pica", Kind::Distance, kPica},
    {"Picapt", Kind::Distance, kPica},
    {"pica", Kind::Distance, kInch / 6},
    {"survey_mi", Kind::Distance, 5280.0 * 1200 / 3937},
    // Time, in seconds
    {"yr", Kind::Time, 365.25 * 86400},
    {"day", Kind::Time, 86400},
    {"d", Kind::Time, 86400},
    {"hr", Kind::Time, 3600},
    {"mn", Kind::Time, 60},
    {"min", Kind::Time, 60},
    {"sec", Kind::Time, 1, Prefixes::Metric},
    {"s", Kind::Time, 1, Prefixes::Metric},
    // Pressure, in pascals
    {"Pa", Kind::Pressure, 1, Prefixes::Metric},
    {"p", Kind::Pressure, 1, Prefixes::Metric},
    {"atm", Kind::Pressure, 101325, Prefixes::Metric},
    {"at", Kind::Pressure, 101325, Prefixes::Metric},
    {"mmHg", Kind::Pressure, 133.322, Prefixes::Metric},
    {"psi", Kind::Pressure, 6894.75729316836},
    {"Torr", Kind::Pressure, 101325.0 / 760},
    // Force, in newtons
    {"N", Kind::Force, 1, Prefixes::Metric},
    {"dyn", Kind::Force, 1e-5, Prefixes::Metric},
    {"dy", Kind::Force, 1e-5, Prefixes::Metric},
    {"lbf", Kind::Force, 4.4482216152605},
    {"pond", Kind::Force, 0.00980665, Prefixes::Metric},
    // Energy, in joules
    {"J", Kind::Energy, 1, Prefixes::Metric},
    {"e", Kind::Energy, 1e-7, Prefixes::Metric},
    {"c", Kind::Energy, 4.184, Prefixes::Metric},
    {"cal", Kind::Energy, 4.1868, Prefixes::Metric},
    {"eV", Kind::Energy, 1.602176487e-19, Prefixes::Metric},
    {"ev", Kind::Energy, 1.602176487e-19, Prefixes::Metric},
    {"HPh", Kind::Energy, 550 * kFootPound * 3600},
    {"hh", Kind::Energy, 550 * kFootPound * 3600},
    {"Wh", Kind::Energy, 3600, Prefixes::Metric},
    {"wh", Kind::Energy, 3600, Prefixes::Metric},
    {"flb", Kind::Energy, kFootPound},
    {"BTU", Kind::Energy, 1055.05585262},
    {"btu", Kind::Energy, 1055.05585262},
    // Power, in watts
    {"HP", Kind::Power, 550 * kFootPound},
    {"h", Kind::Power, 550 * kFootPound},
    {"PS", Kind::Power, 735.49875},
    {"W", Kind::Power, 1, Prefixes::Metric},
    {"w", Kind::Power, 1, Prefixes::Metric},
    // Magnetism, in teslas
    {"T", Kind::Magnetism, 1, Prefixes::Metric},
    {"ga", Kind::Magnetism, 1e-4, Prefixes::Metric},
    // Temperature: factors are unused, see kelvins()
    {"C", Kind::Temperature, 1},
    {"cel", Kind::Temperature, 1},
    {"F", Kind::Temperature, 1},
    {"fah", Kind::Temperature, 1},
    {"K", Kind::Temperature, 1, Prefixes::Metric},
    {"kel", Kind::Temperature, 1, Prefixes::Metric},
    {"Rank", Kind::Temperature, 1},
    {"Reau", Kind::Temperature, 1},
    // Volume, in cubic meters
    {"tsp", Kind::Volume, 4.92892159375e-6},
    {"tspm", Kind::Volume, 5e-6},
    {"tbs", Kind::Volume, 1.478676478125e-5},
    {"oz", Kind::Volume, 2.95735295625e-5},
    {"cup", Kind::Volume, 2.365882365e-4},
    {"pt", Kind::Volume, 4.73176473e-4},
    {"us_pt", Kind::Volume, 4.73176473e-4},
    {"uk_pt", Kind::Volume, 5.6826125e-4},
    {"qt", Kind::Volume, 9.46352946e-4},
    {"uk_qt", Kind::Volume, 1.1365225e-3},
    {"gal", Kind::Volume, 3.785411784e-3},
    {"uk_gal", Kind::Volume, 4.54609e-3},
    {"l", Kind::Volume, 1e-3, Prefixes::Metric},
    {"L", Kind::Volume, 1e-3, Prefixes::Metric},
    {"lt", Kind::Volume, 1e-3, Prefixes::Metric},
    {"ang3", Kind::Volume, 1e-30, Prefixes::Metric, 3},
    {"ang^3", Kind::Volume, 1e-30, Prefixes::Metric, 3},
    {"barrel", Kind::Volume, 0.158987294928},
    {"bushel", Kind::Volume, 0.03523907016688},
    {"ft3", Kind::Volume, kFoot* kFoot* kFoot},
    {"ft^3", Kind::Volume, kFoot* kFoot* kFoot},
    {"in3", Kind::Volume, kInch* kInch* kInch},
    {"in^3", Kind::Volume, kInch* kInch* kInch},
    {"ly3", Kind::Volume, kLightYear* kLightYear* kLightYear},
    {"ly^3", Kind::Volume, kLightYear* kLightYear* kLightYear},
    {"m3", Kind::Volume, 1, Prefixes::Metric, 3},
    {"m^3", Kind::Volume, 1, Prefixes::Metric, 3},
    {"mi3", Kind::Volume, kMile* kMile* kMile},
    {"mi^3", Kind::Volume, kMile* kMile* kMile},
    {"yd3", Kind::Volume, kYard* kYard* kYard},
    {"yd^3", Kind::Volume, kYard* kYard* kYard},
    {"Nmi3", Kind::Volume, kNauticalMile* kNauticalMile* kNauticalMile},
    {"Nmi^3", Kind::Volume, kNauticalMile* kNauticalMile* kNauticalMile},
    {"Pica3", Kind::Volume, kPica* kPica* kPica},
    {"Pica^3", Kind::Volume, kPica* kPica* kPica},
    {"Picapt3", Kind::Volume, kPica* kPica* kPica},
    {"Picapt^3", Kind::Volume, kPica* kPica* kPica},
    {"GRT", Kind::Volume, 100 * kFoot* kFoot* kFoot},
    {"regton", Kind::Volume, 100 * kFoot* kFoot* kFoot},
    {"MTON", Kind::Volume, 40 * kFoot* kFoot* kFoot},
    // Area, in square meters
    {"uk_acre", Kind::Area, 4046.8564224},
    {"us_acre", Kind::Area, 4046.8726098743},
    {"ang2", Kind::Area, 1e-20, Prefixes::Metric, 2},
    {"ang^2", Kind::Area, 1e-20, Prefixes::Metric, 2},
    {"ar", Kind::Area, 100, Prefixes::Metric},
    {"ft2", Kind::Area, kFoot* kFoot},
    {"ft^2", Kind::Area, kFoot* kFoot},
    {"ha", Kind::Area, 10000},
    {"in2", Kind::Area, kInch* kInch},
    {"in^2", Kind::Area, kInch* kInch},
    {"ly2", Kind::Area, kLightYear* kLightYear},
    {"ly^2", Kind::Area, kLightYear* kLightYear},
    {"m2", Kind::Area, 1, Prefixes::Metric, 2},
    {"m^2", Kind::Area, 1, Prefixes::Metric, 2},
    {"Morgen", Kind::Area, 2500},
    {"mi2", Kind::Area, kMile* kMile},
    {"mi^2", Kind::Area, kMile* kMile},
    {"Nmi2", Kind::Area, kNauticalMile* kNauticalMile},
    {"Nmi^2", Kind::Area, kNauticalMile* kNauticalMile},
    {"Pica2", Kind::Area, kPica* kPica},
    {"Pica^2", Kind::Area, kPica* kPica},
    {"Picapt2", Kind::Area, kPica* kPica},
    {"Picapt^2", Kind::Area, kPica* kPica},
    {"yd2", Kind::Area, kYard* kYard},
    {"yd^2", Kind::Area, kYard* kYard},
    // Information, in bits
    {"bit", Kind::Information, 1, Prefixes::MetricAndBinary},
    {"byte", Kind::Information, 8, Prefixes::MetricAndBinary},
    // Speed, in meters per second
    {"admkn", Kind::Speed, 6080 * kFoot / 3600},
    {"kn", Kind::Speed, kNauticalMile / 3600},
    {"m/h", Kind::Speed, 1.0 / 3600, Prefixes::Metric},
    {"m/hr", Kind::Speed, 1.0 / 3600, Prefixes::Metric},
    {"m/s", Kind::Speed, 1, Prefixes::Metric},
    {"m/sec", Kind::Speed, 1, Prefixes::Metric},
    {"mph", Kind::Speed, kMile / 3600},
};

struct Prefix {
    std::string_view name;
    double factor;
    bool binary = false;
};

constexpr Prefix kPrefixes[] = {
    {"Y", 1e24},          {"Z", 1e21},          {"E", 1e18},          {"P", 1e15},
    {"T", 1e12},          {"G", 1e9},           {"M", 1e6},           {"k", 1e3},
    {"h", 1e2},           {"da", 1e1},          {"e", 1e1},           {"d", 1e-1},
    {"c", 1e-2},          {"m", 1e-3},          {"u", 1e-6},          {"n", 1e-9},
    {"p", 1e-12},         {"f", 1e-15},         {"a", 1e-18},         {"z", 1e-21},
    {"y", 1e-24},         {"Yi", 0x1p80, true}, {"Zi", 0x1p70, true}, {"Ei", 0x1p60, true},
    {"Pi", 0x1p50, true}, {"Ti", 0x1p40, true}, {"Gi", 0x1p30, true}, {"Mi", 0x1p20, true},
    {"ki", 0x1p10, true},
};

struct Measure {
    const Unit* unit;
    double factor; // the unit's with its prefix
};

const Unit* findUnit(std::string_view name)
{
    for (const Unit& unit : kUnits)
        if (unit.name == name)
            return &unit;
    return nullptr;
}

// A unit name as written: a unit, or a prefix and a unit that takes it. The
// units are told apart by case ("m" meter, "M" no unit, "Mm" megameter).
std::optional<Measure> parseUnit(std::string_view name)
{
    if (const Unit* unit = findUnit(name))
        return Measure{unit, unit->factor};
    for (const Prefix& prefix : kPrefixes) {
        if (!name.starts_with(prefix.name))
            continue;
        const Unit* unit = findUnit(name.substr(prefix.name.size()));
        if (!unit || unit->prefixes == Prefixes::None ||
            (prefix.binary && unit->prefixes != Prefixes::MetricAndBinary))
            continue;
        return Measure{unit, unit->factor * std::pow(prefix.factor, unit->power)};
    }
    return std::nullopt;
}

// A temperature in kelvins from the scale of `unit` (with a prefix's factor
// for kelvins), and back.
double toKelvin(const Measure& m, double t)
{
    const std::string_view n = m.unit->name;
    if (n == "C" || n == "cel")
        return t + 273.15;
    if (n == "F" || n == "fah")
        return (t - 32) * 5 / 9 + 273.15;
    if (n == "Rank")
        return t * 5 / 9;
    if (n == "Reau")
        return t * 5 / 4 + 273.15;
    return t * m.factor;
}
double fromKelvin(const Measure& m, double k)
{
    const std::string_view n = m.unit->name;
    if (n == "C" || n == "cel")
        return k - 273.15;
    if (n == "F" || n == "fah")
        return (k - 273.15) * 9 / 5 + 32;
    if (n == "Rank")
        return k * 9 / 5;
    if (n == "Reau")
        return (k - 273.15) * 4 / 5;
    return k / m.factor;
}

// CONVERT(number, from_unit, to_unit): #N/A for a unit it does not know or
// units of different kinds.
V CONVERT(Arguments& a)
{
    const double value = a.number(0);
    const auto from = parseUnit(a.text(1));
    const auto to = parseUnit(a.text(2));
    if (!from || !to || from->unit->kind != to->unit->kind)
        throw ErrorResult{ErrorCode::NA};
    if (from->unit->kind == Kind::Temperature)
        return numberResult(fromKelvin(*to, toKelvin(*from, value)));
    return numberResult(value * from->factor / to->factor);
}

constexpr FunctionInfo kFunctions[] = {
    {"CONVERT", 3, 3, CONVERT},
};

} // namespace

void registerUnitFunctions()
{
    registerFunctions(kFunctions, std::size(kFunctions));
}

} // namespace phonalyx::spreadsheet::formula
