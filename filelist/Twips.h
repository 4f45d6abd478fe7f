#pragma once
// Window geometry is designed in twips: 1440 to the inch, 15 to a pixel at
// 96 dots per inch, scaled for the screen the widget is on.

class QWidget;

namespace phonalyx {

// Pixels for `twips` on the screen of `widget` (the primary screen when the
// widget is not yet on one).
int twipsToPixels(int twips, const QWidget* widget = nullptr);

} // namespace phonalyx
