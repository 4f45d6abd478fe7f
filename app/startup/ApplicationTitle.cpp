#include "ApplicationTitle.h"

#include "base/ProductInfo.h"

#include <QGuiApplication>

namespace phonalyx {

QString ApplicationTitleFor(const QString& productName)
{
    QString title = productName;
    do {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            break;
        title.truncate(blank);
    } while (title.size() > kApplicationTitleLimit);
    return title.left(kApplicationTitleLimit);
}

void SetApplicationTitle()
{
    QGuiApplication::setApplicationDisplayName(ApplicationTitleFor(kProductName));
}

} // namespace phonalyx
