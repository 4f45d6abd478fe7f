#pragma once
// A main window whose prompts, file dialogs, settings store and program
// folder are the test's own: nothing reaches the user's settings or screen.

#include "app/startup/SettingsStore.h"
#include "app/startup/StartupServices.h"
#include "app/window/Form1.h"
#include "tests/filelist/ScriptedFileDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace phonalyx::test {

class WindowFixture : public testing::Test {
protected:
    WindowFixture()
    {
        services =
            std::make_unique<StartupServices>(std::make_unique<SettingsStore>(settingsFile()));
        form = std::make_unique<Form1>(prompts, dialogs, *services);
        form->setProgramFolder(dir.path());
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    SettingsStore storedSettings() const { return SettingsStore(settingsFile()); }

    void showWindow()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    template <typename T> T* control(const char* name) const
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ScriptedFileDialogs dialogs;
    // Declared first, so that the window that uses them goes before them.
    std::unique_ptr<StartupServices> services;
    std::unique_ptr<Form1> form;
};

} // namespace phonalyx::test
