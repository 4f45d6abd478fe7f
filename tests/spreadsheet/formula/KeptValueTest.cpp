// What the calculation keeps of a formula's result gives back the same value,
// whichever kind it is and wherever it is held.

#include "spreadsheet/formula/KeptValue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace phonalyx::spreadsheet;
using namespace phonalyx::spreadsheet::formula;

TEST(FormulaKeptValue, GivesBackWhatItKept)
{
    const std::vector<Value> values = {
        Value(),
        Value::number(0),
        Value::number(-1.5e300),
        Value::number(123456789.125),
        Value::boolean(true),
        Value::boolean(false),
        Value::error(ErrorCode::Div0),
        Value::error(ErrorCode::Calc),
        Value::text(""),
        Value::text("3569377x"),
        Value::text(std::string(14, 'a')), // the longest held in place
        Value::text(std::string(15, 'b')),
        Value::text(std::string(100, 'c') + "\xC3\xA9"),
        Value::array(ArrayData{1, 2, {Value::number(1), Value::text("two")}}),
        Value::reference(Area{0, 0, CellRect{1, 1, 3, 2}}),
    };
    std::vector<KeptValue> kept(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        kept[i] = Value::text(std::string(40, 'z')); // replaced, not leaked
        kept[i] = values[i];
    }
    // Moved as a vector of formula states is when it grows.
    std::vector<KeptValue> moved;
    for (auto& k : kept)
        moved.push_back(std::move(k));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Value back = moved[i].get();
        EXPECT_EQ(back.type(), values[i].type()) << i;
        EXPECT_TRUE(back == values[i]) << i;
        EXPECT_TRUE(kept[i].get().isBlank()) << i; // what was moved from is empty
    }
}
