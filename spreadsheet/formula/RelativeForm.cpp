#include "RelativeForm.h"

#include <cstdint>
#include <cstring>

namespace phonalyx::spreadsheet::formula {

namespace {

void appendNumber(std::string& out, std::int32_t n)
{
    char bytes[sizeof n];
    std::memcpy(bytes, &n, sizeof n);
    out.append(bytes, sizeof n);
}

// Length first, so that no text can pass for the start of another token.
void appendText(std::string& out, std::string_view text)
{
    appendNumber(out, static_cast<std::int32_t>(text.size()));
    out.append(text);
}

// One corner: which parts are absolute and which are missing, then each
// part as written (absolute or missing) or as an offset (relative).
void appendPart(std::string& out, const ReferencePart& part, CellRef origin)
{
    const bool noRow = part.row == 0, noColumn = part.column == 0;
    out.push_back(static_cast<char>((part.rowAbsolute ? 1 : 0) | (part.columnAbsolute ? 2 : 0) |
                                    (noRow ? 4 : 0) | (noColumn ? 8 : 0)));
    appendNumber(out, part.rowAbsolute || noRow ? part.row : part.row - origin.row);
    appendNumber(out, part.columnAbsolute || noColumn ? part.column : part.column - origin.column);
}

} // namespace

bool RelativeForm::read(std::string_view formula, CellRef origin)
{
    std::string& form = m_text;
    form.clear();
    tokenize(formula, m_tokens);
    for (const Token& token : m_tokens) {
        form.push_back(static_cast<char>(token.kind));
        if (token.kind == Token::Kind::Invalid)
            return false;
        if (token.kind != Token::Kind::Reference) {
            appendText(form, token.text(formula));
            continue;
        }
        appendText(form, token.prefix(formula));
        const std::string_view body = token.body(formula);
        if (!body.empty() && body.front() == '#') {
            form.push_back('#');
            appendText(form, body);
            continue;
        }
        // Split as the parser splits it: the first corner, then the last.
        const auto colon = body.find(':');
        ReferencePart part;
        if (!parseReferencePart(body.substr(0, colon), part))
            return false;
        appendPart(form, part, origin);
        if (colon == std::string_view::npos)
            continue;
        if (!parseReferencePart(body.substr(colon + 1), part))
            return false;
        form.push_back(':');
        appendPart(form, part, origin);
    }
    return true;
}

} // namespace phonalyx::spreadsheet::formula
