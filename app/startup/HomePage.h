#pragma once
// The maker's home page, opened in the web browser on one start in a hundred.

#include <QUrl>
#include <functional>

namespace phonalyx {

// A number from 0 up to but not including 1.
using RandomSource = std::function<double()>;
// Opens a web address in the system's browser; false when that failed.
using UrlOpener = std::function<bool(const QUrl&)>;

// Draws r = floor(random * 100) + 1 and opens the home page when r is 7.
// Throws Failure when the browser cannot be started. Returns whether it opened.
bool MaybeOpenHomePage(const RandomSource& random, const UrlOpener& openUrl);

// The program's sources: the global random generator and QDesktopServices.
RandomSource systemRandomSource();
UrlOpener systemUrlOpener();

} // namespace phonalyx
