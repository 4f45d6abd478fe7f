// The main window's load: dress the window, record the samples, restore the
// scope and the results folder, and make sure the spreadsheet engine starts.
// Every step is guarded and numbered; a failing step is reported and the load
// goes on with the next one.

#include "app/window/Form1.h"

#include "app/startup/ApplicationIcon.h"
#include "app/startup/ApplicationTitle.h"
#include "app/startup/CursorFile.h"
#include "app/startup/DesktopFolder.h"
#include "app/startup/HomePage.h"
#include "app/startup/SampleFiles.h"
#include "app/startup/SettingsStore.h"
#include "app/startup/StartupServices.h"
#include "base/Failure.h"
#include "base/GuardedHandler.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "convert/SpreadsheetAutomation.h"

#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

namespace phonalyx {

namespace {

const QString kFormLoadLocation = QStringLiteral("in Phonalyx2021/08/31.Form1.Form_Load ");

// The stored scope as a number; a text that is no number is a type mismatch.
double scopeNumber(const SettingsStore& settings)
{
    const QString text = settings.read(SettingsKey::Type, QStringLiteral("1"));
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw Failure(FailureNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    return number;
}

void takeSnapshotWhileEmpty(StartupServices& services, const QString& programFolder)
{
    if (services.settings().read(SettingsKey::Snapshot, QString()).isEmpty())
        TakeSamplesSnapshot(services.settings(), programFolder, services.letEventsRun);
}

} // namespace

void Form1::Form_Load()
{
    StartupServices& services = this->services();
    SettingsStore& settings = services.settings();
    GuardedHandler guard(prompts(), kFormLoadLocation);

    guard.step(102, [&] { ApplyWindowSkin(); });
    const QString cursorFile = CollapseBackslashes(programFolder() + QStringLiteral("/HAND-M.CUR"));
    if (guard.test(104, [&] { return PathExists(cursorFile); }))
        guard.step(106, [&] { setMouseIcon(LoadCursorFile(cursorFile)); });
    guard.step(108, [&] {
        MaybeOpenHomePage(services.random, services.openUrl);
        takeSnapshotWhileEmpty(services, programFolder());
    });
    // A snapshot of an empty Samples folder is empty: try once more.
    guard.step(124, [&] { takeSnapshotWhileEmpty(services, programFolder()); });
    guard.step(126, [&] {
        setWindowTitle(kProductName);
        setWindowIcon(ApplicationIcon(programFolder()));
        SetApplicationTitle();
    });
    guard.step(128, [&] { ListView1()->addColumn(kFileListColumnHeader); });
    guard.step(130, [&] { ListView1()->setColumnWidthTwips(1, kFileListColumnTwips); });

    // Selecting an option runs its click handler, which writes the scope back.
    // Any other number keeps the option that the layout selects.
    if (guard.test(132, [&] { return scopeNumber(settings) == 1; }))
        guard.step(134, [&] { Option3()->setChecked(true); });
    else if (guard.test(136, [&] { return scopeNumber(settings) == 2; }))
        guard.step(138, [&] { Option4()->setChecked(true); });
    else if (guard.test(140, [&] { return scopeNumber(settings) == 3; }))
        guard.step(142, [&] { Option5()->setChecked(true); });

    // The desktop is the default only while the key is absent; a stored empty
    // text stays empty. Setting the text runs Text1_Change, which stores it.
    guard.step(144, [&] {
        const QString desktop = DesktopFolderFrom(services.desktopLocation());
        Text1()->setText(settings.read(SettingsKey::Text1, desktop));
    });
    guard.step(146, [&] {
        if (!CheckExcelInstalled(prompts(), services.createSpreadsheetInstance))
            services.requestProgramEnd();
    });
}

} // namespace phonalyx
