#pragma once
// What start-up, the settings handlers and the sample files use beyond the
// window's own controls: the settings store, the desktop location, the random
// source and browser of the home page, the spreadsheet probe and the way the
// program ends. One instance is attached to the main window as its child; the
// program attaches the platform's, tests attach their own before the load.

#include "app/startup/HomePage.h"
#include "base/Scramble.h"
#include "convert/SpreadsheetAutomation.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace phonalyx {

class SettingsStore;

class StartupServices final : public QObject {
    Q_OBJECT
public:
    // The platform's services over `settings`, attached to `window`.
    StartupServices(std::unique_ptr<SettingsStore> settings, QObject* window);
    ~StartupServices() override;

    // The instance attached to `window`; when none is, one over the user's
    // own settings store is attached first.
    static StartupServices& of(QObject& window);

    SettingsStore& settings() noexcept { return *m_settings; }

    // The platform's desktop folder when it exists, else the home folder,
    // without a trailing separator; empty when the platform names neither.
    std::function<QString()> desktopLocation;
    RandomSource random;
    // Opens web pages and folders (QDesktopServices).
    UrlOpener openUrl;
    // Runs once per character while the snapshot is scrambled.
    LetEventsRun letEventsRun;
    // Creates the instance that the start-up probe tries; empty: the engine's.
    ApplicationFactory createSpreadsheetInstance;

    // Set by the load when no spreadsheet instance could be created: the
    // program then ends without showing its window.
    bool programMustEnd() const noexcept { return m_programMustEnd; }
    void requestProgramEnd() noexcept { m_programMustEnd = true; }

    // True once a settings write failed and was reported; later failures
    // stay quiet so that typing does not bring up a box per character.
    bool settingsWriteFailureShown = false;

private:
    std::unique_ptr<SettingsStore> m_settings;
    bool m_programMustEnd = false;
};

} // namespace phonalyx
