#pragma once
// Small probes of the folder walk. They never fail: anything unreadable
// answers false.

#include <QString>

namespace phonalyx {

// True when `path` opens as an existing file (a folder does not).
bool IsExistingFile(const QString& path) noexcept;

// True when `name` holds a code point below 32 or from 127 to 159, a "?", or
// text that was not valid UTF-8 (decoded to U+FFFD). The empty name is safe.
bool HasUnsafeNameChars(const QString& name) noexcept;

} // namespace phonalyx
