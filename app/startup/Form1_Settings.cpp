// The scope options and the results-folder box write their settings at once,
// for a user's change and for one the program makes alike.

#include "app/window/Form1.h"

#include "app/startup/SettingsStore.h"
#include "app/startup/StartupServices.h"
#include "base/Failure.h"
#include "base/Prompts.h"

#include <QLineEdit>

namespace phonalyx {

namespace {

// These handlers have no guard of their own. A store that cannot be written
// is told once; the window keeps working with what the user chose.
void writeSetting(Form1& form, const QString& key, const QString& value)
{
    StartupServices& services = form.services();
    try {
        services.settings().write(key, value);
    } catch (const Failure& failure) {
        if (services.settingsWriteFailureShown)
            return;
        services.settingsWriteFailureShown = true;
        form.prompts().showMessage(
            {failure.description(), QString(), MessageIcon::Exclamation, MessageButtons::Ok});
    }
}

} // namespace

void Form1::Option3_Click()
{
    writeSetting(*this, SettingsKey::Type, QStringLiteral("1"));
}

void Form1::Option4_Click()
{
    writeSetting(*this, SettingsKey::Type, QStringLiteral("2"));
}

void Form1::Option5_Click()
{
    writeSetting(*this, SettingsKey::Type, QStringLiteral("3"));
}

void Form1::Text1_Change()
{
    writeSetting(*this, SettingsKey::Text1, Text1()->text());
}

} // namespace phonalyx
