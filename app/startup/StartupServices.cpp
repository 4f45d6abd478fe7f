#include "StartupServices.h"

#include "app/startup/DesktopFolder.h"
#include "app/startup/SettingsStore.h"

#include <QCoreApplication>

namespace phonalyx {

StartupServices::StartupServices(std::unique_ptr<SettingsStore> settings, QObject* window)
    : QObject(window)
    , desktopLocation([] { return DesktopOrHomeLocation(); })
    , random(systemRandomSource())
    , openUrl(systemUrlOpener())
    , letEventsRun([] { QCoreApplication::processEvents(); })
    , m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("StartupServices"));
}

StartupServices::~StartupServices() = default;

StartupServices& StartupServices::of(QObject& window)
{
    if (auto* attached = window.findChild<StartupServices*>(QString(), Qt::FindDirectChildrenOnly))
        return *attached;
    return *new StartupServices(std::make_unique<SettingsStore>(), &window);
}

} // namespace phonalyx
