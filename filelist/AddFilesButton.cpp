#include "AddFilesButton.h"

#include "base/Failure.h"
#include "base/GuardedHandler.h"
#include "base/Paths.h"
#include "filelist/FileDialogs.h"
#include "filelist/FileListModel.h"

#include <QStringList>

namespace phonalyx {

void addFilesFromDialog(FileListModel& list, FileDialogs& dialogs, Prompts& prompts)
{
    GuardedHandler guard(prompts, kAddFilesLocation);
    guard.claim(FailureNumber::FileDialogBufferTooSmall, [&prompts](const Failure&) {
        prompts.showMessage(Message{kTooManyFilesText, {}, MessageIcon::None, MessageButtons::Ok});
    });

    OpenFilesRequest request;
    QString fileName;
    guard.step(100, [&] { fileName.clear(); });
    guard.step(102, [&] { request.multiple = true; });
    guard.step(104, [&] { request.title = kAddFilesTitle; });
    guard.step(106, [&] { request.filter = kAddFilesFilter; });
    guard.step(108, [&] { fileName = dialogs.openFiles(request); });
    if (guard.test(110, [&] { return fileName.isEmpty(); }))
        return;

    QStringList parts;
    guard.step(112, [&] { parts = fileName.split(QChar(0)); });
    if (guard.test(114, [&] { return parts.size() - 1 == 0; })) {
        QString path;
        guard.step(116, [&] { path = parts.value(0); });
        guard.step(118, [&] { list.AddEntry(path); });
        return;
    }
    if (!guard.test(120, [&] { return parts.size() - 1 > 0; }))
        return;
    qsizetype first = 1;
    qsizetype last = 0;
    guard.step(122, [&] { first = 1; });
    guard.step(124, [&] { last = parts.size() - 1; });
    for (qsizetype i = first; i <= last; ++i) {
        QString path;
        guard.step(128, [&] { path = parts.at(0) + kSeparator + parts.at(i); });
        guard.step(130, [&] { path = CollapseBackslashes(path); });
        guard.step(132, [&] { list.AddEntry(path); });
    }
}

} // namespace phonalyx
