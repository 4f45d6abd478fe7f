#pragma once
// A main window with everything start-up touches pointed into a temporary
// folder: the settings store, the program folder with its Samples, the
// desktop, the random source and the browser. Nothing reaches the user's own
// settings, desktop or browser.

#include "app/startup/SettingsStore.h"
#include "app/startup/StartupServices.h"
#include "app/window/Form1.h"
#include "filelist/FileDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace phonalyx::test {

// The desktop location that the fixture's platform gives.
inline constexpr const char* kDesktop = "/home/ann/Desktop";

// Start-up never opens a file dialog.
class NoFileDialogs final : public FileDialogs {
public:
    QString openFiles(const OpenFilesRequest&) override;
    QString chooseFolder(const QString&, const QString&) override;
};

class StartupFixture : public testing::Test {
protected:
    StartupFixture();

    QString settingsFile() const { return m_settingsFile; }
    QString programFolder() const { return m_dir.filePath(QStringLiteral("program")); }
    QString samplePath(const QString& name) const;
    // Creates a small file in the Samples folder (the folder too).
    void addSample(const QString& name) const;
    void writeProgramFile(const QString& name, const QByteArray& content) const;

    // A fresh main window over the same folders and settings file, as a
    // second start of the program would have.
    void restart();
    // The same over another settings file (for instance one that cannot be written).
    void restartWithSettingsFile(const QString& file);

    Form1& form() { return *m_form; }
    StartupServices& services() { return *m_services; }
    // A second view of the settings file, as the next start reads it.
    SettingsStore storedSettings() const { return SettingsStore(settingsFile()); }
    QString storedSnapshotText() const;

    QTemporaryDir m_dir;
    QString m_settingsFile = m_dir.filePath(QStringLiteral("settings.ini"));
    ScriptedPrompts prompts;
    NoFileDialogs dialogs;
    std::vector<QUrl> openedUrls;

private:
    // Declared first, so that the window that uses them goes before them.
    std::unique_ptr<StartupServices> m_services;
    std::unique_ptr<Form1> m_form;
};

} // namespace phonalyx::test
