#pragma once
// Window geometry is designed in twips: 1440 to the inch, 15 to a pixel at
// 96 dots per inch, scaled for the screen the widget is on.

#include <QRect>

class QWidget;

namespace phonalyx {

// Pixels for `twips` at `dotsPerInch`.
int twipsToPixels(int twips, double dotsPerInch);

// Pixels for `twips` on the screen of `widget` (the primary screen when the
// widget is not yet on one).
int twipsToPixels(int twips, const QWidget* widget = nullptr);

// The pixel rectangle of a rectangle given in twips. Its edges are rounded,
// not its size, so that rectangles that do not overlap in twips never
// overlap in pixels.
QRect twipsToPixelRect(int left, int top, int width, int height, double dotsPerInch);

// The logical resolution of the screen `widget` is on (the primary screen's
// when it is not yet on one).
double dotsPerInchOf(const QWidget* widget);

} // namespace phonalyx
