#include "StartupFixture.h"

#include "app/startup/SampleFiles.h"
#include "base/ErrorReport.h"
#include "base/Failure.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace phonalyx::test {
namespace {

class Form1SamplesTest : public StartupFixture {
protected:
    Form1SamplesTest()
    {
        for (const char* name : {"Vanity Numbers.xlsx", "Contact Book.xlsx", "Formats.xlsx"})
            addSample(QString::fromLatin1(name));
        form().Form_Load();
        prompts.clear();
    }

    void pressLoadSamples() { QTest::mouseClick(form().PushButton3(), Qt::LeftButton); }

    QStringList entries() { return form().ListView1()->entries().entries(); }

    QString contact = samplePath(QStringLiteral("Contact Book.xlsx"));
    QString formats = samplePath(QStringLiteral("Formats.xlsx"));
    QString vanity = samplePath(QStringLiteral("Vanity Numbers.xlsx"));
};

TEST_F(Form1SamplesTest, AppendsTheSamplesAndAsksAboutTheFolder)
{
    form().ListView1()->AddEntry(QStringLiteral("/mine/book.xlsx"));
    pressLoadSamples();

    EXPECT_EQ(entries(),
              QStringList({QStringLiteral("/mine/book.xlsx"), contact, formats, vanity}));
    ASSERT_EQ(prompts.messages().size(), 1u);
    const Message& question = prompts.messages()[0];
    EXPECT_EQ(question.text,
              QStringLiteral("Would you like this software to open the folder where these sample "
                             "files are stored (so that you can view them before working with "
                             "them)?"));
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::None);
    EXPECT_EQ(question.caption, QString()); // the application title
    EXPECT_TRUE(openedUrls.empty());        // answered No
}

TEST_F(Form1SamplesTest, YesOpensTheSamplesFolder)
{
    prompts.answerMessage(MessageAnswer::Yes);
    pressLoadSamples();
    EXPECT_EQ(openedUrls, std::vector<QUrl>{
                              QUrl::fromLocalFile(programFolder() + QStringLiteral("/Samples/"))});
    EXPECT_EQ(entries().size(), 3);
}

TEST_F(Form1SamplesTest, DeletedSampleIsSkippedSilently)
{
    ASSERT_TRUE(QFile::remove(formats));
    pressLoadSamples();
    EXPECT_EQ(entries(), QStringList({contact, vanity}));
    EXPECT_EQ(prompts.messages().size(), 1u); // only the question
}

TEST_F(Form1SamplesTest, ListedSampleIsNotAddedAgainUnlessItsLetterCaseDiffers)
{
    const QString vanityUpper = vanity.toUpper();
    form().ListView1()->AddEntry(contact);
    form().ListView1()->AddEntry(vanityUpper);
    pressLoadSamples();
    EXPECT_EQ(entries(), QStringList({contact, vanityUpper, formats, vanity}));

    pressLoadSamples(); // nothing new, the question again
    EXPECT_EQ(entries(), QStringList({contact, vanityUpper, formats, vanity}));
    EXPECT_EQ(prompts.messages().size(), 2u);
}

TEST_F(Form1SamplesTest, SampleAddedAfterTheSnapshotIsNotLoaded)
{
    addSample(QStringLiteral("Later.xlsx"));
    pressLoadSamples();
    EXPECT_EQ(entries(), QStringList({contact, formats, vanity}));
}

TEST_F(Form1SamplesTest, FailureWhileLoadingIsReportedAtLine100WithoutTheQuestion)
{
    int calls = 0;
    services().letEventsRun = [&] {
        if (++calls == 5)
            throw Failure(FailureNumber::OutOfMemory, QStringLiteral("Out of memory"));
    };
    pressLoadSamples();
    EXPECT_EQ(prompts.messageTexts(),
              std::vector<QString>{ApplicationErrorText(
                  QStringLiteral("in Phonalyx2021/08/31.Form1.PushButton3_Click "), 100,
                  QStringLiteral("Out of memory"))});
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
} // namespace phonalyx::test
