#include "HomePage.h"

#include "base/Failure.h"
#include "base/ProductInfo.h"

#include <QDesktopServices>
#include <QRandomGenerator>
#include <cmath>

namespace phonalyx {

bool MaybeOpenHomePage(const RandomSource& random, const UrlOpener& openUrl)
{
    const int r = static_cast<int>(std::floor(random() * 100)) + 1;
    if (r != 7)
        return false;
    // The address is a constant of the product and goes to the platform as a
    // URL, never through a command line.
    if (!openUrl(QUrl(kHomePage)))
        throw Failure(FailureNumber::ApplicationDefined,
                      QStringLiteral("The web browser could not be started for %1").arg(kHomePage));
    return true;
}

RandomSource systemRandomSource()
{
    return [] { return QRandomGenerator::global()->generateDouble(); };
}

UrlOpener systemUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

} // namespace phonalyx
