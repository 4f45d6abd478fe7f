#include "Evaluator.h"

#include "Functions.h"

#include <chrono>
#include <cmath>

namespace phonalyx::spreadsheet::formula {

namespace {

constexpr int kMaxDepth = 64;
constexpr std::int64_t kMaxArrayItems = 16 * 1024 * 1024;
// Results built item by item stop lower: each item is a function call.
constexpr std::int64_t kMaxResultItems = 4 * 1024 * 1024;

bool isComparison(Operator op)
{
    return op == Operator::Equal || op == Operator::NotEqual || op == Operator::Less ||
           op == Operator::LessEqual || op == Operator::Greater || op == Operator::GreaterEqual;
}

std::optional<Value> firstError(const Value& a, const Value& b)
{
    if (a.isError())
        return a;
    if (b.isError())
        return b;
    return std::nullopt;
}

Value arithmetic(Operator op, double x, double y)
{
    switch (op) {
    case Operator::Add:
        return Value::number(x + y);
    case Operator::Subtract:
        return Value::number(x - y);
    case Operator::Multiply:
        return Value::number(x * y);
    case Operator::Divide:
        if (y == 0)
            return Value::error(ErrorCode::Div0);
        return Value::number(x / y);
    case Operator::Power: {
        if (x == 0 && y == 0)
            return Value::error(ErrorCode::Num);
        if (x == 0 && y < 0)
            return Value::error(ErrorCode::Div0);
        const double r = std::pow(x, y);
        if (std::isnan(r) || std::isinf(r))
            return Value::error(ErrorCode::Num);
        return Value::number(r);
    }
    default:
        return Value::error(ErrorCode::Value);
    }
}

std::string tableItem(std::string_view item)
{
    std::string out;
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i] == '\'' && i + 1 < item.size())
            ++i;
        out.push_back(item[i]);
    }
    while (!out.empty() && out.front() == ' ')
        out.erase(0, 1);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

double CalcContext::now()
{
    const auto seconds =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Days since 1970-01-01 plus the serial of that day (25569 in the 1900 system).
    return seconds / 86400.0 + (date1904() ? 24107.0 : 25569.0);
}

std::optional<std::int32_t> CalcContext::findExact(int, const CellRect&, const Value&)
{
    return std::nullopt;
}

RowVisibility CalcContext::rowVisibility(int, std::int32_t)
{
    return RowVisibility::Shown;
}

std::string CalcContext::formulaText(int, CellRef)
{
    return {};
}

std::shared_ptr<const Program> CalcContext::formulaProgram(int sheet, CellRef cell)
{
    const std::string text = formulaText(sheet, cell);
    if (text.empty())
        return nullptr;
    return parseFormula(text, cell, [this](std::string_view name) { return sheetIndex(name); });
}

Evaluator::Evaluator(CalcContext& context, const Program& program, int sheet, CellRef cell,
                     bool arrayFormula)
    : m_context(context)
    , m_program(program)
    , m_sheet(sheet)
    , m_cell(cell)
    , m_arrayMode(arrayFormula)
{}

Value Evaluator::run()
{
    if (!m_program.unreadable.empty())
        throw CalculationFailure("its formula cannot be read: " + m_program.unreadable);
    // A final addition or subtraction that leaves only rounding noise gives
    // zero, as the application does for the last operation of a formula.
    const Node& root = m_program.nodes[m_program.root];
    const bool sum = root.kind == Node::Kind::Binary &&
                     (root.op == Operator::Add || root.op == Operator::Subtract);
    Value left, right;
    Value result;
    if (sum) {
        left = evaluate(m_program.children[root.firstChild]);
        right = evaluate(m_program.children[root.firstChild + 1]);
        result = binary(root.op, left, right);
    } else {
        result = evaluate(m_program.root);
    }
    if (m_arrayMode) {
        if (result.isReference() || result.isArray()) {
            ArrayData data = toArray(result);
            for (auto& item : data.items)
                if (item.isBlank())
                    item = Value::number(0);
            return Value::array(std::move(data));
        }
    } else {
        result = scalar(result);
    }
    if (result.isBlank())
        return Value::number(0);
    if (result.isNumber() && sum) {
        const Value a = scalar(left);
        const Value b = scalar(right);
        if (a.isNumber() && b.isNumber()) {
            const double scale = std::max(std::fabs(a.asNumber()), std::fabs(b.asNumber()));
            if (std::fabs(result.asNumber()) < scale * 1e-15)
                return Value::number(0);
        }
    }
    if (result.isText() && result.asText().size() > 32767 * 4)
        return Value::error(ErrorCode::Value);
    return result;
}

Value Evaluator::evaluate(std::uint32_t index)
{
    const Node& node = m_program.nodes[index];
    switch (node.kind) {
    case Node::Kind::Number:
        return Value::number(m_program.numbers[node.index]);
    case Node::Kind::Text:
        return Value::text(m_program.texts[node.index]);
    case Node::Kind::Boolean:
        return Value::boolean(node.index != 0);
    case Node::Kind::Error:
        return Value::error(static_cast<ErrorCode>(node.index));
    case Node::Kind::Array:
        return Value::array(m_program.arrays[node.index]);
    case Node::Kind::Missing:
        return Value();
    case Node::Kind::Reference:
        return reference(m_program.references[node.index]);
    case Node::Kind::Name:
        return name(m_program.names[node.index]);
    case Node::Kind::Structured:
        return structuredReference(m_program.structured[node.index]);
    case Node::Kind::Unary:
        return unary(node.op, evaluate(m_program.children[node.firstChild]));
    case Node::Kind::Binary: {
        if (node.op == Operator::Range || node.op == Operator::Union ||
            node.op == Operator::Intersect) {
            const Value left = evaluate(m_program.children[node.firstChild]);
            const Value right = evaluate(m_program.children[node.firstChild + 1]);
            return binary(node.op, left, right);
        }
        // An operand naming a single cell is read as the operator would
        // read its reference, in the same order, without making the
        // reference value only to take it apart again.
        const std::uint32_t first = m_program.children[node.firstChild];
        const std::uint32_t second = m_program.children[node.firstChild + 1];
        const auto leftCell = singleCell(first);
        Value left = leftCell ? Value() : evaluate(first);
        const auto rightCell = singleCell(second);
        Value right = rightCell ? Value() : evaluate(second);
        if (leftCell)
            left = m_context.cellValue(leftCell->first, leftCell->second);
        else if (rightCell && left.isReference())
            left = dereference(left); // read before the right one, as the operator would
        if (rightCell)
            right = m_context.cellValue(rightCell->first, rightCell->second);
        return binary(node.op, left, right);
    }
    case Node::Kind::Function:
        return callFunction(node);
    case Node::Kind::UnknownFunction:
        throw CalculationFailure("it uses the function " + m_program.texts[node.index] +
                                 ", which the engine does not know");
    }
    return Value::error(ErrorCode::Value);
}

std::optional<std::pair<int, CellRef>> Evaluator::singleCell(std::uint32_t index) const
{
    const Node& node = m_program.nodes[index];
    if (node.kind != Node::Kind::Reference)
        return std::nullopt;
    const ReferenceSpec& spec = m_program.references[node.index];
    if (spec.sheets == ReferenceSpec::Sheets::External)
        return std::nullopt;
    const auto area = referenceArea(spec);
    if (!area || area->firstSheet != area->lastSheet || area->rect.firstRow != area->rect.lastRow ||
        area->rect.firstColumn != area->rect.lastColumn)
        return std::nullopt;
    return std::pair{area->firstSheet, CellRef{area->rect.firstRow, area->rect.firstColumn}};
}

Value Evaluator::reference(const ReferenceSpec& spec) const
{
    if (spec.sheets == ReferenceSpec::Sheets::External)
        throw CalculationFailure("it refers to another workbook");
    if (const auto area = referenceArea(spec))
        return Value::reference(*area);
    return Value::error(ErrorCode::Ref);
}

std::optional<Area> Evaluator::referenceArea(const ReferenceSpec& spec) const
{
    if (spec.deleted || spec.sheets == ReferenceSpec::Sheets::Missing)
        return std::nullopt;
    const std::int32_t dr = m_cell.row - m_program.origin.row;
    const std::int32_t dc = m_cell.column - m_program.origin.column;
    auto row = [&](const ReferencePart& p, bool first) {
        if (p.row == 0)
            return first ? 1 : kMaxRows;
        return p.rowAbsolute ? p.row : wrappedRow(std::int64_t{p.row} + dr);
    };
    auto column = [&](const ReferencePart& p, bool first) {
        if (p.column == 0)
            return first ? 1 : kMaxColumns;
        return p.columnAbsolute ? p.column : wrappedColumn(std::int64_t{p.column} + dc);
    };
    Area area;
    area.firstSheet = spec.sheets == ReferenceSpec::Sheets::Own ? m_sheet : spec.firstSheet;
    area.lastSheet = spec.sheets == ReferenceSpec::Sheets::Own ? m_sheet : spec.lastSheet;
    std::int32_t r1 = row(spec.first, true), r2 = row(spec.last, false);
    std::int32_t c1 = column(spec.first, true), c2 = column(spec.last, false);
    if (r1 > r2)
        std::swap(r1, r2);
    if (c1 > c2)
        std::swap(c1, c2);
    if (r1 < 1 || r2 > kMaxRows || c1 < 1 || c2 > kMaxColumns)
        return std::nullopt;
    area.rect = CellRect{r1, c1, r2, c2};
    return area;
}

Value Evaluator::name(const NameSpec& spec)
{
    if (spec.external)
        throw CalculationFailure("it refers to a name in another workbook");
    if (spec.sheet == -2)
        return Value::error(ErrorCode::Ref);
    if (spec.sheet < 0 && !m_locals.empty()) {
        const std::string upper = upperText(spec.name);
        for (auto it = m_locals.rbegin(); it != m_locals.rend(); ++it)
            if (it->first == upper)
                return it->second;
    }
    const auto program = m_context.definedName(spec.name, spec.sheet >= 0 ? spec.sheet : m_sheet);
    if (!program)
        return Value::error(ErrorCode::Name);
    if (++m_depth > kMaxDepth)
        throw CalculationFailure("its names refer to each other in a circle");
    Evaluator inner(m_context, *program, m_sheet, m_cell, m_arrayMode);
    inner.m_depth = m_depth;
    if (!program->unreadable.empty())
        throw CalculationFailure("the name " + spec.name + " cannot be read");
    Value result = inner.evaluate(program->root);
    --m_depth;
    return result;
}

Value Evaluator::structuredReference(const StructuredSpec& spec)
{
    const auto table =
        spec.table.empty() ? m_context.tableAt(m_sheet, m_cell) : m_context.table(spec.table);
    if (!table)
        return Value::error(ErrorCode::Ref);
    std::string_view content = spec.text;
    if (content.size() >= 2)
        content = content.substr(1, content.size() - 2);
    std::vector<std::string> items;
    std::vector<char> joins; // ':' between two column items
    if (content.find('[') == std::string_view::npos) {
        items.push_back(std::string(content));
    } else {
        std::size_t i = 0;
        while (i < content.size()) {
            if (content[i] == '[') {
                const std::size_t end = bracketGroupEnd(content, i);
                items.push_back(std::string(content.substr(i + 1, end - i - 2)));
                i = end;
            } else {
                if (content[i] == ':')
                    joins.push_back(static_cast<char>(items.size()));
                ++i;
            }
        }
    }
    enum { Data = 1, Headers = 2, Totals = 4, ThisRow = 8 };
    int rows = 0;
    std::vector<std::size_t> cols;
    for (auto& raw : items) {
        std::string item = tableItem(raw);
        if (!item.empty() && item.front() == '@') {
            rows |= ThisRow;
            item = tableItem(item.substr(1));
            if (item.empty())
                continue;
            if (item.front() == '[' && item.back() == ']')
                item = tableItem(item.substr(1, item.size() - 2));
        }
        if (!item.empty() && item.front() == '#') {
            const std::string special = upperText(item);
            if (special == "#ALL")
                rows |= Data | Headers | Totals;
            else if (special == "#DATA")
                rows |= Data;
            else if (special == "#HEADERS")
                rows |= Headers;
            else if (special == "#TOTALS")
                rows |= Totals;
            else if (special == "#THIS ROW")
                rows |= ThisRow;
            else
                return Value::error(ErrorCode::Ref);
            continue;
        }
        if (item.empty())
            continue;
        std::size_t found = table->columns.size();
        for (std::size_t c = 0; c < table->columns.size(); ++c)
            if (compareText(table->columns[c], item) == 0)
                found = c;
        if (found == table->columns.size())
            return Value::error(ErrorCode::Ref);
        cols.push_back(found);
    }
    if (rows == 0)
        rows = Data;
    const CellRect& ref = table->ref;
    CellRect rect = ref;
    const std::int32_t dataFirst = ref.firstRow + table->headerRows;
    const std::int32_t dataLast = ref.lastRow - table->totalsRows;
    if (rows & ThisRow) {
        if (m_cell.row < dataFirst || m_cell.row > dataLast || table->sheet != m_sheet)
            return Value::error(ErrorCode::Value);
        rect.firstRow = rect.lastRow = m_cell.row;
    } else {
        rect.firstRow = (rows & Headers) ? ref.firstRow : (rows & Data) ? dataFirst : dataLast + 1;
        rect.lastRow = (rows & Totals) ? ref.lastRow : (rows & Data) ? dataLast : dataFirst - 1;
        if (((rows & Headers) && table->headerRows == 0 && !(rows & Data)) ||
            ((rows & Totals) && table->totalsRows == 0 && !(rows & Data)) ||
            rect.firstRow > rect.lastRow)
            return Value::error(ErrorCode::Ref);
    }
    if (!cols.empty()) {
        const auto [lo, hi] = std::minmax_element(cols.begin(), cols.end());
        rect.firstColumn = ref.firstColumn + static_cast<std::int32_t>(*lo);
        rect.lastColumn = ref.firstColumn + static_cast<std::int32_t>(*hi);
    }
    return Value::reference(Area{table->sheet, table->sheet, rect});
}

Value Evaluator::unary(Operator op, const Value& operand)
{
    const Value v = dereference(operand);
    if (v.isArray()) {
        ArrayData data = v.asArray();
        for (auto& item : data.items)
            item = unary(op, item);
        return Value::array(std::move(data));
    }
    if (v.isError())
        return v;
    try {
        const double n = toNumber(v, m_context.date1904());
        switch (op) {
        case Operator::Negate:
            return Value::number(-n);
        case Operator::Percent:
            return Value::number(n / 100);
        default:
            return Value::number(n);
        }
    } catch (const ErrorResult& e) {
        return Value::error(e.code);
    }
}

Value Evaluator::binary(Operator op, const Value& left, const Value& right)
{
    if (op == Operator::Range || op == Operator::Union || op == Operator::Intersect) {
        if (left.isError())
            return left;
        if (right.isError())
            return right;
        if (!left.isReference() || !right.isReference())
            return Value::error(ErrorCode::Value);
        std::vector<Area> areas = left.asAreas();
        const auto& more = right.asAreas();
        if (op == Operator::Union) {
            areas.insert(areas.end(), more.begin(), more.end());
            return Value::reference(std::move(areas));
        }
        if (areas.size() != 1 || more.size() != 1 || areas[0].firstSheet != more[0].firstSheet ||
            areas[0].lastSheet != more[0].lastSheet)
            return Value::error(op == Operator::Range ? ErrorCode::Value : ErrorCode::Null);
        const CellRect& a = areas[0].rect;
        const CellRect& b = more[0].rect;
        Area out = areas[0];
        if (op == Operator::Range) {
            out.rect =
                CellRect{std::min(a.firstRow, b.firstRow), std::min(a.firstColumn, b.firstColumn),
                         std::max(a.lastRow, b.lastRow), std::max(a.lastColumn, b.lastColumn)};
            return Value::reference(out);
        }
        out.rect =
            CellRect{std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
                     std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
        if (out.rect.firstRow > out.rect.lastRow || out.rect.firstColumn > out.rect.lastColumn)
            return Value::error(ErrorCode::Null);
        return Value::reference(out);
    }
    const Value a = dereference(left);
    const Value b = dereference(right);
    if (!a.isArray() && !b.isArray())
        return applyOperator(op, a, b);
    const ArrayData x = toArray(a);
    const ArrayData y = toArray(b);
    ArrayData out;
    out.rows = std::max(x.rows, y.rows);
    out.columns = std::max(x.columns, y.columns);
    out.items.reserve(static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.columns));
    auto item = [](const ArrayData& d, std::int32_t r, std::int32_t c) -> const Value* {
        if (d.rows == 1)
            r = 0;
        if (d.columns == 1)
            c = 0;
        if (r >= d.rows || c >= d.columns)
            return nullptr;
        return &d.items[static_cast<std::size_t>(r) * static_cast<std::size_t>(d.columns) +
                        static_cast<std::size_t>(c)];
    };
    for (std::int32_t r = 0; r < out.rows; ++r)
        for (std::int32_t c = 0; c < out.columns; ++c) {
            const Value* p = item(x, r, c);
            const Value* q = item(y, r, c);
            out.items.push_back(p && q ? applyOperator(op, *p, *q) : Value::error(ErrorCode::NA));
        }
    return Value::array(std::move(out));
}

Value Evaluator::invoke(const FunctionInfo& function, Arguments& args)
{
    if (++m_depth > kMaxDepth * 4)
        throw CalculationFailure("its functions nest too deeply");
    Value result;
    try {
        result = function.impl(args);
    } catch (const ErrorResult& e) {
        result = Value::error(e.code);
    }
    --m_depth;
    return result;
}

Value Evaluator::callFunction(const Node& node)
{
    const FunctionInfo* info = m_program.functions[node.index];
    if (m_arrayMode)
        if (const auto lifted = itemByItemArguments(*info))
            return callItemByItem(node, *info, lifted);
    Arguments args(*this, m_program, node);
    const bool wasArray = m_arrayMode;
    if (info->arrayArguments)
        m_arrayMode = true;
    Value result = invoke(*info, args);
    m_arrayMode = wasArray;
    return result;
}

// In an array formula, a function of single values given arrays is applied
// to their items in turn, as operators are: the result is as large as the
// largest array, a single row or column repeats across it, and positions
// beyond a smaller array give #N/A.
Value Evaluator::callItemByItem(const Node& node, const FunctionInfo& function,
                                std::uint32_t lifted)
{
    std::vector<Value> values(node.childCount);
    std::vector<bool> itemwise(node.childCount);
    std::int32_t rows = 0, columns = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        Value v = evaluate(m_program.children[node.firstChild + i]);
        itemwise[i] = i < 32 && ((lifted >> i) & 1u);
        if (!itemwise[i]) {
            values[i] = std::move(v); // taken as it is, a range stays a range
            continue;
        }
        if (v.isReference())
            v = dereference(v);
        if (v.isArray()) {
            rows = std::max(rows, v.asArray().rows);
            columns = std::max(columns, v.asArray().columns);
        }
        values[i] = std::move(v);
    }
    if (rows == 0) {
        Arguments args(*this, m_program, node, &values);
        return invoke(function, args);
    }
    if (static_cast<std::int64_t>(rows) * columns > kMaxResultItems)
        throw CalculationFailure("it works on an array larger than the engine handles");
    ArrayData out;
    out.rows = rows;
    out.columns = columns;
    out.items.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    std::vector<Value> items(values.size());
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c) {
            bool outside = false;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (!itemwise[i] || !values[i].isArray()) {
                    items[i] = values[i];
                    continue;
                }
                const ArrayData& d = values[i].asArray();
                const std::int32_t rr = d.rows == 1 ? 0 : r, cc = d.columns == 1 ? 0 : c;
                if (rr >= d.rows || cc >= d.columns) {
                    outside = true;
                    break;
                }
                items[i] =
                    d.items[static_cast<std::size_t>(rr) * static_cast<std::size_t>(d.columns) +
                            static_cast<std::size_t>(cc)];
            }
            if (outside) {
                out.items.push_back(Value::error(ErrorCode::NA));
                continue;
            }
            Arguments args(*this, m_program, node, &items);
            out.items.push_back(scalar(invoke(function, args)));
        }
    return Value::array(std::move(out));
}

Area Evaluator::singleArea(const Value& reference) const
{
    if (!reference.isReference() || reference.asAreas().size() != 1)
        throw ErrorResult{ErrorCode::Value};
    return reference.asAreas().front();
}

Value Evaluator::dereference(const Value& value)
{
    if (!value.isReference())
        return value;
    if (m_arrayMode) {
        const auto& areas = value.asAreas();
        if (areas.size() == 1 && areas[0].rows() == 1 && areas[0].columns() == 1 &&
            areas[0].firstSheet == areas[0].lastSheet)
            return m_context.cellValue(areas[0].firstSheet,
                                       {areas[0].rect.firstRow, areas[0].rect.firstColumn});
        return Value::array(toArray(value));
    }
    return scalar(value);
}

Value Evaluator::scalar(const Value& value)
{
    if (value.isArray()) {
        const auto& data = value.asArray();
        return data.items.empty() ? Value::error(ErrorCode::Value) : data.items.front();
    }
    if (!value.isReference())
        return value;
    const auto& areas = value.asAreas();
    if (areas.size() != 1 || areas[0].firstSheet != areas[0].lastSheet)
        return Value::error(ErrorCode::Value);
    const CellRect& r = areas[0].rect;
    const int sheet = areas[0].firstSheet;
    if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn)
        return m_context.cellValue(sheet, {r.firstRow, r.firstColumn});
    // Implicit intersection with the formula's row or column.
    if (r.firstColumn == r.lastColumn && m_cell.row >= r.firstRow && m_cell.row <= r.lastRow)
        return m_context.cellValue(sheet, {m_cell.row, r.firstColumn});
    if (r.firstRow == r.lastRow && m_cell.column >= r.firstColumn && m_cell.column <= r.lastColumn)
        return m_context.cellValue(sheet, {r.firstRow, m_cell.column});
    return Value::error(ErrorCode::Value);
}

ArrayData Evaluator::toArray(const Value& value)
{
    ArrayData out;
    if (value.isArray())
        return value.asArray();
    if (!value.isReference()) {
        out.rows = out.columns = 1;
        out.items.push_back(value);
        return out;
    }
    const auto& areas = value.asAreas();
    if (areas.size() != 1 || areas[0].firstSheet != areas[0].lastSheet) {
        out.rows = out.columns = 1;
        out.items.push_back(Value::error(ErrorCode::Value));
        return out;
    }
    CellRect r = areas[0].rect;
    const int sheet = areas[0].firstSheet;
    // Whole rows and columns reach only as far as the sheet's cells do.
    if (r.lastRow == kMaxRows || r.lastColumn == kMaxColumns) {
        const CellRect used = m_context.usedRect(sheet);
        if (r.lastRow == kMaxRows && r.firstRow == 1)
            r.lastRow = std::max(1, used.lastRow);
        if (r.lastColumn == kMaxColumns && r.firstColumn == 1)
            r.lastColumn = std::max(1, used.lastColumn);
    }
    out.rows = r.lastRow - r.firstRow + 1;
    out.columns = r.lastColumn - r.firstColumn + 1;
    if (static_cast<std::int64_t>(out.rows) * out.columns > kMaxArrayItems)
        throw CalculationFailure("it works on an array larger than the engine handles");
    out.items.assign(static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.columns),
                     Value());
    m_context.forEachCell(sheet, r, [&](CellRef at, const Value& v) {
        out.items[static_cast<std::size_t>(at.row - r.firstRow) *
                      static_cast<std::size_t>(out.columns) +
                  static_cast<std::size_t>(at.column - r.firstColumn)] = v;
        return true;
    });
    return out;
}

void Evaluator::forEach(const Value& value,
                        const std::function<bool(const Value&, bool fromReference)>& visit)
{
    if (value.isReference()) {
        for (const auto& area : value.asAreas())
            for (int s = area.firstSheet; s <= area.lastSheet; ++s) {
                bool go = true;
                m_context.forEachCell(s, area.rect, [&](CellRef, const Value& v) {
                    go = visit(v, true);
                    return go;
                });
                if (!go)
                    return;
            }
        return;
    }
    if (value.isArray()) {
        for (const auto& item : value.asArray().items)
            if (!visit(item, true))
                return;
        return;
    }
    visit(value, false);
}

std::string Evaluator::asText(const Value& value)
{
    return toText(value);
}

Value applyOperator(Operator op, const Value& a, const Value& b)
{
    if (const auto e = firstError(a, b))
        return *e;
    if (isComparison(op)) {
        const int c = compareValues(a, b);
        switch (op) {
        case Operator::Equal:
            return Value::boolean(c == 0);
        case Operator::NotEqual:
            return Value::boolean(c != 0);
        case Operator::Less:
            return Value::boolean(c < 0);
        case Operator::LessEqual:
            return Value::boolean(c <= 0);
        case Operator::Greater:
            return Value::boolean(c > 0);
        default:
            return Value::boolean(c >= 0);
        }
    }
    try {
        if (op == Operator::Concat)
            return Value::text(toText(a) + toText(b));
        return arithmetic(op, toNumber(a), toNumber(b));
    } catch (const ErrorResult& e) {
        return Value::error(e.code);
    }
}

int compareValues(const Value& left, const Value& right)
{
    auto rank = [](const Value& v) {
        switch (v.type()) {
        case Value::Type::Number:
            return 0;
        case Value::Type::Text:
            return 1;
        case Value::Type::Boolean:
            return 2;
        default:
            return 3;
        }
    };
    Value a = left, b = right;
    if (a.isBlank() && b.isBlank())
        return 0;
    auto blankLike = [](const Value& other) {
        if (other.isText())
            return Value::text("");
        if (other.isBoolean())
            return Value::boolean(false);
        return Value::number(0);
    };
    if (a.isBlank())
        a = blankLike(b);
    if (b.isBlank())
        b = blankLike(a);
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (a.isText())
        return compareText(a.asText(), b.asText());
    const double x = a.asNumber(), y = b.asNumber();
    if (x == y)
        return 0;
    if (a.isNumber() && roundTo15Digits(x) == roundTo15Digits(y))
        return 0;
    return x < y ? -1 : 1;
}

} // namespace phonalyx::spreadsheet::formula
