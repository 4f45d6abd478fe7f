// Logical and information functions.

#include "Functions.h"

#include <algorithm>
#include <cmath>

namespace phonalyx::spreadsheet::formula {

namespace {

using V = Value;

V pick(Arguments& a, std::size_t i)
{
    if (a.missing(i))
        return i < a.size() ? V::number(0) : V::boolean(false);
    return a.value(i);
}

V IF(Arguments& a)
{
    Value condition = a.value(0);
    if (a.evaluator().arrayMode())
        condition = a.evaluator().dereference(condition);
    else
        condition = a.evaluator().scalar(condition);
    if (condition.isArray()) {
        ArrayData data = condition.asArray();
        const ArrayData yes = a.evaluator().toArray(a.evaluator().dereference(pick(a, 1)));
        const ArrayData no = a.evaluator().toArray(a.evaluator().dereference(pick(a, 2)));
        auto item = [](const ArrayData& d, std::size_t k, std::int32_t columns) {
            if (d.items.size() == 1)
                return d.items[0];
            const auto r = static_cast<std::int32_t>(k) / columns;
            const auto c = static_cast<std::int32_t>(k) % columns;
            const std::int32_t rr = d.rows == 1 ? 0 : r, cc = d.columns == 1 ? 0 : c;
            if (rr >= d.rows || cc >= d.columns)
                return V::error(ErrorCode::NA);
            return d.items[static_cast<std::size_t>(rr * d.columns + cc)];
        };
        for (std::size_t k = 0; k < data.items.size(); ++k) {
            const Value c = data.items[k];
            if (c.isError())
                continue;
            try {
                data.items[k] =
                    toBoolean(c) ? item(yes, k, data.columns) : item(no, k, data.columns);
            } catch (const ErrorResult& e) {
                data.items[k] = V::error(e.code);
            }
        }
        return V::array(std::move(data));
    }
    if (condition.isError())
        return condition;
    bool truth = false;
    if (condition.isText()) {
        truth = toBoolean(condition);
    } else {
        truth = toBoolean(condition);
    }
    return pick(a, truth ? 1 : 2);
}

V logical(Arguments& a, int kind) // 0 AND, 1 OR, 2 XOR
{
    int seen = 0, trues = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.missing(i))
            continue;
        const Value v = a.value(i);
        a.evaluator().forEach(v, [&](const Value& item, bool fromReference) {
            if (item.isError())
                throw ErrorResult{item.asError()};
            if (item.isText()) {
                if (fromReference)
                    return true;
                toBoolean(item); // "TRUE" and "FALSE" count, other text is #VALUE!
            }
            if (item.isBlank())
                return true;
            ++seen;
            trues += toBoolean(item) ? 1 : 0;
            return true;
        });
    }
    if (seen == 0)
        throw ErrorResult{ErrorCode::Value};
    if (kind == 0)
        return V::boolean(trues == seen);
    if (kind == 1)
        return V::boolean(trues > 0);
    return V::boolean(trues % 2 == 1);
}
V AND(Arguments& a)
{
    return logical(a, 0);
}
V OR(Arguments& a)
{
    return logical(a, 1);
}
V XOR(Arguments& a)
{
    return logical(a, 2);
}
V NOT(Arguments& a)
{
    return V::boolean(!a.boolean(0));
}
V TRUE_(Arguments&)
{
    return V::boolean(true);
}
V FALSE_(Arguments&)
{
    return V::boolean(false);
}
V IFERROR(Arguments& a)
{
    const Value v = a.scalar(0);
    return v.isError() ? pick(a, 1) : v;
}
V IFNA(Arguments& a)
{
    const Value v = a.scalar(0);
    return v.isError() && v.asError() == ErrorCode::NA ? pick(a, 1) : v;
}
V IFS(Arguments& a)
{
    if (a.size() % 2)
        throw ErrorResult{ErrorCode::NA};
    for (std::size_t i = 0; i + 1 < a.size(); i += 2)
        if (a.boolean(i))
            return a.value(i + 1);
    return V::error(ErrorCode::NA);
}
V SWITCH(Arguments& a)
{
    const Value subject = a.scalar(0);
    if (subject.isError())
        return subject;
    std::size_t i = 1;
    for (; i + 1 < a.size(); i += 2) {
        const Value candidate = a.scalar(i);
        if (candidate.isError())
            return candidate;
        if (compareValues(subject, candidate) == 0 && subject.type() == candidate.type())
            return a.value(i + 1);
    }
    return i < a.size() ? a.value(i) : V::error(ErrorCode::NA);
}

V isType(Arguments& a, bool (*test)(const Value&))
{
    Value v = a.value(0);
    if (v.isReference())
        v = a.evaluator().scalar(v);
    else if (v.isArray())
        v = a.evaluator().scalar(v);
    return V::boolean(test(v));
}
V ISBLANK(Arguments& a)
{
    return isType(a, [](const Value& v) { return v.isBlank(); });
}
V ISERROR(Arguments& a)
{
    return isType(a, [](const Value& v) { return v.isError(); });
}
V ISERR(Arguments& a)
{
    return isType(a, [](const Value& v) { return v.isError() && v.asError() != ErrorCode::NA; });
}
V ISNA(Arguments& a)
{
    return isType(a, [](const Value& v) { return v.isError() && v.asError() == ErrorCode::NA; });
}
V ISNUMBER(Arguments& a)
{
    return isType(a, [](const Value& v) { return v.isNumber(); });
}
V ISTEXT(Arguments& a)
{
    return isType(a, [](const Value& v) { return v.isText(); });
}
V ISNONTEXT(Arguments& a)
{
    return isType(a, [](const Value& v) { return !v.isText(); });
}
V ISLOGICAL(Arguments& a)
{
    return isType(a, [](const Value& v) { return v.isBoolean(); });
}
V ISREF(Arguments& a)
{
    return V::boolean(a.value(0).isReference());
}
V parity(Arguments& a, bool even)
{
    const Value v = a.scalar(0);
    if (v.isBoolean())
        throw ErrorResult{ErrorCode::Value};
    const double n = std::trunc(toNumber(v));
    return V::boolean((std::fmod(std::fabs(n), 2) == 0) == even);
}
V ISEVEN(Arguments& a)
{
    return parity(a, true);
}
V ISODD(Arguments& a)
{
    return parity(a, false);
}
V ISFORMULA(Arguments& a)
{
    const Area area = a.evaluator().singleArea(a.value(0));
    return V::boolean(a.evaluator().context().isFormula(
        area.firstSheet, {area.rect.firstRow, area.rect.firstColumn}));
}
// CELL(info_type, reference): what the engine knows of a cell: its address,
// row, column, contents and type. What depends on the window (the selection
// when the reference is left out) or on formatting the engine does not
// follow ("format", "width", "filename" ...) is not calculated: the cached
// result stands.
V CELL(Arguments& a)
{
    const std::string info = upperText(a.text(0));
    static constexpr std::string_view kKnown[] = {"ADDRESS",  "COL",    "COLOR",       "CONTENTS",
                                                  "FILENAME", "FORMAT", "PARENTHESES", "PREFIX",
                                                  "PROTECT",  "ROW",    "TYPE",        "WIDTH"};
    if (std::find(std::begin(kKnown), std::end(kKnown), info) == std::end(kKnown))
        throw ErrorResult{ErrorCode::Value};
    if (a.missing(1))
        throw CalculationFailure("CELL without a reference reads the window's selection");
    Evaluator& e = a.evaluator();
    const Value reference = a.value(1);
    if (!reference.isReference())
        throw ErrorResult{ErrorCode::Value};
    const Area area = reference.asAreas()[0];
    const CellRef first{area.rect.firstRow, area.rect.firstColumn};
    if (info == "ROW")
        return V::number(first.row);
    if (info == "COL")
        return V::number(first.column);
    if (info == "ADDRESS" && area.firstSheet == e.sheet())
        return V::text("$" + columnLetters(first.column) + "$" + std::to_string(first.row));
    if (info == "CONTENTS" || info == "TYPE") {
        const Value v = e.context().cellValue(area.firstSheet, first);
        if (info == "CONTENTS")
            return v.isBlank() ? V::number(0) : v;
        return V::text(v.isBlank() ? "b" : v.isText() ? "l" : "v");
    }
    throw CalculationFailure("CELL(\"" + a.text(0) +
                             "\") reads what the engine does not follow of a cell");
}

V TYPE(Arguments& a)
{
    Value v = a.value(0);
    if (v.isReference()) {
        if (v.asAreas().size() > 1 || v.asAreas()[0].rows() * v.asAreas()[0].columns() > 1)
            return V::number(16);
        v = a.evaluator().scalar(v);
    }
    switch (v.type()) {
    case Value::Type::Blank:
    case Value::Type::Number:
        return V::number(1);
    case Value::Type::Text:
        return V::number(2);
    case Value::Type::Boolean:
        return V::number(4);
    case Value::Type::Error:
        return V::number(16);
    default:
        return V::number(64);
    }
}
V ERROR_TYPE(Arguments& a)
{
    const Value v = a.scalar(0);
    if (!v.isError())
        return V::error(ErrorCode::NA);
    return V::number(errorNumber(v.asError()));
}
V NA(Arguments&)
{
    return V::error(ErrorCode::NA);
}
V N(Arguments& a)
{
    const Value v = a.scalar(0);
    if (v.isError())
        return v;
    if (v.isNumber() || v.isBoolean())
        return V::number(v.asNumber());
    return V::number(0);
}
V SHEET(Arguments& a)
{
    if (a.size() == 0)
        return V::number(a.evaluator().sheet() + 1);
    const Value v = a.value(0);
    if (v.isReference())
        return V::number(v.asAreas()[0].firstSheet + 1);
    const int s = a.evaluator().context().sheetIndex(toText(a.evaluator().scalar(v)));
    if (s < 0)
        return V::error(ErrorCode::NA);
    return V::number(s + 1);
}
V SHEETS(Arguments& a)
{
    if (a.size() == 0)
        return V::number(a.evaluator().context().sheetCount());
    const Value v = a.value(0);
    if (!v.isReference())
        return V::error(ErrorCode::Value);
    const auto& area = v.asAreas()[0];
    return V::number(area.lastSheet - area.firstSheet + 1);
}

// LET(name1, value1, [name2, value2, ...], calculation): each value is
// calculated once, and the names stand for them in what follows.
V LET(Arguments& a)
{
    if (a.size() % 2 == 0)
        throw ErrorResult{ErrorCode::Value};
    Evaluator::LocalNames names(a.evaluator());
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
        const NameSpec* name = a.nameArgument(i);
        if (!name)
            throw ErrorResult{ErrorCode::Value};
        names.bind(upperText(name->name), a.value(i + 1));
    }
    return a.value(a.size() - 1);
}

constexpr FunctionInfo kFunctions[] = {
    {"LET", 3, 253, LET},
    {"CELL", 1, 2, CELL},
    {"IF", 1, 3, IF},
    {"AND", 1, 255, AND},
    {"OR", 1, 255, OR},
    {"XOR", 1, 255, XOR},
    {"NOT", 1, 1, NOT},
    {"TRUE", 0, 0, TRUE_},
    {"FALSE", 0, 0, FALSE_},
    {"IFERROR", 2, 2, IFERROR},
    {"IFNA", 2, 2, IFNA},
    {"IFS", 2, 254, IFS},
    {"SWITCH", 3, 254, SWITCH},
    {"ISBLANK", 1, 1, ISBLANK},
    {"ISERROR", 1, 1, ISERROR},
    {"ISERR", 1, 1, ISERR},
    {"ISNA", 1, 1, ISNA},
    {"ISNUMBER", 1, 1, ISNUMBER},
    {"ISTEXT", 1, 1, ISTEXT},
    {"ISNONTEXT", 1, 1, ISNONTEXT},
    {"ISLOGICAL", 1, 1, ISLOGICAL},
    {"ISREF", 1, 1, ISREF},
    {"ISEVEN", 1, 1, ISEVEN},
    {"ISODD", 1, 1, ISODD},
    {"ISFORMULA", 1, 1, ISFORMULA},
    {"TYPE", 1, 1, TYPE},
    {"ERROR.TYPE", 1, 1, ERROR_TYPE},
    {"NA", 0, 0, NA},
    {"N", 1, 1, N},
    {"SHEET", 0, 1, SHEET},
    {"SHEETS", 0, 1, SHEETS},
};

} // namespace

void registerInfoFunctions()
{
    registerFunctions(kFunctions, std::size(kFunctions));
}

} // namespace phonalyx::spreadsheet::formula
