// The program: create the main window hidden, run its load, show it, and run
// the event loop until the window closes.

#include "app/QtPrompts.h"
#include "app/startup/CommandLineFiles.h"
#include "app/startup/EndProcessOnClose.h"
#include "app/startup/SettingsStore.h"
#include "app/startup/StartupServices.h"
#include "app/window/Form1.h"
#include "base/ProductInfo.h"
#include "filelist/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(phonalyx::kSettingsOrganisation);
    QCoreApplication::setApplicationName(phonalyx::kProductName);
    // Ties the window to its launcher entry (and its icon) on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vantorel.Phonalyx"));

    phonalyx::QtPrompts prompts;
    phonalyx::QtFileDialogs dialogs;
    phonalyx::StartupServices services(std::make_unique<phonalyx::SettingsStore>());
    phonalyx::Form1 form(prompts, dialogs, services);
    prompts.setParent(&form);
    dialogs.setParent(&form);
    new phonalyx::EndProcessOnClose(form);

    form.Form_Load();
    if (services.programMustEnd())
        return EXIT_FAILURE; // the load told the user why; the window never showed
    phonalyx::AddCommandLineFiles(
        form, phonalyx::CommandLinePaths(application.arguments().mid(1), QDir::currentPath()));
    form.show();
    return application.exec();
}
