#include "DigitPlaceholders.h"

#include "GeneralNumber.h"

namespace phonalyx::spreadsheet::detail {

void appendPlaceholders(const Token* begin, const Token* end, const DecimalDigits& digits,
                        const PlaceholderLayout& layout, std::string& out)
{
    const int integerLength = digits.integerLength();
    const int fractionLength = digits.fractionLength();
    // `position` counts integer digits from the right, 0 for the units.
    auto integerDigit = [&](int position, char digit) {
        out += digit;
        if (layout.grouping && position > 0 && position % 3 == 0)
            out += ',';
    };
    // A blank ? keeps the width of its digit and of the separator after it.
    auto blankDigit = [&](int position) {
        out += ' ';
        if (layout.grouping && position > 0 && position % 3 == 0)
            out += ' ';
    };
    auto integerDigitsFrom = [&](int highest, int lowest) {
        for (int position = highest; position >= lowest; --position)
            integerDigit(position, digits.integerDigit(integerLength - 1 - position));
    };

    int placeholder = 0;
    int fractionIndex = 0;
    bool afterPoint = false;
    for (const Token* token = begin; token != end; ++token) {
        switch (token->kind) {
        case TokenKind::Literal:
            out += token->text;
            break;
        case TokenKind::Digit:
            if (!afterPoint) {
                const int position = layout.integerPlaceholders - 1 - placeholder++;
                if (position + 1 == layout.integerPlaceholders && integerLength > position + 1)
                    integerDigitsFrom(integerLength - 1, position); // the first takes the overflow
                else if (position < integerLength)
                    integerDigit(position, digits.integerDigit(integerLength - 1 - position));
                else if (token->ch == '0' || layout.zeroFill)
                    integerDigit(position, '0');
                else if (token->ch == '?')
                    blankDigit(position);
            } else {
                if (fractionIndex < fractionLength)
                    out += digits.fractionDigit(fractionIndex);
                else if (token->ch == '0')
                    out += '0';
                else if (token->ch == '?')
                    out += ' ';
                ++fractionIndex;
            }
            break;
        case TokenKind::DecimalPoint:
            if (layout.integerPlaceholders == 0 && integerLength > 0)
                integerDigitsFrom(integerLength - 1, 0);
            out += '.';
            afterPoint = true;
            break;
        case TokenKind::Percent:
            out += '%';
            break;
        case TokenKind::General:
            appendGeneral(layout.magnitude, out);
            break;
        default:
            break;
        }
    }
}

} // namespace phonalyx::spreadsheet::detail
