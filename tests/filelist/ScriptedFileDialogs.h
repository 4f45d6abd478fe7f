#pragma once
// A FileDialogs fake: records each request and answers from queues the test
// fills; an empty queue answers Cancel. Never blocks.

#include "base/Failure.h"
#include "filelist/FileDialogs.h"

#include <deque>
#include <optional>
#include <vector>

namespace phonalyx::test {

class ScriptedFileDialogs final : public FileDialogs {
public:
    struct FolderRequest {
        QString title;
        QString startFolder;
    };

    // The dialog's file name to answer with: a path, or folder and names
    // joined by NUL characters.
    void answerOpen(QString fileName) { m_open.push_back(std::move(fileName)); }
    // Makes the next file-open dialog fail with this failure.
    void failOpen(Failure failure) { m_openFailure = std::move(failure); }
    void answerFolder(QString folder) { m_folders.push_back(std::move(folder)); }

    QString openFiles(const OpenFilesRequest& request) override
    {
        openRequests.push_back(request);
        if (m_openFailure) {
            const Failure failure = *m_openFailure;
            m_openFailure.reset();
            throw failure;
        }
        return take(m_open);
    }
    QString chooseFolder(const QString& title, const QString& startFolder) override
    {
        folderRequests.push_back({title, startFolder});
        return take(m_folders);
    }

    std::vector<OpenFilesRequest> openRequests;
    std::vector<FolderRequest> folderRequests;

private:
    static QString take(std::deque<QString>& queue)
    {
        if (queue.empty())
            return {};
        QString answer = queue.front();
        queue.pop_front();
        return answer;
    }

    std::deque<QString> m_open;
    std::deque<QString> m_folders;
    std::optional<Failure> m_openFailure;
};

} // namespace phonalyx::test
