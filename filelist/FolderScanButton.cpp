#include "FolderScanButton.h"

#include "base/GuardedHandler.h"
#include "base/Prompts.h"
#include "filelist/FileDialogs.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderWalk.h"
#include "filelist/WindowPointer.h"

namespace phonalyx {

void addAllFilesInFolder(const FolderScan& scan)
{
    GuardedHandler guard(scan.prompts, kFolderScanLocation);
    QString answer;
    guard.step(100, [&] {
        answer =
            scan.prompts
                .askText(TextPrompt{
                    kExtensionPrompt, {}, scan.settings.read(kExtensionKey, QStringLiteral("*"))})
                .value_or(QString());
        if (!answer.isEmpty())
            scan.settings.write(kExtensionKey, answer);
    });
    if (guard.test(102, [&] { return answer.isEmpty(); }))
        return;
    guard.step(104, [&] { scan.settings.write(kExtensionKey, answer); });

    QString folder;
    guard.step(106, [&] {
        folder = scan.dialogs.chooseFolder(kChooseFolderTitle,
                                           scan.settings.read(kLastFolderKey, QString()));
    });
    if (guard.test(108, [&] { return folder.isEmpty(); }))
        return;
    QString lastFolder;
    guard.step(333, [&] { lastFolder = folder; });
    guard.step(334, [&] { scan.settings.write(kLastFolderKey, lastFolder); });

    guard.step(110, [&] { scan.pointer.set(PointerKind::Busy); });
    const FolderWalk walk{
        scan.letEventsRun, [&scan](const QString& file) { scan.list.AddEntry(file); }, {}, {}, {}};
    ReportStepFailures(scan.prompts, AddFolderTreeFiles(guard.location(), folder,
                                                        QStringLiteral("*.") + answer, walk));
    guard.step(132, [&] { scan.pointer.set(PointerKind::Default); });
}

} // namespace phonalyx
