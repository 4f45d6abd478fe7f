// Common financial functions: annuities, discounted cash flows, depreciation.

#include "Dates.h"
#include "Functions.h"

#include <algorithm>
#include <cmath>

namespace phonalyx::spreadsheet::formula {

namespace {

using V = Value;

// Depreciation followed period by period stops here; longer lives are left
// to the cached result.
constexpr double kMostPeriods = 1e6;

double pmt(double rate, double nper, double pv, double fv, bool begin)
{
    if (rate == 0)
        return -(pv + fv) / nper;
    const double f = std::pow(1 + rate, nper);
    return -(rate * (fv + pv * f)) / ((1 + rate * (begin ? 1 : 0)) * (f - 1));
}
double fv(double rate, double nper, double payment, double pv, bool begin)
{
    if (rate == 0)
        return -(pv + payment * nper);
    const double f = std::pow(1 + rate, nper);
    return -(pv * f + payment * (1 + rate * (begin ? 1 : 0)) * (f - 1) / rate);
}
double ipmt(double rate, double period, double nper, double pv, double fvalue, bool begin)
{
    const double payment = pmt(rate, nper, pv, fvalue, begin);
    if (period == 1 && begin)
        return 0;
    double interest = fv(rate, period - 1, payment, pv, begin) * rate;
    if (begin)
        interest /= 1 + rate;
    return interest;
}

V PMT(Arguments& a)
{
    const double nper = a.number(1);
    if (nper == 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(pmt(a.number(0), nper, a.number(2), a.number(3, 0), a.number(4, 0) != 0));
}
V FV(Arguments& a)
{
    return numberResult(
        fv(a.number(0), a.number(1), a.number(2, 0), a.number(3, 0), a.number(4, 0) != 0));
}
V PV(Arguments& a)
{
    const double rate = a.number(0), nper = a.number(1), payment = a.number(2, 0),
                 future = a.number(3, 0);
    const bool begin = a.number(4, 0) != 0;
    if (rate == 0)
        return numberResult(-(future + payment * nper));
    const double f = std::pow(1 + rate, nper);
    return numberResult(-(future + payment * (1 + rate * (begin ? 1 : 0)) * (f - 1) / rate) / f);
}
V NPER(Arguments& a)
{
    const double rate = a.number(0), payment = a.number(1), pv = a.number(2),
                 future = a.number(3, 0);
    const bool begin = a.number(4, 0) != 0;
    if (rate == 0) {
        if (payment == 0)
            throw ErrorResult{ErrorCode::Num};
        return numberResult(-(pv + future) / payment);
    }
    const double k = payment * (1 + rate * (begin ? 1 : 0)) / rate;
    const double ratio = (k - future) / (k + pv);
    if (ratio <= 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(std::log(ratio) / std::log(1 + rate));
}
V RATE(Arguments& a)
{
    const double nper = a.number(0), payment = a.number(1), pv = a.number(2),
                 future = a.number(3, 0);
    const bool begin = a.number(4, 0) != 0;
    double rate = a.number(5, 0.1);
    for (int i = 0; i < 100; ++i) {
        auto g = [&](double r) {
            if (r == 0)
                return pv + payment * nper + future;
            const double q = std::pow(1 + r, nper);
            return pv * q + payment * (1 + r * (begin ? 1 : 0)) * (q - 1) / r + future;
        };
        const double y = g(rate);
        const double h = 1e-7;
        const double slope = (g(rate + h) - y) / h;
        if (slope == 0)
            break;
        const double next = rate - y / slope;
        if (std::fabs(next - rate) < 1e-10)
            return numberResult(next);
        rate = next;
    }
    throw ErrorResult{ErrorCode::Num};
}
V IPMT(Arguments& a)
{
    const double rate = a.number(0), period = a.number(1), nper = a.number(2), pv = a.number(3);
    if (period < 1 || period > nper)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(ipmt(rate, period, nper, pv, a.number(4, 0), a.number(5, 0) != 0));
}
V PPMT(Arguments& a)
{
    const double rate = a.number(0), period = a.number(1), nper = a.number(2), pv = a.number(3);
    const double future = a.number(4, 0);
    const bool begin = a.number(5, 0) != 0;
    if (period < 1 || period > nper)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(pmt(rate, nper, pv, future, begin) -
                        ipmt(rate, period, nper, pv, future, begin));
}
V NPV(Arguments& a)
{
    const double rate = a.number(0);
    if (rate == -1)
        throw ErrorResult{ErrorCode::Div0};
    double total = 0, k = 1;
    for (const double x : a.numbers(1))
        total += x / std::pow(1 + rate, k++);
    return numberResult(total);
}
V IRR(Arguments& a)
{
    const auto flows = a.numbers(0, 1);
    double rate = a.number(1, 0.1);
    for (int i = 0; i < 100; ++i) {
        double f = 0, df = 0;
        for (std::size_t k = 0; k < flows.size(); ++k) {
            const double d = std::pow(1 + rate, static_cast<double>(k));
            f += flows[k] / d;
            df -= static_cast<double>(k) * flows[k] / (d * (1 + rate));
        }
        if (df == 0)
            break;
        const double next = rate - f / df;
        if (std::fabs(next - rate) < 1e-10)
            return numberResult(next);
        rate = next;
    }
    throw ErrorResult{ErrorCode::Num};
}
V XNPV(Arguments& a)
{
    const double rate = a.number(0);
    const auto flows = a.numbers(1, 2), dates = a.numbers(2, 3);
    if (flows.size() != dates.size() || flows.empty())
        throw ErrorResult{ErrorCode::Num};
    double total = 0;
    for (std::size_t k = 0; k < flows.size(); ++k)
        total += flows[k] / std::pow(1 + rate, (std::floor(dates[k]) - std::floor(dates[0])) / 365);
    return numberResult(total);
}
V XIRR(Arguments& a)
{
    const auto flows = a.numbers(0, 1), dates = a.numbers(1, 2);
    if (flows.size() != dates.size() || flows.empty())
        throw ErrorResult{ErrorCode::Num};
    double rate = a.number(2, 0.1);
    for (int i = 0; i < 100; ++i) {
        double f = 0, df = 0;
        for (std::size_t k = 0; k < flows.size(); ++k) {
            const double t = (std::floor(dates[k]) - std::floor(dates[0])) / 365;
            const double d = std::pow(1 + rate, t);
            f += flows[k] / d;
            df -= t * flows[k] / (d * (1 + rate));
        }
        if (df == 0)
            break;
        const double next = rate - f / df;
        if (std::fabs(next - rate) < 1e-10)
            return numberResult(next);
        rate = next;
    }
    throw ErrorResult{ErrorCode::Num};
}
V SLN(Arguments& a)
{
    const double life = a.number(2);
    if (life == 0)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult((a.number(0) - a.number(1)) / life);
}
V SYD(Arguments& a)
{
    const double cost = a.number(0), salvage = a.number(1), life = a.number(2), per = a.number(3);
    if (life <= 0 || per <= 0 || per > life)
        throw ErrorResult{ErrorCode::Num};
    return numberResult((cost - salvage) * (life - per + 1) * 2 / (life * (life + 1)));
}
// DDB in closed form: the value declines by factor/life each period until
// the next step would go below the salvage, which takes the rest.
V DDB(Arguments& a)
{
    const double cost = a.number(0), salvage = a.number(1), life = a.number(2),
                 period = a.number(3), factor = a.number(4, 2);
    if (life <= 0 || period <= 0 || period > life || factor <= 0 || cost < 0 || salvage < 0)
        throw ErrorResult{ErrorCode::Num};
    const double rate = std::min(factor / life, 1.0);
    // A fractional period declines by that fraction of a period's factor.
    const double before = cost * std::pow(1 - rate, period - 1);
    if (before * (1 - rate) >= salvage)
        return numberResult(before * rate);
    return numberResult(std::max(0.0, before - salvage));
}
V DB(Arguments& a)
{
    const double cost = a.number(0), salvage = a.number(1), life = a.number(2),
                 period = a.number(3), month = a.number(4, 12);
    if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || month < 1 || month > 12 ||
        period > life + 1)
        throw ErrorResult{ErrorCode::Num};
    if (period > kMostPeriods)
        throw CalculationFailure("it depreciates over more periods than the engine follows");
    const double rate =
        cost == 0 ? 0 : std::round((1 - std::pow(salvage / cost, 1 / life)) * 1000) / 1000;
    double total = 0, depreciation = cost * rate * month / 12;
    total = depreciation;
    for (int p = 2; p <= static_cast<int>(period); ++p) {
        depreciation = (p == static_cast<int>(life) + 1) ? (cost - total) * rate * (12 - month) / 12
                                                         : (cost - total) * rate;
        total += depreciation;
    }
    return numberResult(depreciation);
}
V EFFECT(Arguments& a)
{
    const double rate = a.number(0), n = std::trunc(a.number(1));
    if (rate <= 0 || n < 1)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(std::pow(1 + rate / n, n) - 1);
}
V NOMINAL(Arguments& a)
{
    const double rate = a.number(0), n = std::trunc(a.number(1));
    if (rate <= 0 || n < 1)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(n * (std::pow(1 + rate, 1 / n) - 1));
}
V CUMIPMT(Arguments& a)
{
    const double rate = a.number(0), nper = a.number(1), pv = a.number(2);
    const double first = a.number(3), last = a.number(4);
    const bool begin = a.number(5) != 0;
    if (rate <= 0 || nper <= 0 || pv <= 0 || first < 1 || last < first || last > nper)
        throw ErrorResult{ErrorCode::Num};
    double total = 0;
    for (double p = first; p <= last; ++p)
        total += ipmt(rate, p, nper, pv, 0, begin);
    return numberResult(total);
}
V CUMPRINC(Arguments& a)
{
    const double rate = a.number(0), nper = a.number(1), pv = a.number(2);
    const double first = a.number(3), last = a.number(4);
    const bool begin = a.number(5) != 0;
    if (rate <= 0 || nper <= 0 || pv <= 0 || first < 1 || last < first || last > nper)
        throw ErrorResult{ErrorCode::Num};
    double total = 0;
    const double payment = pmt(rate, nper, pv, 0, begin);
    for (double p = first; p <= last; ++p)
        total += payment - ipmt(rate, p, nper, pv, 0, begin);
    return numberResult(total);
}

// VDB: declining balance between two (possibly fractional) periods,
// switching to straight line once that gives more, unless told not to.
V VDB(Arguments& a)
{
    const double cost = a.number(0), salvage = a.number(1), life = a.number(2);
    const double start = a.number(3), end = a.number(4), factor = a.number(5, 2);
    const bool noSwitch = a.boolean(6, false);
    if (cost < 0 || salvage < 0 || life <= 0 || start < 0 || end < start || end > life ||
        factor <= 0)
        throw ErrorResult{ErrorCode::Num};
    if (end > kMostPeriods)
        throw CalculationFailure("it depreciates over more periods than the engine follows");
    double value = cost, total = 0;
    bool straight = false;
    double straightAmount = 0;
    for (int p = 1; p <= static_cast<int>(std::ceil(end)); ++p) {
        double depreciation = value * factor / life;
        if (!noSwitch) {
            if (!straight) {
                const double remaining = life - (p - 1);
                const double line = (value - salvage) / remaining;
                if (line > depreciation) {
                    straight = true;
                    straightAmount = line;
                }
            }
            if (straight)
                depreciation = straightAmount;
        }
        depreciation = std::min(depreciation, std::max(0.0, value - salvage));
        const double overlap = std::min<double>(p, end) - std::max<double>(p - 1, start);
        if (overlap > 0)
            total += depreciation * overlap;
        value -= depreciation;
    }
    return numberResult(total);
}
V MIRR(Arguments& a)
{
    const auto values = a.numbers(0, 1);
    const double financeRate = a.number(1), reinvestRate = a.number(2);
    const double n = static_cast<double>(values.size());
    double gains = 0, costs = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double k = static_cast<double>(i);
        if (values[i] > 0)
            gains += values[i] * std::pow(1 + reinvestRate, n - 1 - k);
        else
            costs += values[i] / std::pow(1 + financeRate, k);
    }
    if (gains == 0 || costs == 0 || n < 2)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(std::pow(-gains / costs, 1 / (n - 1)) - 1);
}
V FVSCHEDULE(Arguments& a)
{
    double value = a.number(0);
    for (const double rate : a.numbers(1, 2))
        value *= 1 + rate;
    return numberResult(value);
}
V PDURATION(Arguments& a)
{
    const double rate = a.number(0), present = a.number(1), future = a.number(2);
    if (rate <= 0 || present <= 0 || future <= 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult((std::log(future) - std::log(present)) / std::log1p(rate));
}
V RRI(Arguments& a)
{
    const double periods = a.number(0), present = a.number(1), future = a.number(2);
    if (periods <= 0 || present == 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(std::pow(future / present, 1 / periods) - 1);
}
V ISPMT(Arguments& a)
{
    const double rate = a.number(0), period = a.number(1), periods = a.number(2),
                 present = a.number(3);
    if (periods == 0)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(present * rate * (period / periods - 1));
}
// DOLLARDE and DOLLARFR: prices written as whole units and a fraction
// ("1.02" for 1 2/16 with fraction 16), to decimals and back.
double fractionArg(Arguments& a)
{
    const double fraction = std::trunc(a.number(1));
    if (fraction < 0)
        throw ErrorResult{ErrorCode::Num};
    if (fraction == 0)
        throw ErrorResult{ErrorCode::Div0};
    return fraction;
}
V DOLLARDE(Arguments& a)
{
    const double price = a.number(0), fraction = fractionArg(a);
    const double whole = std::trunc(price);
    const double scale = std::pow(10.0, std::ceil(std::log10(fraction)));
    return numberResult(roundTo15Digits(whole + (price - whole) * scale / fraction));
}
V DOLLARFR(Arguments& a)
{
    const double price = a.number(0), fraction = fractionArg(a);
    const double whole = std::trunc(price);
    const double scale = std::pow(10.0, std::ceil(std::log10(fraction)));
    return numberResult(roundTo15Digits(whole + (price - whole) * fraction / scale));
}

// Securities: dates as serial days, the settlement before the maturity.
std::int64_t dayArg(Arguments& a, std::size_t i)
{
    const double n = a.number(i);
    if (n < 0 || n >= 2958466)
        throw ErrorResult{ErrorCode::Num};
    return static_cast<std::int64_t>(std::floor(n));
}
int basisArg(Arguments& a, std::size_t i)
{
    const double basis = std::trunc(a.number(i, 0));
    if (basis < 0 || basis > 4)
        throw ErrorResult{ErrorCode::Num};
    return static_cast<int>(basis);
}
// The fraction of a year from settlement (argument 0) to maturity (1).
double termOf(Arguments& a, std::size_t basisIndex)
{
    const std::int64_t settlement = dayArg(a, 0), maturity = dayArg(a, 1);
    const int basis = basisArg(a, basisIndex);
    if (settlement >= maturity)
        throw ErrorResult{ErrorCode::Num};
    return yearFraction(settlement, maturity, basis, a.evaluator().context().date1904());
}
double positiveArg(Arguments& a, std::size_t i)
{
    const double x = a.number(i);
    if (x <= 0)
        throw ErrorResult{ErrorCode::Num};
    return x;
}
V DISC(Arguments& a)
{
    const double price = positiveArg(a, 2), redemption = positiveArg(a, 3);
    return numberResult((redemption - price) / redemption / termOf(a, 4));
}
V INTRATE(Arguments& a)
{
    const double investment = positiveArg(a, 2), redemption = positiveArg(a, 3);
    return numberResult((redemption - investment) / investment / termOf(a, 4));
}
V RECEIVED(Arguments& a)
{
    const double investment = positiveArg(a, 2), discount = positiveArg(a, 3);
    const double left = 1 - discount * termOf(a, 4);
    if (left <= 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(investment / left);
}
V PRICEDISC(Arguments& a)
{
    const double discount = positiveArg(a, 2), redemption = positiveArg(a, 3);
    return numberResult(redemption - discount * redemption * termOf(a, 4));
}
V YIELDDISC(Arguments& a)
{
    const double price = positiveArg(a, 2), redemption = positiveArg(a, 3);
    return numberResult((redemption - price) / price / termOf(a, 4));
}
V ACCRINTM(Arguments& a)
{
    const std::int64_t issue = dayArg(a, 0), settlement = dayArg(a, 1);
    const double rate = positiveArg(a, 2), par = a.number(3, 1000);
    const int basis = basisArg(a, 4);
    if (par <= 0 || issue >= settlement)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(par * rate *
                        yearFraction(issue, settlement, basis, a.evaluator().context().date1904()));
}
// Treasury bills: actual days to maturity (at most a year) over 360.
double billDays(Arguments& a)
{
    const std::int64_t settlement = dayArg(a, 0), maturity = dayArg(a, 1);
    if (settlement >= maturity || maturity - settlement > 365)
        throw ErrorResult{ErrorCode::Num};
    return static_cast<double>(maturity - settlement);
}
V TBILLPRICE(Arguments& a)
{
    const double days = billDays(a), discount = positiveArg(a, 2);
    const double price = 100 * (1 - discount * days / 360);
    if (price <= 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(price);
}
V TBILLYIELD(Arguments& a)
{
    const double days = billDays(a), price = positiveArg(a, 2);
    return numberResult((100 - price) / price * 360 / days);
}
// The bond-equivalent yield, by the reference's formula for any term up to a year.
V TBILLEQ(Arguments& a)
{
    const double days = billDays(a), discount = positiveArg(a, 2);
    const double rest = 360 - discount * days;
    if (rest <= 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(365 * discount / rest);
}
// Securities paying interest at maturity: the price per 100 of face value
// at a yield, and the yield at a price; issue, settlement and maturity
// divide the life, each part a fraction of a year under the basis.
struct AtMaturity {
    double life = 0, held = 0, left = 0; // issue-maturity, issue-settlement, settlement-maturity
};
AtMaturity maturityTerms(Arguments& a)
{
    const std::int64_t settlement = dayArg(a, 0), maturity = dayArg(a, 1), issue = dayArg(a, 2);
    const int basis = basisArg(a, 5);
    if (settlement >= maturity || issue >= settlement)
        throw ErrorResult{ErrorCode::Num};
    const bool date1904 = a.evaluator().context().date1904();
    return {yearFraction(issue, maturity, basis, date1904),
            yearFraction(issue, settlement, basis, date1904),
            yearFraction(settlement, maturity, basis, date1904)};
}
V PRICEMAT(Arguments& a)
{
    const double rate = a.number(3), yield = a.number(4);
    if (rate < 0 || yield < 0)
        throw ErrorResult{ErrorCode::Num};
    const AtMaturity t = maturityTerms(a);
    return numberResult((100 + t.life * rate * 100) / (1 + t.left * yield) - t.held * rate * 100);
}
V YIELDMAT(Arguments& a)
{
    const double rate = a.number(3), price = positiveArg(a, 4);
    if (rate < 0)
        throw ErrorResult{ErrorCode::Num};
    const AtMaturity t = maturityTerms(a);
    const double paid = price / 100 + t.held * rate;
    return numberResult((1 + t.life * rate - paid) / paid / t.left);
}

// ACCRINT(issue, first interest, settlement, rate, par, frequency, [basis],
// [from issue]): interest accrued up to the settlement, from the issue or,
// when told not to and the settlement is past the first interest date, from
// that date, as the reference defines the choice.
V ACCRINT(Arguments& a)
{
    const std::int64_t issue = dayArg(a, 0), first = dayArg(a, 1), settlement = dayArg(a, 2);
    const double rate = positiveArg(a, 3), par = a.number(4, 1000);
    const double frequency = std::trunc(a.number(5));
    const int basis = basisArg(a, 6);
    const bool fromIssue = a.boolean(7, true);
    if (par <= 0 || issue >= settlement || (frequency != 1 && frequency != 2 && frequency != 4))
        throw ErrorResult{ErrorCode::Num};
    const bool date1904 = a.evaluator().context().date1904();
    const std::int64_t start = !fromIssue && settlement > first ? first : issue;
    return numberResult(par * rate * yearFraction(start, settlement, basis, date1904));
}

// The French depreciation of an asset bought part way through the first
// period: AMORLINC(cost, purchased, end of first period, salvage, period,
// rate, [basis]) straight-line, AMORDEGRC the same declining by a
// coefficient of the asset's life, rounded to whole units.
struct Amortization {
    double cost, salvage, rate, firstFraction;
    int period;
};
Amortization amortizationArgs(Arguments& a)
{
    Amortization m{};
    m.cost = a.number(0);
    const std::int64_t purchased = dayArg(a, 1), firstEnd = dayArg(a, 2);
    m.salvage = a.number(3);
    const double period = std::trunc(a.number(4));
    m.rate = a.number(5);
    const int basis = basisArg(a, 6);
    if (m.cost < 0 || m.salvage < 0 || m.salvage > m.cost || period < 0 || m.rate <= 0 ||
        basis == 2 || purchased > firstEnd)
        throw ErrorResult{ErrorCode::Num};
    if (period > kMostPeriods)
        throw CalculationFailure("it depreciates over more periods than the engine follows");
    m.period = static_cast<int>(period);
    m.firstFraction = yearFraction(purchased, firstEnd, basis, a.evaluator().context().date1904());
    return m;
}
V AMORLINC(Arguments& a)
{
    const Amortization m = amortizationArgs(a);
    const double full = m.cost * m.rate, first = m.firstFraction * m.rate * m.cost;
    const double fullPeriods = std::trunc((m.cost - m.salvage - first) / full);
    double result = 0;
    if (m.period == 0)
        result = first;
    else if (m.period <= fullPeriods)
        result = full;
    else if (m.period == fullPeriods + 1)
        result = m.cost - m.salvage - full * fullPeriods - first;
    return numberResult(std::max(0.0, result));
}
V AMORDEGRC(Arguments& a)
{
    const Amortization m = amortizationArgs(a);
    const double life = 1 / m.rate;
    // Lives the coefficients do not cover.
    if ((life < 3 && life != 1 && life != 2) || (life > 4 && life < 5))
        throw ErrorResult{ErrorCode::Num};
    const double coefficient = life < 3 ? 1 : life < 5 ? 1.5 : life <= 6 ? 2 : 2.5;
    const double rate = m.rate * coefficient;
    double depreciation = std::round(m.firstFraction * rate * m.cost);
    double value = m.cost - depreciation;
    double rest = value - m.salvage;
    for (int n = 0; n < m.period; ++n) {
        depreciation = std::round(rate * value);
        rest -= depreciation;
        if (rest < 0)
            return V::number(m.period - n <= 1 ? std::round(value * 0.5) : 0);
        value -= depreciation;
    }
    return V::number(depreciation);
}

constexpr FunctionInfo kFunctions[] = {
    {"ACCRINT", 6, 8, ACCRINT},
    {"AMORLINC", 6, 7, AMORLINC},
    {"AMORDEGRC", 6, 7, AMORDEGRC},
    {"PRICEMAT", 5, 6, PRICEMAT},
    {"YIELDMAT", 5, 6, YIELDMAT},
    {"DISC", 4, 5, DISC},
    {"INTRATE", 4, 5, INTRATE},
    {"RECEIVED", 4, 5, RECEIVED},
    {"PRICEDISC", 4, 5, PRICEDISC},
    {"YIELDDISC", 4, 5, YIELDDISC},
    {"ACCRINTM", 3, 5, ACCRINTM},
    {"TBILLPRICE", 3, 3, TBILLPRICE},
    {"TBILLYIELD", 3, 3, TBILLYIELD},
    {"TBILLEQ", 3, 3, TBILLEQ},
    {"VDB", 5, 7, VDB},
    {"MIRR", 3, 3, MIRR},
    {"FVSCHEDULE", 2, 2, FVSCHEDULE},
    {"PDURATION", 3, 3, PDURATION},
    {"RRI", 3, 3, RRI},
    {"ISPMT", 4, 4, ISPMT},
    {"DOLLARDE", 2, 2, DOLLARDE},
    {"DOLLARFR", 2, 2, DOLLARFR},
    {"PMT", 3, 5, PMT},
    {"FV", 3, 5, FV},
    {"PV", 3, 5, PV},
    {"NPER", 3, 5, NPER},
    {"RATE", 3, 6, RATE},
    {"IPMT", 4, 6, IPMT},
    {"PPMT", 4, 6, PPMT},
    {"NPV", 2, 255, NPV},
    {"IRR", 1, 2, IRR},
    {"XNPV", 3, 3, XNPV},
    {"XIRR", 2, 3, XIRR},
    {"SLN", 3, 3, SLN},
    {"SYD", 4, 4, SYD},
    {"DDB", 4, 5, DDB},
    {"DB", 4, 5, DB},
    {"EFFECT", 2, 2, EFFECT},
    {"NOMINAL", 2, 2, NOMINAL},
    {"CUMIPMT", 6, 6, CUMIPMT},
    {"CUMPRINC", 6, 6, CUMPRINC},
};

} // namespace

void registerFinancialFunctions()
{
    registerFunctions(kFunctions, std::size(kFunctions));
}

} // namespace phonalyx::spreadsheet::formula
