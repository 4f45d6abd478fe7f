#include "ApplicationTitle.h"

#include "base/ProductInfo.h"

#include <QGuiApplication>
#include <optional>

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

namespace {

std::optional<QString>& storedTitle()
{
    static std::optional<QString> title;
    return title;
}

} // namespace

void SetApplicationTitle()
{
    storedTitle() = ApplicationTitleFor(kProductName);
    QGuiApplication::setApplicationDisplayName(QString());
}

QString ApplicationTitle()
{
    return storedTitle().value_or(QCoreApplication::applicationName());
}

} // namespace phonalyx
