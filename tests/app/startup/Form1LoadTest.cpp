#include "StartupFixture.h"

#include "app/startup/ApplicationTitle.h"
#include "base/ErrorReport.h"
#include "base/ProductInfo.h"
#include "filelist/FileListView.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QRadioButton>

namespace phonalyx::test {
namespace {

const QString kLoadLocation = QStringLiteral("in Phonalyx2021/08/31.Form1.Form_Load ");

QString report(int line, const QString& description)
{
    return ApplicationErrorText(kLoadLocation, line, description);
}

QString desktopFolder()
{
    return QString::fromLatin1(kDesktop) + QLatin1Char('/');
}

// A 32 x 32 cursor file with its hot spot at (5, 3).
QByteArray handCursorFile()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 3; y < 28; ++y)
        image.setPixel(5 + y / 4, y, qRgba(0, 0, 0, 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    QByteArray data = buffer.data();
    data[2] = 2; // a cursor file: the entry's planes and bit count become the hot spot
    data[6 + 4] = 5;
    data[6 + 5] = 0;
    data[6 + 6] = 3;
    data[6 + 7] = 0;
    return data;
}

class Form1LoadTest : public StartupFixture {};

TEST_F(Form1LoadTest, FirstStartWithEmptySettings)
{
    addSample(QStringLiteral("Vanity Numbers.xlsx"));
    addSample(QStringLiteral("contact book.xlsx"));
    addSample(QStringLiteral("Formats.xlsx"));

    form().Form_Load();

    EXPECT_TRUE(prompts.messages().empty()) << prompts.messages().front().text.toStdString();
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(services().programMustEnd());
    EXPECT_TRUE(form().Option3()->isChecked());
    EXPECT_EQ(form().Text1()->text(), desktopFolder());
    EXPECT_EQ(storedSettings().read(SettingsKey::Text1, QStringLiteral("absent")), desktopFolder());
    // Listed as the file system of the original platform lists them: without regard to case.
    EXPECT_EQ(storedSnapshotText(), QStringList({samplePath(QStringLiteral("contact book.xlsx")),
                                                 samplePath(QStringLiteral("Formats.xlsx")),
                                                 samplePath(QStringLiteral("Vanity Numbers.xlsx"))})
                                        .join(QLatin1Char('|')));
    EXPECT_EQ(form().windowTitle(), kProductName);
    EXPECT_EQ(ApplicationTitle(), kProductName);
    EXPECT_EQ(
        form().ListView1()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
        QStringLiteral("Excel File(s)"));
    EXPECT_TRUE(openedUrls.empty());
}

TEST_F(Form1LoadTest, ProgramIconBesideTheProgramBecomesTheWindowIcon)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 30, 30, 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "ico").write(picture));
    writeProgramFile(QStringLiteral("phonalyx.ico"), buffer.data());

    form().Form_Load();

    EXPECT_TRUE(prompts.messages().empty());
    const QImage shown = form().windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(16, 16), qRgba(200, 30, 30, 255));
}

struct ScopeCase {
    const char* stored;
    const char* selected;
    bool reported;          // at line 132, as a type mismatch
    const char* storedThen; // after the load: an option it selects writes its number
};

const ScopeCase kScopeCases[] = {
    {"1", "Option3", false, "1"},     {"2", "Option4", false, "2"},
    {"3", "Option5", false, "3"},     {"0", "Option3", false, "0"},
    {"4", "Option3", false, "4"},     {"-1", "Option3", false, "-1"},
    {"2.5", "Option3", false, "2.5"}, {" 3 ", "Option5", false, "3"},
    {"2.0", "Option4", false, "2"},   {"cats", "Option3", true, "cats"},
    {"", "Option3", true, ""},
};

TEST_F(Form1LoadTest, StoredScopeSelectsItsOption)
{
    for (const ScopeCase& c : kScopeCases) {
        SCOPED_TRACE(c.stored);
        restart();
        prompts.clear();
        services().settings().write(SettingsKey::Type, QString::fromUtf8(c.stored));

        form().Form_Load();

        for (QRadioButton* option : {form().Option3(), form().Option4(), form().Option5()})
            EXPECT_EQ(option->isChecked(), option->objectName() == QLatin1String(c.selected))
                << option->objectName().toStdString();
        const std::vector<QString> expected =
            c.reported ? std::vector<QString>{report(132, QStringLiteral("Type mismatch"))}
                       : std::vector<QString>{};
        EXPECT_EQ(prompts.messageTexts(), expected);
        EXPECT_EQ(storedSettings().read(SettingsKey::Type, QStringLiteral("<absent>")),
                  QString::fromUtf8(c.storedThen));
    }
}

TEST_F(Form1LoadTest, ScopeChosenAfterTheLoadIsTheNextStartsScope)
{
    form().Form_Load();
    form().Option4()->click();
    EXPECT_EQ(storedSettings().read(SettingsKey::Type, QString()), QStringLiteral("2"));
    restart();
    form().Form_Load();
    EXPECT_TRUE(form().Option4()->isChecked());
}

TEST_F(Form1LoadTest, EmptiedResultsFolderStaysEmptyAtTheNextStart)
{
    form().Form_Load();
    ASSERT_EQ(form().Text1()->text(), desktopFolder());
    form().Text1()->clear();
    EXPECT_EQ(storedSettings().read(SettingsKey::Text1, QStringLiteral("absent")), QString());

    restart();
    form().Form_Load();
    EXPECT_EQ(form().Text1()->text(), QString());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(Form1LoadTest, StoredResultsFolderIsShownAsTyped)
{
    services().settings().write(SettingsKey::Text1, QStringLiteral("  /data/out//"));
    form().Form_Load();
    EXPECT_EQ(form().Text1()->text(), QStringLiteral("  /data/out//"));
}

TEST_F(Form1LoadTest, NoDesktopFolderIsReportedAtLine144AndNothingIsRead)
{
    services().settings().write(SettingsKey::Text1, QStringLiteral("/stored/folder/"));
    services().desktopLocation = [] { return QString(); };
    form().Form_Load();
    EXPECT_EQ(prompts.messageTexts(),
              std::vector<QString>{
                  report(144, QStringLiteral("The system names no desktop folder for this user"))});
    EXPECT_EQ(form().Text1()->text(), QString());
    EXPECT_EQ(storedSettings().read(SettingsKey::Text1, QString()),
              QStringLiteral("/stored/folder/"));
}

TEST_F(Form1LoadTest, HandCursor)
{
    // Without the file: no report, and the custom pointer stays the arrow.
    form().Form_Load();
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(form().pointer().customCursor().shape(), Qt::ArrowCursor);

    writeProgramFile(QStringLiteral("HAND-M.CUR"), handCursorFile());
    restart();
    form().Form_Load();
    EXPECT_TRUE(prompts.messages().empty());
    const QCursor hand = form().pointer().customCursor();
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.hotSpot(), QPoint(5, 3));

    writeProgramFile(QStringLiteral("HAND-M.CUR"), "not a cursor");
    restart();
    form().Form_Load();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.messages()[0].text.contains(QStringLiteral("at line 106\r\r")));
    EXPECT_TRUE(prompts.messages()[0].text.contains(QStringLiteral("HAND-M.CUR")));
    EXPECT_EQ(form().pointer().customCursor().shape(), Qt::ArrowCursor);
}

TEST_F(Form1LoadTest, SnapshotIsTakenOnceAndKeptWhenNotEmpty)
{
    addSample(QStringLiteral("a.xlsx"));
    form().Form_Load();
    const QString first = storedSnapshotText();
    EXPECT_EQ(first, samplePath(QStringLiteral("a.xlsx")));

    addSample(QStringLiteral("b.xlsx"));
    restart();
    form().Form_Load();
    EXPECT_EQ(storedSnapshotText(), first);
}

TEST_F(Form1LoadTest, EmptySnapshotIsTakenAgainAtTheNextStart)
{
    form().Form_Load(); // no Samples folder
    EXPECT_TRUE(storedSettings().contains(SettingsKey::Snapshot));
    EXPECT_EQ(storedSnapshotText(), QString());

    addSample(QStringLiteral("a.xlsx"));
    restart();
    form().Form_Load();
    EXPECT_EQ(storedSnapshotText(), samplePath(QStringLiteral("a.xlsx")));
}

TEST_F(Form1LoadTest, SnapshotThatStaysEmptyIsTakenTwiceInOneStart)
{
    // A store that cannot be written leaves the snapshot empty after the
    // first attempt; the second attempt runs and fails in its turn.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked.ini"));
    QDir().mkpath(blocked); // a folder where the file should be
    restartWithSettingsFile(blocked);
    addSample(QStringLiteral("a.xlsx"));

    form().Form_Load();

    std::vector<int> lines;
    for (const Message& message : prompts.messages()) {
        for (int line : {108, 124})
            if (message.text.contains(QStringLiteral("at line %1\r\r").arg(line)))
                lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<int>{108, 124}));
}

TEST_F(Form1LoadTest, HomePageOpensOnOneDrawInAHundred)
{
    services().random = [] { return 0.06; };
    addSample(QStringLiteral("a.xlsx"));
    form().Form_Load();
    EXPECT_EQ(openedUrls, std::vector<QUrl>{QUrl(kHomePage)});
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(storedSnapshotText(), samplePath(QStringLiteral("a.xlsx")));
}

TEST_F(Form1LoadTest, BrowserThatCannotStartIsReportedAtLine108AndTheSnapshotStillTaken)
{
    services().random = [] { return 0.06; };
    services().openUrl = [](const QUrl&) { return false; };
    addSample(QStringLiteral("a.xlsx"));
    form().Form_Load();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.messages()[0].text.contains(QStringLiteral("at line 108\r\r")));
    EXPECT_EQ(storedSnapshotText(), samplePath(QStringLiteral("a.xlsx"))); // at line 124
}

TEST_F(Form1LoadTest, NoSpreadsheetEngineEndsTheProgramBeforeTheWindowShows)
{
    services().createSpreadsheetInstance = [] { return nullptr; };
    form().Form_Load();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(services().programMustEnd());
    EXPECT_FALSE(form().isVisible());
}

} // namespace
} // namespace phonalyx::test
