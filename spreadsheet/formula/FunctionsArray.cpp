// Functions that make, reshape, filter and sort arrays (the dynamic-array
// family), those that apply a LAMBDA over an array, and matrix arithmetic.

#include "Functions.h"
#include "Matrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <random>
#include <unordered_map>

namespace phonalyx::spreadsheet::formula {

// Gauss-Jordan elimination with partial pivoting: the determinant of `m`
// (n x n), and `m` turned into its inverse when `invert` is set.
double eliminate(std::vector<double>& m, std::int32_t n, bool invert)
{
    // Limiting n to 1000 caps the n*n work and the allocation of the inverse, and keeps the int32
    // index r * n + c below 2^31 (at most 999 * 1000 + 999).
    if (n > 1000)
        throw CalculationFailure("it solves a matrix larger than the engine handles");
    // The inverse starts as the identity, and every row step applied to m is applied to it as
    // well, so once m has been reduced to the identity it holds m's inverse.
    std::vector<double> inverse;
    if (invert) {
        inverse.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
        for (std::int32_t i = 0; i < n; ++i)
            inverse[static_cast<std::size_t>(i * n + i)] = 1;
    }
    // Row-major access to an n x n matrix stored in one vector, used for both m and inverse.
    auto e = [&](std::vector<double>& v, std::int32_t r, std::int32_t c) -> double& {
        return v[static_cast<std::size_t>(r * n + c)];
    };
    // The determinant is built as the product of the pivots, with its sign flipped once per row
    // swap. For [[2,1],[4,3]]: rows swap (det -1), pivot 4 (det -4), then pivot -0.5 (det 2),
    // which is 2*3 - 1*4.
    double det = 1;
    for (std::int32_t col = 0; col < n; ++col) {
        // Partial pivoting: the row from col downward with the largest absolute value in this
        // column becomes the pivot, which limits rounding growth.
        std::int32_t pivot = col;
        for (std::int32_t r = col + 1; r < n; ++r)
            if (std::fabs(e(m, r, col)) > std::fabs(e(m, pivot, col)))
                pivot = r;
        // A zero pivot means the matrix is singular. 0 is returned with m only part-way reduced
        // and not replaced by the inverse; MINVERSE turns this 0 into #NUM!.
        if (e(m, pivot, col) == 0)
            return 0;
        if (pivot != col) {
            for (std::int32_t c = 0; c < n; ++c) {
                std::swap(e(m, pivot, c), e(m, col, c));
                if (invert)
                    std::swap(e(inverse, pivot, c), e(inverse, col, c));
            }
            // Swapping two rows negates the determinant.
            det = -det;
        }
        const double p = e(m, col, col);
        // The pivot enters the determinant before its row is scaled to a leading 1.
        det *= p;
        for (std::int32_t c = 0; c < n; ++c) {
            e(m, col, c) /= p;
            if (invert)
                e(inverse, col, c) /= p;
        }
        // Rows above and below the pivot are both cleared, so m ends as the identity rather than a
        // triangle.
        for (std::int32_t r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const double f = e(m, r, col);
            // A row with a zero in the pivot column is already clear and is skipped.
            if (f == 0)
                continue;
            for (std::int32_t c = 0; c < n; ++c) {
                e(m, r, c) -= f * e(m, col, c);
                if (invert)
                    e(inverse, r, c) -= f * e(inverse, col, c);
            }
        }
    }
    // m is replaced only when inverting; MDETERM gets back only the determinant and ignores m.
    if (invert)
        m = std::move(inverse);
    return det;
}

namespace {

using V = Value;

// The largest array these functions build (4 million items, a few hundred
// megabytes); a larger one is left to the cached result.
constexpr double kMaxItems = 4.0 * 1024 * 1024;

// Sizes are taken as doubles so that rows * columns cannot overflow. A side beyond the sheet's
// limits is a #VALUE! result, while too many items overall throws CalculationFailure instead of
// giving an error value.
void checkSize(double rows, double columns)
{
    if (rows > kMaxRows || columns > kMaxColumns)
        throw ErrorResult{ErrorCode::Value};
    if (rows * columns > kMaxItems)
        throw CalculationFailure("it builds an array larger than the engine handles");
}

// Row-major read. The size_t casts keep the product from overflowing int32, and callers must keep
// r and c within the array.
const Value& at(const ArrayData& d, std::int32_t r, std::int32_t c)
{
    return d.items[static_cast<std::size_t>(r) * static_cast<std::size_t>(d.columns) +
                   static_cast<std::size_t>(c)];
}

// Every item is a copy of fill, which is a blank Value unless a padding value such as #N/A is
// passed.
ArrayData blankArray(std::int32_t rows, std::int32_t columns, const Value& fill = Value())
{
    ArrayData out;
    out.rows = rows;
    out.columns = columns;
    out.items.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), fill);
    return out;
}

// Writable counterpart of at(), with the same row-major layout and the same range precondition.
Value& cell(ArrayData& d, std::int32_t r, std::int32_t c)
{
    return d.items[static_cast<std::size_t>(r) * static_cast<std::size_t>(d.columns) +
                   static_cast<std::size_t>(c)];
}

// An error argument ends the function with that same error. Any other value is converted to an
// array by the evaluator.
ArrayData arrayArg(Arguments& a, std::size_t i)
{
    const Value v = a.value(i);
    if (v.isError())
        throw ErrorResult{v.asError()};
    return a.evaluator().toArray(v);
}

// Swaps rows and columns, so a 2 x 3 array becomes 3 x 2. UNIQUE, CHOOSECOLS and TOCOL/TOROW use
// it to run one row-wise routine on columns too.
ArrayData transposed(const ArrayData& d)
{
    ArrayData out = blankArray(d.columns, d.rows);
    for (std::int32_t r = 0; r < d.rows; ++r)
        for (std::int32_t c = 0; c < d.columns; ++c)
            cell(out, c, r) = at(d, r, c);
    return out;
}

// Truncation comes first, so 2.9 gives 2 and 0.5 gives 0, which is #VALUE!. Capping at kMaxItems
// keeps the cast to int32 in range.
std::int32_t dimension(double n)
{
    n = std::trunc(n);
    if (n < 1 || n > kMaxItems)
        throw ErrorResult{ErrorCode::Value};
    return static_cast<std::int32_t>(n);
}

// An empty result: the application shows #CALC! rather than an array of nothing.
V calcError()
{
    return V::error(ErrorCode::Calc);
}

// Rows are required; columns, start and step default to 1.
V SEQUENCE(Arguments& a)
{
    const std::int32_t rows = dimension(a.number(0));
    const std::int32_t columns = dimension(a.number(1, 1));
    const double start = a.number(2, 1), step = a.number(3, 1);
    // dimension() has bounded each side, and checkSize then bounds the product and the sheet
    // limits.
    checkSize(rows, columns);
    ArrayData out = blankArray(rows, columns);
    // Items are filled in row-major order, so SEQUENCE(2,3) gives 1 2 3 in the first row and 4 5 6
    // in the second. Each item is start + step * k, computed afresh, so no error builds up from
    // repeated additions.
    for (std::size_t k = 0; k < out.items.size(); ++k)
        out.items[k] = V::number(start + step * static_cast<double>(k));
    return V::array(std::move(out));
}

V RANDARRAY(Arguments& a)
{
    // All arguments are optional: a 1 x 1 array of reals in [0, 1) by default.
    const std::int32_t rows = dimension(a.number(0, 1));
    const std::int32_t columns = dimension(a.number(1, 1));
    const double lo = a.number(2, 0), hi = a.number(3, 1);
    const bool whole = a.boolean(4, false);
    // Whole numbers need at least one integer between the bounds. With lo 1.2 and hi 1.8, ceil
    // gives 2 and floor gives 1, so the result is #VALUE!.
    if (lo > hi || (whole && std::ceil(lo) > std::floor(hi)))
        throw ErrorResult{ErrorCode::Value};
    checkSize(rows, columns);
    // One engine per thread, seeded once from random_device, so calls on different threads never
    // share generator state.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    ArrayData out = blankArray(rows, columns);
    for (auto& item : out.items) {
        if (whole) {
            const double l = std::ceil(lo), h = std::floor(hi);
            // Drawing a real in [l, h + 1) and flooring it gives each integer from l to h with
            // equal chance. For l = 1 and h = 6 the draw falls in [1, 7) and floors to 1 through
            // 6.
            item = V::number(std::floor(std::uniform_real_distribution<double>(l, h + 1)(engine)));
        } else {
            item = V::number(std::uniform_real_distribution<double>(lo, hi)(engine));
        }
    }
    return V::array(std::move(out));
}

V FILTER(Arguments& a)
{
    // Both arguments are whole arrays. An error in either ends the call with that error.
    const ArrayData data = arrayArg(a, 0);
    const ArrayData include = arrayArg(a, 1);
    // The include array must be a single column as tall as data (filtering rows) or a single row
    // as wide as data (filtering columns). When both shapes fit, as for a 1 x 1 include, filtering
    // rows wins.
    const bool byRows = include.columns == 1 && include.rows == data.rows;
    const bool byColumns = include.rows == 1 && include.columns == data.columns;
    if (!byRows && !byColumns)
        throw ErrorResult{ErrorCode::Value};
    std::vector<std::int32_t> kept;
    for (std::int32_t i = 0; i < (byRows ? data.rows : data.columns); ++i) {
        const Value& flag = byRows ? at(include, i, 0) : at(include, 0, i);
        // The first error among the flags, in order, becomes the result.
        if (flag.isError())
            return flag;
        // A flag is coerced as an operator would coerce it; a flag that cannot become a boolean
        // throws ErrorResult.
        if (toBoolean(flag))
            kept.push_back(i);
    }
    // When nothing is kept, the optional third argument is the result, and without it the result
    // is #CALC!.
    if (kept.empty())
        return a.missing(2) ? calcError() : a.scalar(2);
    ArrayData out = byRows ? blankArray(static_cast<std::int32_t>(kept.size()), data.columns)
                           : blankArray(data.rows, static_cast<std::int32_t>(kept.size()));
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto j = static_cast<std::int32_t>(k);
        if (byRows)
            for (std::int32_t c = 0; c < data.columns; ++c)
                cell(out, j, c) = at(data, kept[k], c);
        else
            for (std::int32_t r = 0; r < data.rows; ++r)
                cell(out, r, j) = at(data, r, kept[k]);
    }
    return V::array(std::move(out));
}

// Sorting order: numbers < text < booleans < errors, and blanks after all of
// them whichever the direction.
int sortCompare(const Value& x, const Value& y)
{
    if (x.isBlank() || y.isBlank())
        return x.isBlank() == y.isBlank() ? 0 : 2; // 2: blanks stay last
    if (x.isError() || y.isError()) {
        if (x.isError() && y.isError())
            return 0;
        // An error sorts after every non-blank value that is not an error, and all errors compare
        // equal.
        return x.isError() ? 1 : -1;
    }
    return compareValues(x, y);
}

// One sort criterion: order is 1 for ascending and -1 for descending.
struct SortKey {
    ArrayData values; // one column (rows sorted) or one row (columns sorted)
    int order = 1;
};

// The order of the rows (or columns) of `count` lines under `keys`; stable.
std::vector<std::int32_t> sortedOrder(std::int32_t count, const std::vector<SortKey>& keys,
                                      bool byColumn)
{
    // Starts from the identity order 0..count-1 and sorts the indexes, so the data itself is moved
    // only once, in reordered().
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps lines that tie on every key in their original order.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t p, std::int32_t q) {
        for (const auto& key : keys) {
            const Value& x = byColumn ? at(key.values, 0, p) : at(key.values, p, 0);
            const Value& y = byColumn ? at(key.values, 0, q) : at(key.values, q, 0);
            const int c = sortCompare(x, y);
            // Blank against non-blank: x comes first only when y is the blank one. This does not
            // depend on key.order.
            if (c == 2)
                return !x.isBlank() && y.isBlank();
            // Multiplying by the order flips descending keys. In ascending order x < y gives -1 *
            // 1 < 0, which is true; in descending order the same pair gives 1, which is false.
            if (c != 0)
                return c * key.order < 0;
        }
        // The lines tie on all keys, so neither goes first.
        return false;
    });
    return order;
}

// Line k of the result is line order[k] of data, taken as a column when byColumn is set and as a
// row otherwise.
ArrayData reordered(const ArrayData& data, const std::vector<std::int32_t>& order, bool byColumn)
{
    ArrayData out = blankArray(data.rows, data.columns);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto j = static_cast<std::int32_t>(k);
        if (byColumn)
            for (std::int32_t r = 0; r < data.rows; ++r)
                cell(out, r, j) = at(data, r, order[k]);
        else
            for (std::int32_t c = 0; c < data.columns; ++c)
                cell(out, j, c) = at(data, order[k], c);
    }
    return out;
}

// Only exactly 1 or -1 is accepted; 0 or 0.5 gives #VALUE!. When the argument is absent or left
// empty, the order is 1.
int sortOrderArg(Arguments& a, std::size_t i)
{
    const double order = a.number(i, 1);
    if (order != 1 && order != -1)
        throw ErrorResult{ErrorCode::Value};
    return static_cast<int>(order);
}

V SORT(Arguments& a)
{
    const ArrayData data = arrayArg(a, 0);
    const bool byColumn = a.boolean(3, false);
    // The sort index is truncated, then must name an existing row or column across the lines being
    // sorted: from 1 to `across`.
    const double index = std::trunc(a.number(1, 1));
    const int order = sortOrderArg(a, 2);
    const std::int32_t lines = byColumn ? data.columns : data.rows;
    const std::int32_t across = byColumn ? data.rows : data.columns;
    if (index < 1 || index > across)
        throw ErrorResult{ErrorCode::Value};
    SortKey key;
    key.order = order;
    const auto k = static_cast<std::int32_t>(index) - 1;
    // The key is copied into its own one-line array, shaped as sortedOrder reads it: one row when
    // sorting columns, one column when sorting rows.
    key.values = byColumn ? blankArray(1, lines) : blankArray(lines, 1);
    for (std::int32_t i = 0; i < lines; ++i)
        (byColumn ? cell(key.values, 0, i) : cell(key.values, i, 0)) =
            byColumn ? at(data, k, i) : at(data, i, k);
    return V::array(reordered(data, sortedOrder(lines, {key}, byColumn), byColumn));
}

V SORTBY(Arguments& a)
{
    const ArrayData data = arrayArg(a, 0);
    std::vector<SortKey> keys;
    bool byColumn = false;
    // Arguments after the data come in (key, order) pairs. A trailing key with no order uses the
    // default of 1 through the fallback in sortOrderArg.
    for (std::size_t i = 1; i < a.size(); i += 2) {
        SortKey key;
        key.values = arrayArg(a, i);
        key.order = sortOrderArg(a, i + 1);
        // A single-row key as wide as data sorts columns, unless it also fits as a row key (a 1 x
        // 1 key for one-row, one-column data). Such a key sorts rows.
        const bool column = key.values.rows == 1 && key.values.columns == data.columns &&
                            !(key.values.columns == 1 && key.values.rows == data.rows);
        const bool row = key.values.columns == 1 && key.values.rows == data.rows;
        if (!column && !row)
            throw ErrorResult{ErrorCode::Value};
        // The first key sets the direction, and every later key must agree with it, else #VALUE!.
        if (i > 1 && column != byColumn)
            throw ErrorResult{ErrorCode::Value};
        byColumn = column;
        keys.push_back(std::move(key));
    }
    const std::int32_t lines = byColumn ? data.columns : data.rows;
    return V::array(reordered(data, sortedOrder(lines, keys, byColumn), byColumn));
}

// What makes two items the same for UNIQUE: kind, and value as comparisons
// see it (text without case, numbers to 15 digits).
void appendKey(std::string& key, const Value& v)
{
    // Each kind gets its own tag letter, so the number 1, the text "1" and TRUE never share a key.
    // Text is upper-cased, so "abc" and "ABC" are the same item.
    switch (v.type()) {
    case Value::Type::Number:
        key += 'n' + numberToText(roundTo15Digits(v.asNumber()));
        break;
    case Value::Type::Text:
        key += 't' + upperText(v.asText());
        break;
    case Value::Type::Boolean:
        key += v.asBoolean() ? "b1" : "b0";
        break;
    case Value::Type::Error:
        key += 'e' + std::string(errorText(v.asError()));
        break;
    // Any other kind, blanks among them, maps to the single tag '_'.
    default:
        key += '_';
    }
    // The separator ends each item, so the keys of a whole row stay apart item by item: "a","bc"
    // differs from "ab","c".
    key += '\x1f';
}

V UNIQUE(Arguments& a)
{
    ArrayData data = arrayArg(a, 0);
    const bool byColumn = a.boolean(1, false);
    const bool exactlyOnce = a.boolean(2, false);
    // Columns are handled by transposing, running the row logic, and transposing the result back.
    if (byColumn)
        data = transposed(data);
    std::vector<std::int32_t> firsts;
    std::vector<std::int32_t> counts;
    // Maps each row's key to its index in firsts and counts. firsts keeps the first row seen with
    // each key, in order of appearance.
    std::unordered_map<std::string, std::size_t> seen;
    for (std::int32_t r = 0; r < data.rows; ++r) {
        std::string key;
        for (std::int32_t c = 0; c < data.columns; ++c)
            appendKey(key, at(data, r, c));
        // On a duplicate key, emplace inserts nothing, and `it` points at the first row's slot,
        // whose count grows.
        const auto [it, fresh] = seen.emplace(std::move(key), firsts.size());
        if (fresh) {
            firsts.push_back(r);
            counts.push_back(1);
        } else {
            ++counts[it->second];
        }
    }
    // Rows a, b, a give counts 2 and 1. Normally both a and b are kept; with exactlyOnce only b is
    // kept.
    std::vector<std::int32_t> kept;
    for (std::size_t k = 0; k < firsts.size(); ++k)
        if (!exactlyOnce || counts[k] == 1)
            kept.push_back(firsts[k]);
    if (kept.empty())
        return calcError();
    ArrayData out = blankArray(static_cast<std::int32_t>(kept.size()), data.columns);
    for (std::size_t k = 0; k < kept.size(); ++k)
        for (std::int32_t c = 0; c < data.columns; ++c)
            cell(out, static_cast<std::int32_t>(k), c) = at(data, kept[k], c);
    return V::array(byColumn ? transposed(out) : out);
}

// Picks rows (or columns) by 1-based index, negative counting from the end.
V choose(Arguments& a, bool columns)
{
    // CHOOSECOLS transposes first so that columns can be picked as rows.
    ArrayData data = arrayArg(a, 0);
    if (columns)
        data = transposed(data);
    std::vector<std::int32_t> picked;
    // Every index argument may be a single number or an array. Its items are read in row-major
    // order and appended, so repeats and any order are allowed.
    for (std::size_t i = 1; i < a.size(); ++i) {
        const ArrayData indexes = arrayArg(a, i);
        for (const auto& item : indexes.items) {
            // Each index is truncated; an item that is not a number throws through toNumber.
            const double n = std::trunc(toNumber(item));
            // Zero, or a magnitude larger than the row count, gives #VALUE!.
            if (n == 0 || std::fabs(n) > data.rows)
                throw ErrorResult{ErrorCode::Value};
            // Positive indexes count from 1 and negative ones from the end. With 5 rows, 2 picks
            // row index 1 and -2 picks row index 3, the fourth row.
            picked.push_back(n > 0 ? static_cast<std::int32_t>(n) - 1
                                   : data.rows + static_cast<std::int32_t>(n));
        }
    }
    ArrayData out = blankArray(static_cast<std::int32_t>(picked.size()), data.columns);
    for (std::size_t k = 0; k < picked.size(); ++k)
        for (std::int32_t c = 0; c < data.columns; ++c)
            cell(out, static_cast<std::int32_t>(k), c) = at(data, picked[k], c);
    return V::array(columns ? transposed(out) : out);
}
V CHOOSEROWS(Arguments& a)
{
    return choose(a, false);
}
V CHOOSECOLS(Arguments& a)
{
    return choose(a, true);
}

// Copies a rows x columns window starting at (r0, c0). Callers must keep the window inside d.
ArrayData block(const ArrayData& d, std::int32_t r0, std::int32_t c0, std::int32_t rows,
                std::int32_t columns)
{
    ArrayData out = blankArray(rows, columns);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c)
            cell(out, r, c) = at(d, r0 + r, c0 + c);
    return out;
}

// TAKE keeps, DROP removes, a count of rows and columns from the start
// (positive) or the end (negative).
V takeOrDrop(Arguments& a, bool take)
{
    const ArrayData data = arrayArg(a, 0);
    // Works out the first line and the line count kept along one dimension. An absent or empty
    // count keeps the whole extent.
    auto span = [&](std::size_t i, std::int32_t size, std::int32_t& first, std::int32_t& count) {
        first = 0;
        count = size;
        if (a.missing(i))
            return;
        const double n = std::trunc(a.number(i));
        // The magnitude is clamped to the size, so asking for more lines than exist takes or drops
        // all of them.
        const auto m = static_cast<std::int32_t>(std::min(std::fabs(n), double(size)));
        if (take) {
            // TAKE of zero lines is #CALC!. DROP of zero removes nothing.
            if (n == 0)
                throw ErrorResult{ErrorCode::Calc};
            count = m;
            first = n > 0 ? 0 : size - m;
        } else {
            count = size - m;
            first = n > 0 ? m : 0;
        }
    };
    std::int32_t r0 = 0, rows = 0, c0 = 0, columns = 0;
    span(1, data.rows, r0, rows);
    span(2, data.columns, c0, columns);
    // Dropping every row or every column leaves nothing, which is #CALC!.
    if (rows == 0 || columns == 0)
        return calcError();
    return V::array(block(data, r0, c0, rows, columns));
}
V TAKE(Arguments& a)
{
    return takeOrDrop(a, true);
}
V DROP(Arguments& a)
{
    return takeOrDrop(a, false);
}

V stack(Arguments& a, bool horizontal)
{
    std::vector<ArrayData> parts;
    std::int32_t along = 0, across = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        parts.push_back(arrayArg(a, i));
        const ArrayData& p = parts.back();
        // along sums the parts' lengths in the stacking direction; across is the largest extent
        // the other way.
        along += horizontal ? p.columns : p.rows;
        across = std::max(across, horizontal ? p.rows : p.columns);
    }
    // The result's size is checked before it is allocated.
    checkSize(horizontal ? across : along, horizontal ? along : across);
    // Shorter parts leave #N/A where they end. HSTACK of a 2 x 1 and a 3 x 1 array gives 3 x 2,
    // with #N/A at row 3 of the first column.
    ArrayData out = horizontal ? blankArray(across, along, V::error(ErrorCode::NA))
                               : blankArray(along, across, V::error(ErrorCode::NA));
    std::int32_t offset = 0;
    for (const auto& p : parts) {
        for (std::int32_t r = 0; r < p.rows; ++r)
            for (std::int32_t c = 0; c < p.columns; ++c) {
                const Value& v = at(p, r, c);
                (horizontal ? cell(out, r, offset + c) : cell(out, offset + r, c)) =
                    v.isBlank() ? V::number(0) : v;
            }
        offset += horizontal ? p.columns : p.rows;
    }
    return V::array(std::move(out));
}
V HSTACK(Arguments& a)
{
    return stack(a, true);
}
V VSTACK(Arguments& a)
{
    return stack(a, false);
}

V toLine(Arguments& a, bool column)
{
    const ArrayData data = arrayArg(a, 0);
    // ignore is a bit set: 1 skips blanks, 2 skips errors, 3 skips both, and 0 keeps everything.
    // Anything outside 0..3 is #VALUE!.
    const int ignore = wholeNumber(a.number(1, 0));
    const bool byColumn = a.boolean(2, false);
    if (ignore < 0 || ignore > 3)
        throw ErrorResult{ErrorCode::Value};
    std::vector<Value> items;
    // Scanning the transpose reads data column by column, since items are stored row-major.
    const ArrayData scan = byColumn ? transposed(data) : data;
    for (const auto& v : scan.items) {
        if ((ignore & 1) && v.isBlank())
            continue;
        if ((ignore & 2) && v.isError())
            continue;
        // Blanks that are kept become 0.
        items.push_back(v.isBlank() ? V::number(0) : v);
    }
    // If every item was skipped, the result is #CALC!.
    if (items.empty())
        return calcError();
    ArrayData out;
    out.rows = column ? static_cast<std::int32_t>(items.size()) : 1;
    out.columns = column ? 1 : static_cast<std::int32_t>(items.size());
    out.items = std::move(items);
    return V::array(std::move(out));
}
V TOCOL(Arguments& a)
{
    return toLine(a, true);
}
V TOROW(Arguments& a)
{
    return toLine(a, false);
}

V wrap(Arguments& a, bool rowsFirst)
{
    const ArrayData data = arrayArg(a, 0);
    // Only a single row or a single column can be wrapped.
    if (data.rows > 1 && data.columns > 1)
        throw ErrorResult{ErrorCode::Value};
    // The wrap count must be at least 1, which also keeps the division below from dividing by
    // zero.
    const std::int32_t count = dimension(a.number(1));
    const Value pad = a.missing(2) ? V::error(ErrorCode::NA) : a.scalar(2);
    const auto n = static_cast<std::int32_t>(data.items.size());
    // Ceiling division: 7 items wrapped by 3 give 3 lines, and the last line gets 2 padding values
    // (#N/A unless a padding value is given).
    const std::int32_t lines = (n + count - 1) / count;
    checkSize(rowsFirst ? lines : count, rowsFirst ? count : lines);
    ArrayData out = rowsFirst ? blankArray(lines, count, pad) : blankArray(count, lines, pad);
    for (std::int32_t k = 0; k < n; ++k) {
        const Value& v = data.items[static_cast<std::size_t>(k)];
        (rowsFirst ? cell(out, k / count, k % count) : cell(out, k % count, k / count)) =
            v.isBlank() ? V::number(0) : v;
    }
    return V::array(std::move(out));
}
V WRAPROWS(Arguments& a)
{
    return wrap(a, true);
}
V WRAPCOLS(Arguments& a)
{
    return wrap(a, false);
}

V EXPAND(Arguments& a)
{
    const ArrayData data = arrayArg(a, 0);
    // An absent size keeps data's own size along that dimension. A smaller size is #VALUE!, and
    // nothing can be cut away.
    const double rows = a.missing(1) ? data.rows : std::trunc(a.number(1));
    const double columns = a.missing(2) ? data.columns : std::trunc(a.number(2));
    if (rows < data.rows || columns < data.columns)
        throw ErrorResult{ErrorCode::Value};
    // checkSize bounds the truncated doubles before they are cast to int32 below.
    checkSize(rows, columns);
    const Value pad = a.missing(3) ? V::error(ErrorCode::NA) : a.scalar(3);
    ArrayData out =
        blankArray(static_cast<std::int32_t>(rows), static_cast<std::int32_t>(columns), pad);
    for (std::int32_t r = 0; r < data.rows; ++r)
        for (std::int32_t c = 0; c < data.columns; ++c)
            cell(out, r, c) = at(data, r, c);
    return V::array(std::move(out));
}

// A matrix of numbers: anything else in it makes the result #VALUE!.
std::vector<double> matrix(Arguments& a, std::size_t i, std::int32_t& rows, std::int32_t& columns)
{
    // Items are flattened in row-major order. An error item ends the call with its own error, and
    // any other item that is not a number, blank or text alike, gives #VALUE!.
    const ArrayData d = arrayArg(a, i);
    rows = d.rows;
    columns = d.columns;
    std::vector<double> out;
    out.reserve(d.items.size());
    for (const auto& v : d.items) {
        if (v.isError())
            throw ErrorResult{v.asError()};
        if (!v.isNumber())
            throw ErrorResult{ErrorCode::Value};
        out.push_back(v.asNumber());
    }
    return out;
}

// xs must hold rows * columns numbers in row-major order. Any NaN or infinity makes the whole
// result #NUM!.
V numbersArray(const std::vector<double>& xs, std::int32_t rows, std::int32_t columns)
{
    ArrayData out = blankArray(rows, columns);
    for (std::size_t k = 0; k < xs.size(); ++k) {
        if (!std::isfinite(xs[k]))
            throw ErrorResult{ErrorCode::Num};
        out.items[k] = V::number(xs[k]);
    }
    return V::array(std::move(out));
}

V MMULT(Arguments& a)
{
    std::int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    const auto x = matrix(a, 0, r1, c1);
    const auto y = matrix(a, 1, r2, c2);
    // The columns of the first matrix must match the rows of the second. A 2 x 3 by a 3 x 2 gives
    // a 2 x 2 result from 12 multiplications.
    if (c1 != r2)
        throw ErrorResult{ErrorCode::Value};
    checkSize(r1, c2);
    // The result's size is checked above. This second limit bounds the work, r1 * c1 * c2
    // multiplications, in double to avoid overflow.
    if (static_cast<double>(r1) * c1 * c2 > 1e9)
        throw CalculationFailure("it multiplies matrices larger than the engine handles");
    std::vector<double> out(static_cast<std::size_t>(r1) * static_cast<std::size_t>(c2), 0.0);
    for (std::int32_t i = 0; i < r1; ++i)
        for (std::int32_t j = 0; j < c2; ++j) {
            double s = 0;
            for (std::int32_t k = 0; k < c1; ++k)
                s += x[static_cast<std::size_t>(i * c1 + k)] *
                     y[static_cast<std::size_t>(k * c2 + j)];
            out[static_cast<std::size_t>(i * c2 + j)] = s;
        }
    return numbersArray(out, r1, c2);
}

V MDETERM(Arguments& a)
{
    std::int32_t rows = 0, columns = 0;
    auto m = matrix(a, 0, rows, columns);
    // Only square matrices have a determinant.
    if (rows != columns)
        throw ErrorResult{ErrorCode::Value};
    const double det = eliminate(m, rows, false);
    if (!std::isfinite(det))
        throw ErrorResult{ErrorCode::Num};
    // The determinant is rounded to 15 significant digits, as UNIQUE's keys are.
    return V::number(roundTo15Digits(det));
}

V MINVERSE(Arguments& a)
{
    std::int32_t rows = 0, columns = 0;
    auto m = matrix(a, 0, rows, columns);
    if (rows != columns)
        throw ErrorResult{ErrorCode::Value};
    // eliminate returns 0 exactly for a singular matrix, which has no inverse. Otherwise m now
    // holds the inverse, and non-finite entries still become #NUM! in numbersArray.
    if (eliminate(m, rows, true) == 0)
        throw ErrorResult{ErrorCode::Num};
    return numbersArray(m, rows, rows);
}

V MUNIT(Arguments& a)
{
    // The size must be at least 1 and is truncated like other dimensions.
    const std::int32_t n = dimension(a.number(0));
    checkSize(n, n);
    ArrayData out = blankArray(n, n, V::number(0));
    for (std::int32_t i = 0; i < n; ++i)
        cell(out, i, i) = V::number(1);
    return V::array(std::move(out));
}

// A LAMBDA written as an argument (MAP(A1:A3, LAMBDA(x, x * 2))): called
// with values for its parameters, it binds them as LET binds its names and
// calculates its body. A LAMBDA is never a value of its own here.
class Lambda {
public:
    // Argument i must be written as a LAMBDA call, else #VALUE!: a LAMBDA passed through a cell or
    // a name is not accepted.
    Lambda(Arguments& a, std::size_t i, std::size_t parameters)
        : m_evaluator(a.evaluator())
    {
        const Node* node = a.callArgument(i, "LAMBDA");
        if (!node)
            throw ErrorResult{ErrorCode::Value};
        // m_call is optional because Arguments has reference members and no default state; it can
        // be built only after the node has been found.
        m_call.emplace(m_evaluator, a.program(), *node);
        // The LAMBDA needs exactly one name per parameter, followed by the body.
        if (m_call->size() != parameters + 1)
            throw ErrorResult{ErrorCode::Value};
        for (std::size_t k = 0; k < parameters; ++k) {
            const NameSpec* name = m_call->nameArgument(k);
            if (!name)
                throw ErrorResult{ErrorCode::Value};
            // Parameter names are kept upper-cased.
            m_names.push_back(upperText(name->name));
        }
    }

    // The body's value for these parameter values; a reference stays one.
    Value operator()(const std::vector<Value>& values)
    {
        // The bindings are made on a LocalNames object that lives only for this call, and the body
        // is evaluated while they are in place. Callers pass exactly one value per parameter.
        Evaluator::LocalNames names(m_evaluator);
        for (std::size_t k = 0; k < values.size(); ++k)
            names.bind(m_names[k], values[k]);
        // The body is the LAMBDA's last argument, right after the names.
        return m_call->value(m_names.size());
    }

    // One item of a result array: a single value, or #CALC! for an array
    // (arrays of arrays do not exist).
    Value item(const std::vector<Value>& values)
    {
        Value v = (*this)(values);
        // A reference or an array yields its only item when it holds exactly one; a larger result
        // becomes #CALC!.
        if (v.isReference() || v.isArray()) {
            const ArrayData d = m_evaluator.toArray(v);
            if (d.items.size() != 1)
                return calcError();
            return d.items[0];
        }
        return v;
    }

private:
    // The evaluator shared with the calling function, in which parameters are bound and the body
    // is evaluated.
    Evaluator& m_evaluator;
    // The arguments of the LAMBDA call itself; its body is re-evaluated on each call rather than
    // cached.
    std::optional<Arguments> m_call;
    // Upper-cased parameter names, in the order the LAMBDA declares them.
    std::vector<std::string> m_names;
};

// LAMBDA on its own, not given to a function that calls it.
V LAMBDA(Arguments&)
{
    // Registered so that the name is known; only functions such as MAP read a LAMBDA as an
    // argument.
    return calcError();
}

// MAP(array1, [array2, ...], lambda): the lambda over the items in the same
// place of every array, which must all have one shape.
V MAP(Arguments& a)
{
    // The last argument is the lambda, with as many parameters as there are arrays. The table's
    // minimum of 2 arguments guarantees at least one array.
    const std::size_t count = a.size() - 1;
    Lambda lambda(a, count, count);
    std::vector<ArrayData> arrays;
    for (std::size_t i = 0; i < count; ++i) {
        arrays.push_back(arrayArg(a, i));
        // Every array must have the first one's shape, else #VALUE!.
        if (arrays[i].rows != arrays[0].rows || arrays[i].columns != arrays[0].columns)
            throw ErrorResult{ErrorCode::Value};
    }
    ArrayData out = blankArray(arrays[0].rows, arrays[0].columns);
    std::vector<Value> values(count);
    for (std::size_t k = 0; k < out.items.size(); ++k) {
        for (std::size_t i = 0; i < count; ++i)
            values[i] = arrays[i].items[k];
        // Item k of each array is passed, and the result keeps that same shape.
        out.items[k] = lambda.item(values);
    }
    return V::array(std::move(out));
}

// REDUCE([initial], array, lambda(accumulator, value)) and SCAN, which keeps
// every step's accumulator.
V accumulate(Arguments& a, bool everyStep)
{
    // The lambda is argument 2 and takes (accumulator, value).
    Lambda lambda(a, 2, 2);
    // A missing initial value starts as a blank. A reference given as the initial value is read
    // into its value.
    Value accumulator = a.missing(0) ? Value() : a.evaluator().dereference(a.value(0));
    const ArrayData values = arrayArg(a, 1);
    ArrayData steps = blankArray(values.rows, values.columns);
    for (std::size_t k = 0; k < values.items.size(); ++k) {
        // SCAN reduces each step to a single value through item(), so an array step becomes
        // #CALC!. REDUCE keeps the full value, so its final result may be an array. SCAN(0,
        // {1,2,3}, LAMBDA(a,v,a+v)) gives {1,3,6}.
        accumulator = everyStep ? lambda.item({accumulator, values.items[k]})
                                : a.evaluator().dereference(lambda({accumulator, values.items[k]}));
        if (everyStep)
            steps.items[k] = accumulator;
    }
    // SCAN returns every step in the shape of the values array; REDUCE returns only the last
    // accumulator, which stays the initial value when there are no values.
    return everyStep ? V::array(std::move(steps)) : accumulator;
}
V REDUCE(Arguments& a)
{
    return accumulate(a, false);
}
V SCAN(Arguments& a)
{
    return accumulate(a, true);
}

// BYROW(array, lambda(row)) and BYCOL: one value per row or column.
V byLine(Arguments& a, bool rows)
{
    Lambda lambda(a, 1, 1);
    const ArrayData d = arrayArg(a, 0);
    const std::int32_t lines = rows ? d.rows : d.columns;
    const std::int32_t length = rows ? d.columns : d.rows;
    // BYROW returns a single column with one value per row, and BYCOL a single row with one value
    // per column.
    ArrayData out = rows ? blankArray(lines, 1) : blankArray(1, lines);
    for (std::int32_t line = 0; line < lines; ++line) {
        // Each row is passed as a 1 x length array, each column as a length x 1 array.
        ArrayData items = rows ? blankArray(1, length) : blankArray(length, 1);
        for (std::int32_t k = 0; k < length; ++k)
            items.items[static_cast<std::size_t>(k)] = rows ? at(d, line, k) : at(d, k, line);
        out.items[static_cast<std::size_t>(line)] = lambda.item({V::array(std::move(items))});
    }
    return V::array(std::move(out));
}
V BYROW(Arguments& a)
{
    return byLine(a, true);
}
V BYCOL(Arguments& a)
{
    return byLine(a, false);
}

// MAKEARRAY(rows, columns, lambda(row, column)), counting from 1.
V MAKEARRAY(Arguments& a)
{
    // The dimensions are checked before the lambda is looked at.
    const std::int32_t rows = dimension(a.number(0));
    const std::int32_t columns = dimension(a.number(1));
    checkSize(rows, columns);
    Lambda lambda(a, 2, 2);
    ArrayData out = blankArray(rows, columns);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c)
            cell(out, r, c) = lambda.item({V::number(r + 1), V::number(c + 1)});
    return V::array(std::move(out));
}

// The fields are name, fewest and most arguments, implementation, volatility and arrayArguments.
// Only RANDARRAY is volatile. Every entry but SEQUENCE, RANDARRAY, MUNIT and LAMBDA sets
// arrayArguments.
constexpr FunctionInfo kFunctions[] = {
    {"SEQUENCE", 1, 4, SEQUENCE},
    {"RANDARRAY", 0, 5, RANDARRAY, true},
    {"FILTER", 2, 3, FILTER, false, true},
    {"SORT", 1, 4, SORT, false, true},
    {"SORTBY", 2, 255, SORTBY, false, true},
    {"UNIQUE", 1, 3, UNIQUE, false, true},
    {"CHOOSEROWS", 2, 255, CHOOSEROWS, false, true},
    {"CHOOSECOLS", 2, 255, CHOOSECOLS, false, true},
    {"TAKE", 2, 3, TAKE, false, true},
    {"DROP", 2, 3, DROP, false, true},
    {"HSTACK", 1, 254, HSTACK, false, true},
    {"VSTACK", 1, 254, VSTACK, false, true},
    {"TOCOL", 1, 3, TOCOL, false, true},
    {"TOROW", 1, 3, TOROW, false, true},
    {"WRAPROWS", 2, 3, WRAPROWS, false, true},
    {"WRAPCOLS", 2, 3, WRAPCOLS, false, true},
    {"EXPAND", 2, 4, EXPAND, false, true},
    {"MMULT", 2, 2, MMULT, false, true},
    {"MDETERM", 1, 1, MDETERM, false, true},
    {"MINVERSE", 1, 1, MINVERSE, false, true},
    {"MUNIT", 1, 1, MUNIT},
    {"LAMBDA", 1, 254, LAMBDA},
    {"MAP", 2, 254, MAP, false, true},
    {"REDUCE", 3, 3, REDUCE, false, true},
    {"SCAN", 3, 3, SCAN, false, true},
    {"BYROW", 2, 2, BYROW, false, true},
    {"BYCOL", 2, 2, BYCOL, false, true},
    {"MAKEARRAY", 3, 3, MAKEARRAY, false, true},
};

} // namespace

// Hands the whole table to the shared registry.
void registerArrayFunctions()
{
    registerFunctions(kFunctions, std::size(kFunctions));
}

} // namespace phonalyx::spreadsheet::formula
