#include "tests/app/window/WindowFixture.h"

#include "base/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace phonalyx {
namespace {

class Form1FileListTest : public test::WindowFixture {
protected:
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QStringList entries() const { return form->ListView1()->entries().entries(); }
    QString makeFile(const QString& relative) const
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(Form1FileListTest, ClearListEmptiesTheListUnlessBusy)
{
    struct Case {
        const char* name;
        int pointer;
        int entriesAfter;
    };
    for (const Case& c : {Case{"idle", PointerKind::Default, 0}, Case{"busy", PointerKind::Busy, 2},
                          Case{"hand", PointerKind::Custom, 0}}) {
        form->ListView1()->ClearEntries();
        form->ListView1()->AddEntry(QStringLiteral("/a.xls"));
        form->ListView1()->AddEntry(QStringLiteral("/b.xls"));
        form->setMousePointer(c.pointer);
        form->PushButton7_Click();
        EXPECT_EQ(form->ListView1()->EntryCount(), c.entriesAfter) << c.name;
    }
    form->setMousePointer(PointerKind::Default);
    form->ListView1()->ClearEntries();
    click(form->PushButton7()); // an empty list: no message
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(Form1FileListTest, AddExcelFilesButtonAddsTheChosenFiles)
{
    dialogs.answerOpen(QStringLiteral("/data") + QChar(0) + QStringLiteral("a.xls") + QChar(0) +
                       QStringLiteral("b.xlsx"));
    click(form->PushButton1());
    EXPECT_EQ(entries(), (QStringList{"/data/a.xls", "/data/b.xlsx"}));
}

TEST_F(Form1FileListTest, FolderScanButtonUsesAndWritesTheSettingsStore)
{
    services->settings().write(QStringLiteral("Extension"), QStringLiteral("doc"));
    const QString wanted = makeFile(QStringLiteral("scan/a.xls"));
    makeFile(QStringLiteral("scan/~$a.xls"));
    makeFile(QStringLiteral("scan/b.txt"));
    prompts.answerText(QStringLiteral("xls"));
    dialogs.answerFolder(dir.filePath(QStringLiteral("scan")));
    click(form->PushButton5());

    EXPECT_EQ(entries(), QStringList{wanted});
    EXPECT_EQ(prompts.textPrompts().at(0).defaultText, QStringLiteral("doc"));
    EXPECT_EQ(storedSettings().read(QStringLiteral("Extension"), {}), QStringLiteral("xls"));
    EXPECT_EQ(storedSettings().read(QStringLiteral("LastFolder"), {}),
              dir.filePath(QStringLiteral("scan")));
    EXPECT_EQ(form->MousePointer(), PointerKind::Default);

    // The next scan's folder chooser opens where the last one ended.
    prompts.answerText(QStringLiteral("xls"));
    click(form->PushButton5());
    EXPECT_EQ(dialogs.folderRequests.back().startFolder, dir.filePath(QStringLiteral("scan")));
}

TEST_F(Form1FileListTest, DotsButtonChoosesTheResultsFolder)
{
    form->Text1()->setText(QStringLiteral("/results"));
    click(form->PushButton4()); // Cancel
    EXPECT_EQ(form->Text1()->text(), QStringLiteral("/results"));
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(dialogs.folderRequests[0].startFolder, QStringLiteral("/results"));

    dialogs.answerFolder(QStringLiteral("/home/ann/out"));
    click(form->PushButton4());
    EXPECT_EQ(form->Text1()->text(), QStringLiteral("/home/ann/out"));
}

} // namespace
} // namespace phonalyx
