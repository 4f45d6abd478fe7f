#pragma once
// For the tests that calculate the real workbooks' formulas afresh: the
// functions a formula calls, and how many cells agree with the stored
// results, in all and function by function.

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace phonalyx::test {

// The functions a formula in the engine's syntax calls, upper-cased;
// "(operators only)" for one that calls none.
std::set<std::string> functionsOf(std::string_view formula);

// Whether any of `functions` is volatile (NOW, RAND, OFFSET, CELL ...): its
// result changes at every calculation, so no stored result agrees with it.
bool callsVolatileFunction(const std::set<std::string>& functions);

class CalculationTally {
public:
    struct Count {
        int cells = 0;
        int agreed = 0;
    };

    void add(const std::set<std::string>& functions, bool agreed);
    const Count& total() const noexcept { return m_total; }
    // One line per function, then the total.
    void print(std::ostream& out) const;

private:
    std::map<std::string, Count> m_byFunction;
    Count m_total;
};

} // namespace phonalyx::test
