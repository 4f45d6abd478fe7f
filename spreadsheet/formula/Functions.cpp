#include "Functions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace phonalyx::spreadsheet::formula {

namespace {

using Registry = std::map<std::string_view, const FunctionInfo*>;

Registry& registry()
{
    static Registry functions;
    return functions;
}

void registerAll()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerTextFunctions();
        registerMathFunctions();
        registerStatisticsFunctions();
        registerLookupFunctions();
        registerDateFunctions();
        registerFinancialFunctions();
        registerInfoFunctions();
        registerArrayFunctions();
        registerDistributionFunctions();
        registerEngineeringFunctions();
        registerUnitFunctions();
        registerDatabaseFunctions();
        registerRegressionFunctions();
        registerSubtotalFunctions();
        registerBondFunctions();
        registerComplexFunctions();
    });
}

} // namespace

void registerFunctions(const FunctionInfo* table, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        registry()[table[i].name] = &table[i];
}

const FunctionInfo* findFunction(std::string_view name)
{
    registerAll();
    const auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::uint32_t itemByItemArguments(const FunctionInfo& function)
{
    // Functions of single values: text, arithmetic, dates, tests of a value,
    // conversions and distributions at a point. Those that read ranges or
    // arrays as a whole (SUM, VLOOKUP, NETWORKDAYS's holidays ...), that need
    // a reference (ROW, ISREF) or that choose what to evaluate (IF, CHOOSE)
    // are not among them.
    static const std::set<std::string_view> names = {
        "ABS",
        "ACOS",
        "ACOSH",
        "ACOT",
        "ACOTH",
        "ARABIC",
        "ASIN",
        "ASINH",
        "ATAN",
        "ATAN2",
        "ATANH",
        "BASE",
        "BIN2DEC",
        "BIN2HEX",
        "BIN2OCT",
        "BITAND",
        "BITLSHIFT",
        "BITOR",
        "BITRSHIFT",
        "BITXOR",
        "CEILING",
        "CEILING.MATH",
        "CEILING.PRECISE",
        "CHAR",
        "CLEAN",
        "CODE",
        "COMBIN",
        "COMBINA",
        "COS",
        "COSH",
        "COT",
        "COTH",
        "CSC",
        "CSCH",
        "DATE",
        "DATEDIF",
        "DATEVALUE",
        "DAY",
        "DAYS",
        "DAYS360",
        "DEC2BIN",
        "DEC2HEX",
        "DEC2OCT",
        "DECIMAL",
        "DEGREES",
        "DELTA",
        "DOLLAR",
        "EDATE",
        "EOMONTH",
        "ERF",
        "ERFC",
        "ERROR.TYPE",
        "EVEN",
        "EXACT",
        "EXP",
        "FACT",
        "FACTDOUBLE",
        "FIND",
        "FINDB",
        "FIXED",
        "FLOOR",
        "FLOOR.MATH",
        "FLOOR.PRECISE",
        "GESTEP",
        "HEX2BIN",
        "HEX2DEC",
        "HEX2OCT",
        "HOUR",
        "IFERROR",
        "IFNA",
        "INT",
        "ISBLANK",
        "ISERR",
        "ISERROR",
        "ISEVEN",
        "ISLOGICAL",
        "ISNA",
        "ISNONTEXT",
        "ISNUMBER",
        "ISO.CEILING",
        "ISODD",
        "ISOWEEKNUM",
        "ISTEXT",
        "LEFT",
        "LEFTB",
        "LEN",
        "LENB",
        "LN",
        "LOG",
        "LOG10",
        "LOWER",
        "MID",
        "MIDB",
        "MINUTE",
        "MOD",
        "MONTH",
        "MROUND",
        "N",
        "NOT",
        "NUMBERVALUE",
        "OCT2BIN",
        "OCT2DEC",
        "OCT2HEX",
        "ODD",
        "PERMUT",
        "POWER",
        "PROPER",
        "QUOTIENT",
        "RADIANS",
        "REPLACE",
        "REPLACEB",
        "REPT",
        "RIGHT",
        "RIGHTB",
        "ROMAN",
        "ROUND",
        "ROUNDDOWN",
        "ROUNDUP",
        "SEARCH",
        "SEARCHB",
        "SEC",
        "SECH",
        "SECOND",
        "SIGN",
        "SIN",
        "SINH",
        "SQRT",
        "SQRTPI",
        "SUBSTITUTE",
        "T",
        "TAN",
        "TANH",
        "TEXT",
        "TEXTAFTER",
        "TEXTBEFORE",
        "TIME",
        "TIMEVALUE",
        "TRIM",
        "TRUNC",
        "UNICHAR",
        "UNICODE",
        "UPPER",
        "VALUE",
        "VALUETOTEXT",
        "WEEKDAY",
        "WEEKNUM",
        "YEAR",
        "YEARFRAC",
        "NORM.DIST",
        "NORMDIST",
        "NORM.S.DIST",
        "NORMSDIST",
        "NORM.INV",
        "NORMINV",
        "NORM.S.INV",
        "NORMSINV",
        "STANDARDIZE",
        "T.DIST",
        "T.DIST.2T",
        "T.DIST.RT",
        "TDIST",
        "T.INV",
        "T.INV.2T",
        "TINV",
        "CHISQ.DIST",
        "CHISQ.DIST.RT",
        "CHIDIST",
        "CHISQ.INV",
        "CHISQ.INV.RT",
        "CHIINV",
        "F.DIST",
        "F.DIST.RT",
        "FDIST",
        "F.INV",
        "F.INV.RT",
        "FINV",
        "BINOM.DIST",
        "BINOMDIST",
        "POISSON.DIST",
        "POISSON",
        "EXPON.DIST",
        "EXPONDIST",
        "GAMMA",
        "GAMMALN",
        "GAMMALN.PRECISE",
        "FISHER",
        "FISHERINV",
        "PHI",
        "GAUSS",
    };
    static const std::set<std::string_view> lookups = {"VLOOKUP", "HLOOKUP", "MATCH",
                                                       "XMATCH",  "XLOOKUP", "LOOKUP"};
    if (names.count(function.name))
        return ~std::uint32_t{0};
    return lookups.count(function.name) ? 1u : 0u;
}

std::vector<std::string_view> functionNames()
{
    registerAll();
    std::vector<std::string_view> names;
    for (const auto& [name, info] : registry())
        names.push_back(name);
    return names;
}

Value numberResult(double n)
{
    if (!std::isfinite(n))
        throw ErrorResult{ErrorCode::Num};
    return Value::number(n);
}

int wholeNumber(double n)
{
    constexpr double kLimit = 1073741824.0; // 2^30
    if (!(n == n))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(n, -kLimit, kLimit)));
}

double toNumber(const Value& value, bool date1904)
{
    switch (value.type()) {
    case Value::Type::Blank:
        return 0;
    case Value::Type::Number:
    case Value::Type::Boolean:
        return value.asNumber();
    case Value::Type::Text:
        if (const auto n = textToNumber(value.asText(), date1904))
            return *n;
        throw ErrorResult{ErrorCode::Value};
    case Value::Type::Error:
        throw ErrorResult{value.asError()};
    default:
        throw ErrorResult{ErrorCode::Value};
    }
}

std::string toText(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Blank:
        return {};
    case Value::Type::Number:
        return numberToText(value.asNumber());
    case Value::Type::Boolean:
        return value.asBoolean() ? "TRUE" : "FALSE";
    case Value::Type::Text:
        return value.asText();
    case Value::Type::Error:
        throw ErrorResult{value.asError()};
    default:
        throw ErrorResult{ErrorCode::Value};
    }
}

bool toBoolean(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Blank:
        return false;
    case Value::Type::Number:
    case Value::Type::Boolean:
        return value.asNumber() != 0;
    case Value::Type::Text: {
        const std::string upper = upperText(value.asText());
        if (upper == "TRUE")
            return true;
        if (upper == "FALSE")
            return false;
        throw ErrorResult{ErrorCode::Value};
    }
    case Value::Type::Error:
        throw ErrorResult{value.asError()};
    default:
        throw ErrorResult{ErrorCode::Value};
    }
}

Arguments::Arguments(Evaluator& evaluator, const Program& program, const Node& node,
                     const std::vector<Value>* given)
    : m_evaluator(evaluator)
    , m_program(program)
    , m_node(node)
    , m_count(node.childCount)
    , m_given(given)
{}

bool Arguments::missing(std::size_t i) const
{
    return i >= m_count ||
           m_program.nodes[m_program.children[m_node.firstChild + i]].kind == Node::Kind::Missing;
}

const NameSpec* Arguments::nameArgument(std::size_t i) const
{
    if (i >= m_count)
        return nullptr;
    const Node& node = m_program.nodes[m_program.children[m_node.firstChild + i]];
    if (node.kind != Node::Kind::Name || m_program.names[node.index].sheet != -1)
        return nullptr;
    return &m_program.names[node.index];
}

const Node* Arguments::callArgument(std::size_t i, std::string_view function) const
{
    if (i >= m_count || m_given)
        return nullptr;
    const Node& node = m_program.nodes[m_program.children[m_node.firstChild + i]];
    if (node.kind != Node::Kind::Function || m_program.functions[node.index]->name != function)
        return nullptr;
    return &node;
}

Value Arguments::value(std::size_t i)
{
    if (i >= m_count)
        return Value();
    if (m_given)
        return (*m_given)[i];
    return m_evaluator.evaluate(m_program.children[m_node.firstChild + i]);
}

Value Arguments::scalar(std::size_t i)
{
    const bool wasArray = m_evaluator.arrayMode();
    Value v = value(i);
    if (v.isReference() && wasArray)
        v = m_evaluator.dereference(v);
    return m_evaluator.scalar(v);
}

double Arguments::number(std::size_t i)
{
    return toNumber(scalar(i), m_evaluator.context().date1904());
}

double Arguments::number(std::size_t i, double fallback)
{
    if (missing(i))
        return fallback;
    return number(i);
}

std::string Arguments::text(std::size_t i)
{
    return toText(scalar(i));
}

bool Arguments::boolean(std::size_t i)
{
    return toBoolean(scalar(i));
}

bool Arguments::boolean(std::size_t i, bool fallback)
{
    if (missing(i))
        return fallback;
    return boolean(i);
}

std::vector<double> Arguments::numbers(std::size_t from, std::size_t to)
{
    std::vector<double> out;
    for (std::size_t i = from; i < std::min(to, m_count); ++i) {
        if (missing(i))
            continue;
        const Value v = value(i);
        if (v.isError())
            throw ErrorResult{v.asError()};
        m_evaluator.forEach(v, [&](const Value& item, bool fromReference) {
            if (item.isError())
                throw ErrorResult{item.asError()};
            if (item.isNumber())
                out.push_back(item.asNumber());
            else if (!fromReference && (item.isBoolean() || item.isText()))
                out.push_back(toNumber(item, m_evaluator.context().date1904()));
            return true;
        });
    }
    return out;
}

void numberPairs(Arguments& a, std::vector<double>& xs, std::vector<double>& ys)
{
    const Value first = a.value(0), second = a.value(1);
    if (first.isError())
        throw ErrorResult{first.asError()};
    if (second.isError())
        throw ErrorResult{second.asError()};
    const ArrayData x = a.evaluator().toArray(first);
    const ArrayData y = a.evaluator().toArray(second);
    if (x.items.size() != y.items.size())
        throw ErrorResult{ErrorCode::NA};
    for (std::size_t i = 0; i < x.items.size(); ++i) {
        if (x.items[i].isError())
            throw ErrorResult{x.items[i].asError()};
        if (y.items[i].isError())
            throw ErrorResult{y.items[i].asError()};
        if (x.items[i].isNumber() && y.items[i].isNumber()) {
            xs.push_back(x.items[i].asNumber());
            ys.push_back(y.items[i].asNumber());
        }
    }
}

bool wildcardMatch(std::string_view pattern, std::string_view text)
{
    // Iterative match with backtracking to the last star; compares folded text.
    const std::string p = upperText(pattern);
    const std::string t = upperText(text);
    std::size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    while (j < t.size()) {
        if (i < p.size() && p[i] == '~' && i + 1 < p.size() &&
            (p[i + 1] == '*' || p[i + 1] == '?' || p[i + 1] == '~')) {
            if (p[i + 1] == t[j]) {
                i += 2;
                ++j;
                continue;
            }
        } else if (i < p.size() && p[i] == '*') {
            star = i++;
            mark = j;
            continue;
        } else if (i < p.size() && (p[i] == '?' || p[i] == t[j])) {
            if (p[i] == '?') {
                // ? takes one character, a whole UTF-8 sequence.
                ++j;
                while (j < t.size() && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80)
                    ++j;
                ++i;
                continue;
            }
            ++i;
            ++j;
            continue;
        }
        if (star == std::string::npos)
            return false;
        i = star + 1;
        j = ++mark;
    }
    while (i < p.size() && p[i] == '*')
        ++i;
    return i == p.size();
}

Criterion::Criterion(const Value& criterion, bool date1904)
{
    if (!criterion.isText()) {
        m_value = criterion.isBlank() ? Value::number(0) : criterion;
        return;
    }
    std::string_view s = criterion.asText();
    if (s.rfind("<=", 0) == 0) {
        m_op = Operator::LessEqual;
        s.remove_prefix(2);
    } else if (s.rfind(">=", 0) == 0) {
        m_op = Operator::GreaterEqual;
        s.remove_prefix(2);
    } else if (s.rfind("<>", 0) == 0) {
        m_op = Operator::NotEqual;
        s.remove_prefix(2);
    } else if (s.rfind("<", 0) == 0) {
        m_op = Operator::Less;
        s.remove_prefix(1);
    } else if (s.rfind(">", 0) == 0) {
        m_op = Operator::Greater;
        s.remove_prefix(1);
    } else if (s.rfind("=", 0) == 0) {
        s.remove_prefix(1);
    }
    if (const auto n = textToNumber(s, date1904)) {
        m_value = Value::number(*n);
    } else if (const auto e = parseErrorText(s)) {
        m_value = Value::error(*e);
    } else if (upperText(s) == "TRUE" || upperText(s) == "FALSE") {
        m_value = Value::boolean(upperText(s) == "TRUE");
    } else {
        m_value = Value::text(std::string(s));
        m_wildcard = (m_op == Operator::Equal || m_op == Operator::NotEqual) &&
                     s.find_first_of("*?~") != std::string_view::npos;
    }
}

bool Criterion::matches(const Value& cell) const
{
    if (m_value.isText() && m_value.asText().empty()) {
        // "=" matches blank cells, "<>" everything not blank.
        const bool empty = cell.isBlank() || (cell.isText() && cell.asText().empty());
        if (m_op == Operator::Equal)
            return empty;
        if (m_op == Operator::NotEqual)
            return !empty;
    }
    if (cell.isBlank())
        return false;
    if (m_wildcard) {
        const bool hit = cell.isText() && wildcardMatch(m_value.asText(), cell.asText());
        return m_op == Operator::Equal ? hit : !hit;
    }
    const bool sameKind = cell.type() == m_value.type();
    if (!sameKind) {
        // Criteria compare like with like; "<>" matches everything else.
        if (m_op == Operator::NotEqual)
            return true;
        if (m_value.isNumber() && cell.isText() && m_op == Operator::Equal) {
            const auto n = textToNumber(cell.asText());
            return n && *n == m_value.asNumber();
        }
        return false;
    }
    if (cell.isError())
        return (m_op == Operator::Equal) == (cell.asError() == m_value.asError());
    const int c = compareValues(cell, m_value);
    switch (m_op) {
    case Operator::Equal:
        return c == 0;
    case Operator::NotEqual:
        return c != 0;
    case Operator::Less:
        return c < 0;
    case Operator::LessEqual:
        return c <= 0;
    case Operator::Greater:
        return c > 0;
    default:
        return c >= 0;
    }
}

} // namespace phonalyx::spreadsheet::formula
