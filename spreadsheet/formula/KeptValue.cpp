#include "KeptValue.h"

#include <cstring>

namespace phonalyx::spreadsheet::formula {

KeptValue::KeptValue(KeptValue&& other) noexcept
{
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    m_length = other.m_length;
    m_kind = other.m_kind;
    other.m_kind = Kind::Blank; // what it pointed to is this one's now
}

KeptValue& KeptValue::operator=(KeptValue&& other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        m_length = other.m_length;
        m_kind = other.m_kind;
        other.m_kind = Kind::Blank;
    }
    return *this;
}

KeptValue::~KeptValue()
{
    release();
}

void KeptValue::release() noexcept
{
    if (m_kind == Kind::Other)
        delete other();
    m_kind = Kind::Blank;
}

Value* KeptValue::other() const noexcept
{
    Value* value = nullptr;
    std::memcpy(&value, m_bytes, sizeof value);
    return value;
}

KeptValue& KeptValue::operator=(const Value& value)
{
    // Made first, so that a failure leaves this as it was.
    Value* separate = nullptr;
    const bool shortText = value.isText() && value.asText().size() <= kShortText;
    if (!value.isBlank() && !value.isNumber() && !value.isBoolean() && !value.isError() &&
        !shortText)
        separate = new Value(value);
    release();
    switch (value.type()) {
    case Value::Type::Blank:
        return *this;
    case Value::Type::Number:
    case Value::Type::Boolean: {
        const double number = value.asNumber();
        std::memcpy(m_bytes, &number, sizeof number);
        m_kind = value.isNumber() ? Kind::Number : Kind::Boolean;
        return *this;
    }
    case Value::Type::Error:
        m_bytes[0] = static_cast<char>(value.asError());
        m_kind = Kind::Error;
        return *this;
    default:
        break;
    }
    if (shortText) {
        const std::string& text = value.asText();
        std::memcpy(m_bytes, text.data(), text.size());
        m_length = static_cast<std::uint8_t>(text.size());
        m_kind = Kind::ShortText;
        return *this;
    }
    std::memcpy(m_bytes, &separate, sizeof separate);
    m_kind = Kind::Other;
    return *this;
}

Value KeptValue::get() const
{
    switch (m_kind) {
    case Kind::Blank:
        return Value();
    case Kind::Number:
    case Kind::Boolean: {
        double number = 0;
        std::memcpy(&number, m_bytes, sizeof number);
        return m_kind == Kind::Number ? Value::number(number) : Value::boolean(number != 0);
    }
    case Kind::Error:
        return Value::error(static_cast<ErrorCode>(m_bytes[0]));
    case Kind::ShortText:
        return Value::text(std::string(m_bytes, m_length));
    case Kind::Other:
        break;
    }
    return *other();
}

} // namespace phonalyx::spreadsheet::formula
