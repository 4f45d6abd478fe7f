#include "filelist/FolderScanButton.h"

#include "filelist/FileListModel.h"
#include "filelist/WindowPointer.h"
#include "tests/filelist/ScriptedFileDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

class FolderScanButtonTest : public testing::Test {
protected:
    QTemporaryDir temp;
    FileListModel list;
    test::ScriptedFileDialogs dialogs;
    test::ScriptedPrompts prompts;
    WindowPointer pointer;
    QMap<QString, QString> stored;
    std::vector<int> pointerDuringScan;
    std::vector<QString> lastFolderDuringScan;

    void SetUp() override
    {
        for (const char* name : {"a.xls", "~$a.xls", "b.txt"}) {
            QFile file(temp.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    void click()
    {
        const FolderScanSettings settings{
            [this](const QString& key, const QString& defaultValue) {
                return stored.value(key, defaultValue);
            },
            [this](const QString& key, const QString& value) { stored[key] = value; }};
        addAllFilesInFolder(FolderScan{list, dialogs, prompts, pointer, settings, [this] {
                                           pointerDuringScan.push_back(pointer.value());
                                           lastFolderDuringScan.push_back(stored[kLastFolderKey]);
                                       }});
    }
};

TEST_F(FolderScanButtonTest, ExtensionXlsAddsOnlyTheMatchingFileAndRemembersBoth)
{
    stored[kExtensionKey] = QStringLiteral("doc");
    stored[kLastFolderKey] = QStringLiteral("/previous");
    prompts.answerText(QStringLiteral("xls"));
    dialogs.answerFolder(temp.path());
    click();

    EXPECT_EQ(list.entries(), QStringList{temp.path() + QStringLiteral("/a.xls")});
    ASSERT_EQ(prompts.textPrompts().size(), 1u);
    EXPECT_EQ(prompts.textPrompts()[0].prompt,
              QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                             "files, doc for all doc files, etc.)"));
    EXPECT_TRUE(prompts.textPrompts()[0].caption.isEmpty());
    EXPECT_EQ(prompts.textPrompts()[0].defaultText, QStringLiteral("doc"));
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(dialogs.folderRequests[0].title, QStringLiteral("Please select folder:"));
    EXPECT_EQ(dialogs.folderRequests[0].startFolder, QStringLiteral("/previous"));
    EXPECT_EQ(stored[kExtensionKey], QStringLiteral("xls"));
    EXPECT_EQ(stored[kLastFolderKey], temp.path());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(FolderScanButtonTest, FirstScanOffersStarAndPreselectsNothing)
{
    prompts.answerText(QStringLiteral("*"));
    dialogs.answerFolder(temp.path());
    click();
    EXPECT_EQ(prompts.textPrompts()[0].defaultText, QStringLiteral("*"));
    EXPECT_EQ(dialogs.folderRequests[0].startFolder, QString());
    EXPECT_EQ(list.entries(), (QStringList{temp.path() + QStringLiteral("/a.xls"),
                                           temp.path() + QStringLiteral("/b.txt")}));
}

TEST_F(FolderScanButtonTest, CancelInEitherPromptChangesNothing)
{
    struct Case {
        const char* name;
        std::optional<QString> extension;
        bool folderDialogOpens;
        const char* extensionAfter;
    };
    const Case cases[] = {
        {"cancel extension", std::nullopt, false, "doc"},
        {"empty extension", QString(), false, "doc"},
        {"cancel folder", QStringLiteral("xls"), true, "xls"},
    };
    for (const Case& c : cases) {
        stored = {{kExtensionKey, QStringLiteral("doc")}, {kLastFolderKey, QStringLiteral("/x")}};
        dialogs.folderRequests.clear();
        prompts.answerText(c.extension);
        click();
        EXPECT_EQ(list.EntryCount(), 0) << c.name;
        EXPECT_EQ(dialogs.folderRequests.size(), c.folderDialogOpens ? 1u : 0u) << c.name;
        EXPECT_EQ(stored[kExtensionKey], QString::fromLatin1(c.extensionAfter)) << c.name;
        EXPECT_EQ(stored[kLastFolderKey], QStringLiteral("/x")) << c.name;
        EXPECT_EQ(pointer.value(), PointerKind::Default) << c.name;
    }
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(FolderScanButtonTest, BusyPointerWhileTheWalkRunsAndDefaultAfter)
{
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("sub")));
    pointer.set(PointerKind::Custom);
    prompts.answerText(QStringLiteral("xls"));
    dialogs.answerFolder(temp.path());
    click();
    ASSERT_FALSE(pointerDuringScan.empty());
    for (const int value : pointerDuringScan)
        EXPECT_EQ(value, PointerKind::Busy);
    // The chosen folder is remembered before the first file is added.
    EXPECT_EQ(lastFolderDuringScan.front(), temp.path());
    EXPECT_EQ(pointer.value(), PointerKind::Default);
}

} // namespace
} // namespace phonalyx
