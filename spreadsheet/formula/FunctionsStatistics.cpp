// Statistical functions and the conditional aggregates (COUNTIF, SUMIFS, ...).

#include "Descriptive.h"
#include "Distributions.h"
#include "Functions.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace phonalyx::spreadsheet::formula {

double mean(const std::vector<double>& xs)
{
    double s = 0;
    for (const double x : xs)
        s += x;
    return s / static_cast<double>(xs.size());
}

double sumSquaredDeviations(const std::vector<double>& xs)
{
    const double m = mean(xs);
    double s = 0;
    for (const double x : xs)
        s += (x - m) * (x - m);
    return s;
}

Value variance(const std::vector<double>& xs, bool sample, bool root)
{
    const std::size_t n = xs.size();
    if (n == 0 || (sample && n < 2))
        throw ErrorResult{ErrorCode::Div0};
    const double v = sumSquaredDeviations(xs) / static_cast<double>(sample ? n - 1 : n);
    return numberResult(root ? std::sqrt(v) : v);
}

double percentileOf(std::vector<double> xs, double k)
{
    std::sort(xs.begin(), xs.end());
    const double position = k * static_cast<double>(xs.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(position));
    const double fraction = position - static_cast<double>(lo);
    if (lo + 1 >= xs.size())
        return xs.back();
    return xs[lo] + fraction * (xs[lo + 1] - xs[lo]);
}

double exclusivePercentile(const std::vector<double>& xs, double k)
{
    const double n = static_cast<double>(xs.size());
    if (xs.empty() || k <= 0 || k >= 1 || k < 1 / (n + 1) || k > n / (n + 1))
        throw ErrorResult{ErrorCode::Num};
    const double position = k * (n + 1) - 1;
    const auto lo = static_cast<std::size_t>(std::floor(position));
    if (lo + 1 >= xs.size())
        return xs.back();
    return xs[lo] + (position - static_cast<double>(lo)) * (xs[lo + 1] - xs[lo]);
}
namespace {

using V = Value;

// Values as the "A" functions see them: text in references counts as 0,
// booleans as 0 or 1.
std::vector<double> numbersA(Arguments& a)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.missing(i))
            continue;
        a.evaluator().forEach(a.value(i), [&](const Value& v, bool fromReference) {
            if (v.isError())
                throw ErrorResult{v.asError()};
            if (v.isNumber() || v.isBoolean())
                out.push_back(v.asNumber());
            else if (v.isText())
                out.push_back(fromReference ? 0 : toNumber(v));
            return true;
        });
    }
    return out;
}

V AVERAGE(Arguments& a)
{
    const auto xs = a.numbers();
    if (xs.empty())
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(mean(xs));
}
V AVERAGEA(Arguments& a)
{
    const auto xs = numbersA(a);
    if (xs.empty())
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(mean(xs));
}
V COUNT(Arguments& a)
{
    double n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.missing(i))
            continue;
        a.evaluator().forEach(a.value(i), [&](const Value& v, bool fromReference) {
            if (v.isNumber())
                ++n;
            else if (!fromReference && (v.isBoolean() || (v.isText() && textToNumber(v.asText()))))
                ++n;
            return true;
        });
    }
    return V::number(n);
}
V COUNTA(Arguments& a)
{
    double n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.missing(i)) {
            ++n;
            continue;
        }
        a.evaluator().forEach(a.value(i), [&](const Value& v, bool fromReference) {
            if (!v.isBlank() || !fromReference)
                ++n;
            return true;
        });
    }
    return V::number(n);
}
V COUNTBLANK(Arguments& a)
{
    const Area area = a.evaluator().singleArea(a.value(0));
    double filled = 0;
    a.evaluator().forEach(V::reference(area), [&](const Value& v, bool) {
        if (!(v.isText() && v.asText().empty()))
            ++filled;
        return true;
    });
    return V::number(static_cast<double>(area.rows() * area.columns()) - filled);
}
V extreme(Arguments& a, bool max, bool withA)
{
    const auto xs = withA ? numbersA(a) : a.numbers();
    if (xs.empty())
        return V::number(0);
    return numberResult(max ? *std::max_element(xs.begin(), xs.end())
                            : *std::min_element(xs.begin(), xs.end()));
}
V MAX(Arguments& a)
{
    return extreme(a, true, false);
}
V MIN(Arguments& a)
{
    return extreme(a, false, false);
}
V MAXA(Arguments& a)
{
    return extreme(a, true, true);
}
V MINA(Arguments& a)
{
    return extreme(a, false, true);
}
V MEDIAN(Arguments& a)
{
    const auto xs = a.numbers();
    if (xs.empty())
        throw ErrorResult{ErrorCode::Num};
    return numberResult(percentileOf(xs, 0.5));
}
V MODE(Arguments& a)
{
    const auto xs = a.numbers();
    std::map<double, int> counts;
    double best = 0;
    int bestCount = 1;
    for (const double x : xs) {
        const int c = ++counts[x];
        if (c > bestCount) {
            bestCount = c;
            best = x;
        }
    }
    if (bestCount < 2)
        throw ErrorResult{ErrorCode::NA};
    // The first value in the list that reaches the highest count.
    for (const double x : xs)
        if (counts[x] == bestCount)
            return V::number(x);
    return V::number(best);
}
V kth(Arguments& a, bool largest)
{
    auto xs = a.numbers(0, 1);
    const double k = std::ceil(a.number(1) - 1e-12);
    if (xs.empty() || k < 1 || k > static_cast<double>(xs.size()))
        throw ErrorResult{ErrorCode::Num};
    std::sort(xs.begin(), xs.end());
    const auto i = static_cast<std::size_t>(k) - 1;
    return V::number(largest ? xs[xs.size() - 1 - i] : xs[i]);
}
V LARGE(Arguments& a)
{
    return kth(a, true);
}
V SMALL(Arguments& a)
{
    return kth(a, false);
}
V rank(Arguments& a, bool average)
{
    const double x = a.number(0);
    const auto xs = a.numbers(1, 2);
    const bool ascending = a.number(2, 0) != 0;
    double before = 0, same = 0;
    for (const double y : xs) {
        if (y == x)
            ++same;
        else if (ascending ? y < x : y > x)
            ++before;
    }
    if (same == 0)
        throw ErrorResult{ErrorCode::NA};
    return V::number(average ? before + (same + 1) / 2 : before + 1);
}
V RANK(Arguments& a)
{
    return rank(a, false);
}
V RANK_AVG(Arguments& a)
{
    return rank(a, true);
}
V STDEV(Arguments& a)
{
    return variance(a.numbers(), true, true);
}
V STDEVP(Arguments& a)
{
    return variance(a.numbers(), false, true);
}
V STDEVA(Arguments& a)
{
    return variance(numbersA(a), true, true);
}
V STDEVPA(Arguments& a)
{
    return variance(numbersA(a), false, true);
}
V VAR(Arguments& a)
{
    return variance(a.numbers(), true, false);
}
V VARP(Arguments& a)
{
    return variance(a.numbers(), false, false);
}
V VARA(Arguments& a)
{
    return variance(numbersA(a), true, false);
}
V VARPA(Arguments& a)
{
    return variance(numbersA(a), false, false);
}
V PERCENTILE(Arguments& a)
{
    const auto xs = a.numbers(0, 1);
    const double k = a.number(1);
    if (xs.empty() || k < 0 || k > 1)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(percentileOf(xs, k));
}
V PERCENTILE_EXC(Arguments& a)
{
    auto xs = a.numbers(0, 1);
    const double k = a.number(1);
    std::sort(xs.begin(), xs.end());
    return numberResult(exclusivePercentile(xs, k));
}
V QUARTILE(Arguments& a)
{
    const auto xs = a.numbers(0, 1);
    const double q = std::trunc(a.number(1));
    if (xs.empty() || q < 0 || q > 4)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(percentileOf(xs, q / 4));
}
V PERCENTRANK(Arguments& a)
{
    auto xs = a.numbers(0, 1);
    const double x = a.number(1);
    const double digits = a.number(2, 3);
    if (xs.empty() || digits < 1)
        throw ErrorResult{ErrorCode::Num};
    std::sort(xs.begin(), xs.end());
    if (x < xs.front() || x > xs.back())
        throw ErrorResult{ErrorCode::NA};
    const double n = static_cast<double>(xs.size());
    double r = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i] == x) {
            r = static_cast<double>(i) / (n - 1);
            break;
        }
        if (i + 1 < xs.size() && xs[i] < x && x < xs[i + 1]) {
            r = (static_cast<double>(i) + (x - xs[i]) / (xs[i + 1] - xs[i])) / (n - 1);
            break;
        }
    }
    const double p = std::pow(10.0, std::trunc(digits));
    return numberResult(std::floor(r * p + 1e-9) / p);
}
struct Fit {
    double sxx = 0, syy = 0, sxy = 0, mx = 0, my = 0, n = 0;
};
Fit fit(const std::vector<double>& xs, const std::vector<double>& ys)
{
    Fit f;
    f.n = static_cast<double>(xs.size());
    if (xs.empty())
        throw ErrorResult{ErrorCode::Div0};
    f.mx = mean(xs);
    f.my = mean(ys);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        f.sxx += (xs[i] - f.mx) * (xs[i] - f.mx);
        f.syy += (ys[i] - f.my) * (ys[i] - f.my);
        f.sxy += (xs[i] - f.mx) * (ys[i] - f.my);
    }
    return f;
}
V CORREL(Arguments& a)
{
    std::vector<double> xs, ys;
    numberPairs(a, xs, ys);
    const Fit f = fit(xs, ys);
    if (f.sxx == 0 || f.syy == 0)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(f.sxy / std::sqrt(f.sxx * f.syy));
}
V RSQ(Arguments& a)
{
    const double r = CORREL(a).asNumber();
    return numberResult(r * r);
}
// SLOPE(known_y, known_x): the first range holds the ys.
V SLOPE(Arguments& a)
{
    std::vector<double> ys, xs;
    numberPairs(a, ys, xs);
    const Fit f = fit(xs, ys);
    if (f.sxx == 0)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(f.sxy / f.sxx);
}
V INTERCEPT(Arguments& a)
{
    std::vector<double> ys, xs;
    numberPairs(a, ys, xs);
    const Fit f = fit(xs, ys);
    if (f.sxx == 0)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(f.my - f.sxy / f.sxx * f.mx);
}
V FORECAST(Arguments& a)
{
    const double x = a.number(0);
    const ArrayData ys = a.evaluator().toArray(a.value(1));
    const ArrayData xs = a.evaluator().toArray(a.value(2));
    if (ys.items.size() != xs.items.size())
        throw ErrorResult{ErrorCode::NA};
    std::vector<double> vx, vy;
    for (std::size_t i = 0; i < xs.items.size(); ++i)
        if (xs.items[i].isNumber() && ys.items[i].isNumber()) {
            vx.push_back(xs.items[i].asNumber());
            vy.push_back(ys.items[i].asNumber());
        }
    const Fit f = fit(vx, vy);
    if (f.sxx == 0)
        throw ErrorResult{ErrorCode::Div0};
    const double b = f.sxy / f.sxx;
    return numberResult(f.my - b * f.mx + b * x);
}
V covariance(Arguments& a, bool sample)
{
    std::vector<double> xs, ys;
    numberPairs(a, xs, ys);
    const Fit f = fit(xs, ys);
    if (sample && f.n < 2)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(f.sxy / (sample ? f.n - 1 : f.n));
}
V COVAR(Arguments& a)
{
    return covariance(a, false);
}
V COVARIANCE_S(Arguments& a)
{
    return covariance(a, true);
}
V GEOMEAN(Arguments& a)
{
    const auto xs = a.numbers();
    if (xs.empty())
        throw ErrorResult{ErrorCode::Num};
    double s = 0;
    for (const double x : xs) {
        if (x <= 0)
            throw ErrorResult{ErrorCode::Num};
        s += std::log(x);
    }
    return numberResult(std::exp(s / static_cast<double>(xs.size())));
}
V HARMEAN(Arguments& a)
{
    const auto xs = a.numbers();
    if (xs.empty())
        throw ErrorResult{ErrorCode::Num};
    double s = 0;
    for (const double x : xs) {
        if (x <= 0)
            throw ErrorResult{ErrorCode::Num};
        s += 1 / x;
    }
    return numberResult(static_cast<double>(xs.size()) / s);
}
V AVEDEV(Arguments& a)
{
    const auto xs = a.numbers();
    if (xs.empty())
        throw ErrorResult{ErrorCode::Num};
    const double m = mean(xs);
    double s = 0;
    for (const double x : xs)
        s += std::fabs(x - m);
    return numberResult(s / static_cast<double>(xs.size()));
}
V DEVSQ(Arguments& a)
{
    const auto xs = a.numbers();
    if (xs.empty())
        throw ErrorResult{ErrorCode::Num};
    return numberResult(sumSquaredDeviations(xs));
}
V TRIMMEAN(Arguments& a)
{
    auto xs = a.numbers(0, 1);
    const double p = a.number(1);
    if (xs.empty() || p < 0 || p >= 1)
        throw ErrorResult{ErrorCode::Num};
    std::sort(xs.begin(), xs.end());
    const auto cut = static_cast<std::size_t>(std::floor(static_cast<double>(xs.size()) * p / 2));
    return numberResult(mean(std::vector<double>(xs.begin() + static_cast<long>(cut),
                                                 xs.end() - static_cast<long>(cut))));
}
V NORM_DIST(Arguments& a)
{
    const double x = a.number(0), m = a.number(1), s = a.number(2);
    const bool cumulative = a.boolean(3);
    if (s <= 0)
        throw ErrorResult{ErrorCode::Num};
    const double z = (x - m) / s;
    return numberResult(cumulative ? normalCdf(z) : normalPdf(z) / s);
}
V NORM_S_DIST(Arguments& a)
{
    const double z = a.number(0);
    const bool cumulative = a.size() < 2 || a.boolean(1);
    return numberResult(cumulative ? normalCdf(z) : normalPdf(z));
}
V NORM_INV(Arguments& a)
{
    const double p = a.number(0), m = a.number(1), s = a.number(2);
    if (p <= 0 || p >= 1 || s <= 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(m + s * normalInverse(p));
}
V NORM_S_INV(Arguments& a)
{
    const double p = a.number(0);
    if (p <= 0 || p >= 1)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(normalInverse(p));
}
V STANDARDIZE(Arguments& a)
{
    const double x = a.number(0), m = a.number(1), s = a.number(2);
    if (s <= 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult((x - m) / s);
}

// The cells where every (range, criterion) pair from `first` on matches,
// as offsets from the first range's top-left cell.
std::vector<std::pair<std::int32_t, std::int32_t>> matches(Arguments& a, std::size_t first,
                                                           Area& shape)
{
    Evaluator& e = a.evaluator();
    std::vector<Area> areas;
    std::vector<Criterion> criteria;
    for (std::size_t i = first; i + 1 < a.size(); i += 2) {
        areas.push_back(e.singleArea(a.value(i)));
        criteria.emplace_back(a.scalar(i + 1), e.context().date1904());
        if (areas.back().rows() != areas.front().rows() ||
            areas.back().columns() != areas.front().columns())
            throw ErrorResult{ErrorCode::Value};
    }
    if (areas.empty())
        throw ErrorResult{ErrorCode::Value};
    shape = areas.front();
    CellRect r = shape.rect;
    const bool blankMatches = criteria.front().matches(Value());
    if (r.lastRow == kMaxRows || r.lastColumn == kMaxColumns) {
        const CellRect used = e.context().usedRect(shape.firstSheet);
        r.lastRow = std::min(r.lastRow, std::max(used.lastRow, r.firstRow));
        r.lastColumn = std::min(r.lastColumn, std::max(used.lastColumn, r.firstColumn));
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> hits;
    auto rest = [&](std::int32_t dr, std::int32_t dc) {
        for (std::size_t k = 1; k < areas.size(); ++k) {
            const Value v = e.context().cellValue(
                areas[k].firstSheet, {areas[k].rect.firstRow + dr, areas[k].rect.firstColumn + dc});
            if (!criteria[k].matches(v))
                return false;
        }
        return true;
    };
    if (blankMatches) {
        for (std::int32_t row = r.firstRow; row <= r.lastRow; ++row)
            for (std::int32_t col = r.firstColumn; col <= r.lastColumn; ++col) {
                const Value v = e.context().cellValue(shape.firstSheet, {row, col});
                const std::int32_t dr = row - shape.rect.firstRow,
                                   dc = col - shape.rect.firstColumn;
                if (criteria.front().matches(v) && rest(dr, dc))
                    hits.emplace_back(dr, dc);
            }
        return hits;
    }
    e.context().forEachCell(shape.firstSheet, r, [&](CellRef at, const Value& v) {
        const std::int32_t dr = at.row - shape.rect.firstRow,
                           dc = at.column - shape.rect.firstColumn;
        if (criteria.front().matches(v) && rest(dr, dc))
            hits.emplace_back(dr, dc);
        return true;
    });
    return hits;
}

std::vector<double> valuesAt(Arguments& a, std::size_t rangeArg, const Area& shape,
                             const std::vector<std::pair<std::int32_t, std::int32_t>>& hits)
{
    const Area target = a.evaluator().singleArea(a.value(rangeArg));
    (void)shape;
    std::vector<double> out;
    for (const auto& [dr, dc] : hits) {
        const Value v = a.evaluator().context().cellValue(
            target.firstSheet, {target.rect.firstRow + dr, target.rect.firstColumn + dc});
        if (v.isError())
            throw ErrorResult{v.asError()};
        if (v.isNumber())
            out.push_back(v.asNumber());
    }
    return out;
}

V COUNTIF(Arguments& a)
{
    Area shape;
    return V::number(static_cast<double>(matches(a, 0, shape).size()));
}
V COUNTIFS(Arguments& a)
{
    return COUNTIF(a);
}
V SUMIFS(Arguments& a)
{
    Area shape;
    const auto hits = matches(a, 1, shape);
    double s = 0;
    for (const double x : valuesAt(a, 0, shape, hits))
        s += x;
    return numberResult(s);
}
V AVERAGEIFS(Arguments& a)
{
    Area shape;
    const auto hits = matches(a, 1, shape);
    const auto xs = valuesAt(a, 0, shape, hits);
    if (xs.empty())
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(mean(xs));
}
V AVERAGEIF(Arguments& a)
{
    Area shape;
    const auto hits = matches(a, 0, shape);
    const auto xs = valuesAt(a, a.missing(2) ? 0 : 2, shape, hits);
    if (xs.empty())
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(mean(xs));
}
V MAXIFS(Arguments& a)
{
    Area shape;
    const auto xs = valuesAt(a, 0, shape, matches(a, 1, shape));
    return V::number(xs.empty() ? 0 : *std::max_element(xs.begin(), xs.end()));
}
V MINIFS(Arguments& a)
{
    Area shape;
    const auto xs = valuesAt(a, 0, shape, matches(a, 1, shape));
    return V::number(xs.empty() ? 0 : *std::min_element(xs.begin(), xs.end()));
}

// The sum of the deviations of `xs` from their mean, in standard deviations,
// raised to `power`. The deviation divides by n - 1 for a sample and by n
// for a population; fewer than `least` values or no spread is #DIV/0!.
double standardizedPowerSum(const std::vector<double>& xs, int power, bool sample,
                            std::size_t least)
{
    const double n = static_cast<double>(xs.size());
    if (xs.size() < least)
        throw ErrorResult{ErrorCode::Div0};
    const double m = mean(xs), sd = std::sqrt(sumSquaredDeviations(xs) / (sample ? n - 1 : n));
    if (sd == 0)
        throw ErrorResult{ErrorCode::Div0};
    double s = 0;
    for (const double x : xs)
        s += std::pow((x - m) / sd, power);
    return s;
}
V SKEW(Arguments& a)
{
    const auto xs = a.numbers();
    const double n = static_cast<double>(xs.size());
    const double s = standardizedPowerSum(xs, 3, true, 3);
    return numberResult(n / ((n - 1) * (n - 2)) * s);
}
V SKEW_P(Arguments& a)
{
    const auto xs = a.numbers();
    return numberResult(standardizedPowerSum(xs, 3, false, 1) / static_cast<double>(xs.size()));
}
V KURT(Arguments& a)
{
    const auto xs = a.numbers();
    const double n = static_cast<double>(xs.size());
    const double s = standardizedPowerSum(xs, 4, true, 4);
    return numberResult(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * s -
                        3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}
// STEYX(known_y, known_x): the standard error of the regression's predictions.
V STEYX(Arguments& a)
{
    std::vector<double> ys, xs;
    numberPairs(a, ys, xs);
    if (xs.size() < 3)
        throw ErrorResult{ErrorCode::Div0};
    const Fit f = fit(xs, ys);
    if (f.sxx == 0)
        throw ErrorResult{ErrorCode::Div0};
    return numberResult(std::sqrt((f.syy - f.sxy * f.sxy / f.sxx) / (f.n - 2)));
}
V PERCENTRANK_EXC(Arguments& a)
{
    auto xs = a.numbers(0, 1);
    const double x = a.number(1);
    const double digits = std::trunc(a.number(2, 3));
    if (xs.empty() || digits < 1)
        throw ErrorResult{ErrorCode::Num};
    std::sort(xs.begin(), xs.end());
    if (x < xs.front() || x > xs.back())
        throw ErrorResult{ErrorCode::NA};
    const double n = static_cast<double>(xs.size());
    double position = 0; // 1-based, interpolated
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i] == x) {
            position = static_cast<double>(i) + 1;
            break;
        }
        if (i + 1 < xs.size() && xs[i] < x && x < xs[i + 1]) {
            position = static_cast<double>(i) + 1 + (x - xs[i]) / (xs[i + 1] - xs[i]);
            break;
        }
    }
    const double p = std::pow(10.0, digits);
    return numberResult(std::floor(position / (n + 1) * p + 1e-9) / p);
}
V QUARTILE_EXC(Arguments& a)
{
    auto xs = a.numbers(0, 1);
    const double q = std::trunc(a.number(1));
    if (xs.empty() || q <= 0 || q >= 4)
        throw ErrorResult{ErrorCode::Num};
    std::sort(xs.begin(), xs.end());
    return numberResult(exclusivePercentile(xs, q / 4));
}
V MODE_MULT(Arguments& a)
{
    const auto xs = a.numbers();
    std::map<double, int> counts;
    int best = 1;
    for (const double x : xs)
        best = std::max(best, ++counts[x]);
    if (best < 2)
        throw ErrorResult{ErrorCode::NA};
    ArrayData out;
    for (const double x : xs)
        if (counts[x] == best) {
            out.items.push_back(V::number(x));
            counts[x] = 0; // each mode once, in the order of first appearance
        }
    out.rows = static_cast<std::int32_t>(out.items.size());
    out.columns = 1;
    return V::array(std::move(out));
}
V PERMUTATIONA(Arguments& a)
{
    const double n = std::trunc(a.number(0)), k = std::trunc(a.number(1));
    if (n < 0 || k < 0)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(std::pow(n, k));
}
// FREQUENCY(data, bins): how many numbers fall at or below each bin and
// above the one before, plus one count above the last bin.
V FREQUENCY(Arguments& a)
{
    const auto xs = a.numbers(0, 1);
    const auto bins = a.numbers(1, 2);
    std::vector<std::size_t> order(bins.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t p, std::size_t q) { return bins[p] < bins[q]; });
    std::vector<double> sortedBins;
    for (const std::size_t i : order)
        sortedBins.push_back(bins[i]);
    std::vector<double> counts(bins.size() + 1, 0.0);
    for (const double x : xs) {
        // The first bin (in ascending order) not below x; past the last, the extra count.
        const auto k = static_cast<std::size_t>(
            std::lower_bound(sortedBins.begin(), sortedBins.end(), x) - sortedBins.begin());
        ++counts[k < order.size() ? order[k] : bins.size()];
    }
    ArrayData out;
    out.rows = static_cast<std::int32_t>(counts.size());
    out.columns = 1;
    for (const double c : counts)
        out.items.push_back(V::number(c));
    return V::array(std::move(out));
}
// PROB(values, probabilities, lower, [upper]).
V PROB(Arguments& a)
{
    std::vector<double> xs, ps;
    numberPairs(a, xs, ps);
    const double lower = a.number(2);
    const double upper = a.missing(3) ? lower : a.number(3);
    double total = 0, hit = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (ps[i] < 0 || ps[i] > 1)
            throw ErrorResult{ErrorCode::Num};
        total += ps[i];
        if (xs[i] >= lower && xs[i] <= upper)
            hit += ps[i];
    }
    if (std::fabs(total - 1) > 1e-9)
        throw ErrorResult{ErrorCode::Num};
    return numberResult(hit);
}

constexpr FunctionInfo kFunctions[] = {
    {"AVERAGE", 1, 255, AVERAGE},
    {"AVERAGEA", 1, 255, AVERAGEA},
    {"COUNT", 1, 255, COUNT},
    {"COUNTA", 1, 255, COUNTA},
    {"COUNTBLANK", 1, 1, COUNTBLANK},
    {"COUNTIF", 2, 2, COUNTIF},
    {"COUNTIFS", 2, 254, COUNTIFS},
    {"SUMIFS", 3, 255, SUMIFS},
    {"AVERAGEIF", 2, 3, AVERAGEIF},
    {"AVERAGEIFS", 3, 255, AVERAGEIFS},
    {"MAXIFS", 3, 255, MAXIFS},
    {"MINIFS", 3, 255, MINIFS},
    {"MAX", 1, 255, MAX},
    {"MIN", 1, 255, MIN},
    {"MAXA", 1, 255, MAXA},
    {"MINA", 1, 255, MINA},
    {"MEDIAN", 1, 255, MEDIAN},
    {"MODE", 1, 255, MODE},
    {"MODE.SNGL", 1, 255, MODE},
    {"LARGE", 2, 2, LARGE},
    {"SMALL", 2, 2, SMALL},
    {"RANK", 2, 3, RANK},
    {"RANK.EQ", 2, 3, RANK},
    {"RANK.AVG", 2, 3, RANK_AVG},
    {"STDEV", 1, 255, STDEV},
    {"STDEV.S", 1, 255, STDEV},
    {"STDEVP", 1, 255, STDEVP},
    {"STDEV.P", 1, 255, STDEVP},
    {"STDEVA", 1, 255, STDEVA},
    {"STDEVPA", 1, 255, STDEVPA},
    {"VAR", 1, 255, VAR},
    {"VAR.S", 1, 255, VAR},
    {"VARP", 1, 255, VARP},
    {"VAR.P", 1, 255, VARP},
    {"VARA", 1, 255, VARA},
    {"VARPA", 1, 255, VARPA},
    {"PERCENTILE", 2, 2, PERCENTILE},
    {"PERCENTILE.INC", 2, 2, PERCENTILE},
    {"PERCENTILE.EXC", 2, 2, PERCENTILE_EXC},
    {"QUARTILE", 2, 2, QUARTILE},
    {"QUARTILE.INC", 2, 2, QUARTILE},
    {"PERCENTRANK", 2, 3, PERCENTRANK},
    {"PERCENTRANK.INC", 2, 3, PERCENTRANK},
    {"CORREL", 2, 2, CORREL},
    {"PEARSON", 2, 2, CORREL},
    {"RSQ", 2, 2, RSQ},
    {"SLOPE", 2, 2, SLOPE},
    {"INTERCEPT", 2, 2, INTERCEPT},
    {"FORECAST", 3, 3, FORECAST},
    {"FORECAST.LINEAR", 3, 3, FORECAST},
    {"COVAR", 2, 2, COVAR},
    {"COVARIANCE.P", 2, 2, COVAR},
    {"COVARIANCE.S", 2, 2, COVARIANCE_S},
    {"GEOMEAN", 1, 255, GEOMEAN},
    {"HARMEAN", 1, 255, HARMEAN},
    {"AVEDEV", 1, 255, AVEDEV},
    {"DEVSQ", 1, 255, DEVSQ},
    {"TRIMMEAN", 2, 2, TRIMMEAN},
    {"NORM.DIST", 4, 4, NORM_DIST},
    {"NORMDIST", 4, 4, NORM_DIST},
    {"NORM.S.DIST", 1, 2, NORM_S_DIST},
    {"NORMSDIST", 1, 1, NORM_S_DIST},
    {"NORM.INV", 3, 3, NORM_INV},
    {"NORMINV", 3, 3, NORM_INV},
    {"NORM.S.INV", 1, 1, NORM_S_INV},
    {"NORMSINV", 1, 1, NORM_S_INV},
    {"STANDARDIZE", 3, 3, STANDARDIZE},
    {"SKEW", 1, 255, SKEW},
    {"SKEW.P", 1, 255, SKEW_P},
    {"KURT", 1, 255, KURT},
    {"STEYX", 2, 2, STEYX},
    {"PERCENTRANK.EXC", 2, 3, PERCENTRANK_EXC},
    {"QUARTILE.EXC", 2, 2, QUARTILE_EXC},
    {"MODE.MULT", 1, 255, MODE_MULT},
    {"PERMUTATIONA", 2, 2, PERMUTATIONA},
    {"FREQUENCY", 2, 2, FREQUENCY},
    {"PROB", 3, 4, PROB},
};

} // namespace

void registerStatisticsFunctions()
{
    registerFunctions(kFunctions, std::size(kFunctions));
}

} // namespace phonalyx::spreadsheet::formula
