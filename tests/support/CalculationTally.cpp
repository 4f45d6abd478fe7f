#include "CalculationTally.h"

#include "spreadsheet/formula/Tokenizer.h"
#include "spreadsheet/formula/Value.h"

#include <iomanip>
#include <ostream>

namespace phonalyx::test {

namespace formula = spreadsheet::formula;

std::set<std::string> functionsOf(std::string_view text)
{
    std::set<std::string> names;
    for (const auto& t : formula::tokenize(text))
        if (t.kind == formula::Token::Kind::Function)
            names.insert(formula::upperText(t.body(text)));
    if (names.empty())
        names.insert("(operators only)");
    return names;
}

bool callsVolatileFunction(const std::set<std::string>& functions)
{
    for (const char* name :
         {"NOW", "TODAY", "RAND", "RANDBETWEEN", "OFFSET", "INDIRECT", "CELL", "INFO"})
        if (functions.count(name))
            return true;
    return false;
}

void CalculationTally::add(const std::set<std::string>& functions, bool agreed)
{
    ++m_total.cells;
    m_total.agreed += agreed;
    for (const auto& f : functions) {
        ++m_byFunction[f].cells;
        m_byFunction[f].agreed += agreed;
    }
}

void CalculationTally::print(std::ostream& out) const
{
    for (const auto& [name, count] : m_byFunction)
        out << "  " << std::left << std::setw(18) << name << count.agreed << "/" << count.cells
            << "\n";
    out << "  all: " << m_total.agreed << "/" << m_total.cells << "\n";
}

} // namespace phonalyx::test
