#pragma once
// The application title: the caption of every message box and prompt that
// names none of its own.

#include <QString>

namespace phonalyx {

inline constexpr qsizetype kApplicationTitleLimit = 40;

// Drops the last word of `productName`, and further words while the rest is
// longer than 40 characters. A name without a blank is kept whole (cut to 40
// characters), so the one-word product name is its own title.
QString ApplicationTitleFor(const QString& productName);

// Sets the title derived from the product name, which the program's prompts
// show as their caption. The application's display name is set empty: the
// window system would otherwise append it to every window title, and the
// main window's titles already begin with the product name.
void SetApplicationTitle();

// The title set by SetApplicationTitle; the application name before that.
QString ApplicationTitle();

} // namespace phonalyx
