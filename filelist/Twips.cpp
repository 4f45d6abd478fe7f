#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace phonalyx {

double dotsPerInchOf(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int twipsToPixels(int twips, double dotsPerInch)
{
    return static_cast<int>(std::lround(twips * dotsPerInch / 1440.0));
}

int twipsToPixels(int twips, const QWidget* widget)
{
    return twipsToPixels(twips, dotsPerInchOf(widget));
}

QRect twipsToPixelRect(int left, int top, int width, int height, double dotsPerInch)
{
    const int x = twipsToPixels(left, dotsPerInch);
    const int y = twipsToPixels(top, dotsPerInch);
    return QRect(x, y, twipsToPixels(left + width, dotsPerInch) - x,
                 twipsToPixels(top + height, dotsPerInch) - y);
}

} // namespace phonalyx
