#pragma once
// The function library: each function by its name, the number of arguments
// it takes and how it is called. Families live in their own files
// (FunctionsText.cpp, FunctionsMath.cpp, ...), each registering its table.

#include "Evaluator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonalyx::spreadsheet::formula {

class Arguments;
using FunctionImpl = Value (*)(Arguments& args);

struct FunctionInfo {
    std::string_view name;
    std::uint8_t minArgs = 0;
    std::uint8_t maxArgs = 255;
    FunctionImpl impl = nullptr;
    bool isVolatile = false;
    bool arrayArguments = false; // arguments evaluate element-wise, as in SUMPRODUCT
};

// The function of that upper-case name, or null.
const FunctionInfo* findFunction(std::string_view name);
// The arguments (bit i for argument i) that take a single value, so that in
// an array formula the function is applied item by item to arrays given
// there: every argument of functions of single values, the looked-up value
// of the lookups; 0 for functions that take arrays as they are.
std::uint32_t itemByItemArguments(const FunctionInfo& function);
// Every known function, for listing and tests.
std::vector<std::string_view> functionNames();

// The arguments of one call, evaluated when asked for (IF and IFERROR
// evaluate only what they need).
class Arguments {
public:
    // `given`: the arguments' values worked out already (one item each of
    // arrays a function is applied to item by item); else each is evaluated
    // when asked for.
    Arguments(Evaluator& evaluator, const Program& program, const Node& node,
              const std::vector<Value>* given = nullptr);

    std::size_t size() const noexcept { return m_count; }
    bool missing(std::size_t i) const;
    // The name an argument is written as (LET's names), or null for anything else.
    const NameSpec* nameArgument(std::size_t i) const;
    // The call an argument is written as (a LAMBDA given to MAP), or null for
    // anything else and for arguments worked out already.
    const Node* callArgument(std::size_t i, std::string_view function) const;
    const Program& program() const noexcept { return m_program; }
    Evaluator& evaluator() noexcept { return m_evaluator; }

    Value value(std::size_t i);  // references stay references
    Value scalar(std::size_t i); // one value; errors are returned, not thrown
    // Coercing helpers; an error value or an impossible coercion throws ErrorResult.
    double number(std::size_t i);
    double number(std::size_t i, double fallback); // fallback when absent or missing
    std::string text(std::size_t i);
    bool boolean(std::size_t i);
    bool boolean(std::size_t i, bool fallback);
    // Numbers of all arguments as SUM sees them: numbers in references and
    // arrays; numbers, booleans and numeric text given directly.
    std::vector<double> numbers(std::size_t from = 0, std::size_t to = SIZE_MAX);

private:
    Evaluator& m_evaluator;
    const Program& m_program;
    const Node& m_node;
    std::size_t m_count;
    const std::vector<Value>* m_given;
};

// Numbers of the first two arguments taken in pairs (equally many items
// needed, else #N/A); positions where either holds no number are left out.
void numberPairs(Arguments& args, std::vector<double>& xs, std::vector<double>& ys);

// A function's numeric result: #NUM! when it is not a finite number.
Value numberResult(double n);

// A number argument used as a whole count or code: truncated, and kept
// within +-2^30 so that any value, however large, converts safely.
int wholeNumber(double n);

// Coercions as operators apply them; throw ErrorResult.
double toNumber(const Value& value, bool date1904 = false);
std::string toText(const Value& value);
bool toBoolean(const Value& value);

// Registration of a family's functions.
void registerFunctions(const FunctionInfo* table, std::size_t count);
void registerTextFunctions();
void registerMathFunctions();
void registerStatisticsFunctions();
void registerLookupFunctions();
void registerDateFunctions();
void registerFinancialFunctions();
void registerInfoFunctions();
void registerUnitFunctions();
void registerArrayFunctions();
void registerDistributionFunctions();
void registerEngineeringFunctions();
void registerDatabaseFunctions();
void registerRegressionFunctions();
void registerSubtotalFunctions();
void registerBondFunctions();
void registerComplexFunctions();

// Matching of criteria as COUNTIF and SUMIF use them ("<5", "a*", 3).
class Criterion {
public:
    explicit Criterion(const Value& criterion, bool date1904 = false);
    bool matches(const Value& cell) const;

private:
    Operator m_op = Operator::Equal;
    Value m_value;
    bool m_wildcard = false;
};

// Wildcard match of * ? and ~ escapes, ignoring case.
bool wildcardMatch(std::string_view pattern, std::string_view text);

} // namespace phonalyx::spreadsheet::formula
