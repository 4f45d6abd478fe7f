#include "filelist/AddFilesButton.h"

#include "base/ErrorReport.h"
#include "filelist/FileListModel.h"
#include "tests/filelist/ScriptedFileDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace phonalyx {
namespace {

QString joined(std::initializer_list<const char*> pieces)
{
    QStringList parts;
    for (const char* piece : pieces)
        parts.append(QString::fromUtf8(piece));
    return parts.join(QChar(0));
}

class AddFilesButtonTest : public testing::Test {
protected:
    FileListModel list;
    test::ScriptedFileDialogs dialogs;
    test::ScriptedPrompts prompts;

    void click() { addFilesFromDialog(list, dialogs, prompts); }
};

TEST_F(AddFilesButtonTest, DialogAsksForSeveralExcelFiles)
{
    click();
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].title,
              QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    EXPECT_EQ(dialogs.openRequests[0].filter, QStringLiteral("Excel Files (*.xl*)|*.xl*|"));
    EXPECT_TRUE(dialogs.openRequests[0].multiple);
}

TEST_F(AddFilesButtonTest, EntriesAreBuiltFromTheDialogsFileName)
{
    struct Case {
        const char* name;
        QString fileName;
        QStringList expected;
    };
    const Case cases[] = {
        {"cancel", QString(), {}},
        {"one file unchanged", QStringLiteral("/data//book.xlsx"), {"/data//book.xlsx"}},
        {"several in a folder",
         joined({"/data", "a.xls", "b.xlsx"}),
         {"/data/a.xls", "/data/b.xlsx"}},
        {"several in the root", joined({"/", "a.xls", "b.xls"}), {"/a.xls", "/b.xls"}},
    };
    for (const Case& c : cases) {
        list.ClearEntries();
        dialogs.answerOpen(c.fileName);
        click();
        EXPECT_EQ(list.entries(), c.expected) << c.name;
    }
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(AddFilesButtonTest, TooManyFilesShowsItsMessageAndAddsNothing)
{
    dialogs.failOpen(Failure(FailureNumber::FileDialogBufferTooSmall, QStringLiteral("small")));
    click();
    EXPECT_EQ(list.EntryCount(), 0);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text,
              QStringLiteral("You've selected too many files to add.\r\rPlease try adding via "
                             "the \"Add All\" button."));
    EXPECT_TRUE(prompts.messages()[0].caption.isEmpty());
    EXPECT_EQ(prompts.messages()[0].icon, MessageIcon::None);
}

TEST_F(AddFilesButtonTest, OtherDialogFailureIsReportedAtLine108)
{
    dialogs.failOpen(Failure(32755, QStringLiteral("Dialog failed")));
    click();
    EXPECT_EQ(list.EntryCount(), 0);
    EXPECT_EQ(prompts.messageTexts(),
              (std::vector<QString>{
                  ApplicationErrorText(kAddFilesLocation, 108, QStringLiteral("Dialog failed"))}));
}

} // namespace
} // namespace phonalyx
