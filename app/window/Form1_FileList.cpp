// The file list's buttons and the results-folder chooser.

#include "Form1.h"

#include "app/startup/SettingsStore.h"
#include "app/startup/StartupServices.h"
#include "base/GuardedHandler.h"
#include "filelist/AddFilesButton.h"
#include "filelist/FileDialogs.h"
#include "filelist/FolderScanButton.h"

#include <QLineEdit>

namespace phonalyx {

namespace {

const QString kClearListLocation = QStringLiteral("in Phonalyx2021/08/31.Form1.PushButton7_Click ");
const QString kResultsFolderTitle = QStringLiteral("Save Results To This Folder");

} // namespace

void Form1::PushButton1_Click()
{
    addFilesFromDialog(m_listView1->entries(), m_dialogs, m_prompts);
}

void Form1::PushButton5_Click()
{
    SettingsStore& settings = services().settings();
    const FolderScanSettings scanSettings{
        [&settings](const QString& key, const QString& defaultValue) {
            return settings.read(key, defaultValue);
        },
        [&settings](const QString& key, const QString& value) { settings.write(key, value); }};
    addAllFilesInFolder(
        FolderScan{m_listView1->entries(), m_dialogs, m_prompts, m_pointer, scanSettings, {}});
}

void Form1::PushButton7_Click()
{
    GuardedHandler guard(m_prompts, kClearListLocation);
    guard.step(100, [this] {
        if (m_pointer.isBusy())
            return;
        m_listView1->ClearEntries();
    });
}

// A results-folder box whose "..." does nothing would leave the user typing
// paths by hand: it opens the folder chooser at the current results folder.
void Form1::PushButton4_Click()
{
    const QString folder = m_dialogs.chooseFolder(kResultsFolderTitle, m_text1->text());
    if (!folder.isEmpty())
        m_text1->setText(folder);
}

} // namespace phonalyx
