#pragma once
// A formula's result as the calculation keeps it between reads: 16 bytes
// where a Value takes 80, as a sheet may hold a formula in every row.
// Blanks, numbers, booleans, errors and short texts are held in place;
// longer texts, arrays and references in a Value of their own.

#include "Value.h"

#include <cstdint>

namespace phonalyx::spreadsheet::formula {

class KeptValue {
public:
    KeptValue() noexcept = default;
    KeptValue(KeptValue&& other) noexcept;
    KeptValue& operator=(KeptValue&& other) noexcept;
    KeptValue(const KeptValue&) = delete;
    KeptValue& operator=(const KeptValue&) = delete;
    ~KeptValue();

    KeptValue& operator=(const Value& value);
    Value get() const;

private:
    enum class Kind : std::uint8_t { Blank, Number, Boolean, Error, ShortText, Other };
    static constexpr std::size_t kShortText = 14;

    void release() noexcept;
    Value* other() const noexcept;

    // A double, a Value* (Other) or the text's bytes, as `m_kind` says.
    alignas(8) char m_bytes[kShortText] = {};
    std::uint8_t m_length = 0; // of a short text
    Kind m_kind = Kind::Blank;
};

static_assert(sizeof(KeptValue) == 16);

} // namespace phonalyx::spreadsheet::formula
