// The engine application's window and block prompt, driven as a user would
// while the prompt's local event loop runs.

#include "app/workbookview/QtApplicationWindow.h"

#include "app/workbookview/BlockPrompt.h"
#include "app/workbookview/WorkbookWindow.h"
#include "spreadsheet/core/Worksheet.h"
#include "tests/app/workbookview/PromptDriver.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

using spreadsheet::CellRect;
using spreadsheet::CellRef;

const std::string kPrompt = "Highlight a block of cells with mouse";

class QtApplicationWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("Phones.csv"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Name,Phone\nFlowers,1-800-FLOWERS\nTaxi,1-800-TAXICAB\n");
        out.close();
        application.open(file.toStdU16String());
        auto window = std::make_unique<QtApplicationWindow>();
        m_window = window.get();
        application.attachWindow(std::move(window));
    }

    std::optional<spreadsheet::Range> ask() { return application.inputBox(kPrompt, 8); }

    static QString boxText(BlockPrompt& prompt)
    {
        return prompt.findChild<QLineEdit*>(QStringLiteral("referenceEdit"))->text();
    }

    static bool visibleWorkbookWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<WorkbookWindow*>(widget) && widget->isVisible())
                return true;
        return false;
    }

    QTemporaryDir m_dir;
    spreadsheet::Application application;
    QtApplicationWindow* m_window = nullptr;
};

TEST_F(QtApplicationWindowTest, VisibleShowsTheWorkbookAndQuitClosesIt)
{
    EXPECT_FALSE(visibleWorkbookWindow());
    application.setVisible(true);
    ASSERT_NE(m_window->workbookWindow(), nullptr);
    EXPECT_TRUE(visibleWorkbookWindow());
    EXPECT_EQ(m_window->workbookWindow()->windowTitle(), "Phones.csv");
    application.quit();
    EXPECT_FALSE(visibleWorkbookWindow());
}

TEST_F(QtApplicationWindowTest, TheBoxFollowsTheDraggedBlockAndOkReturnsIt)
{
    application.setVisible(true);
    QString seen, label;
    test::whenBlockPromptShows([&](BlockPrompt& prompt, WorkbookWindow& window) {
        label = prompt.findChild<QLabel*>(QStringLiteral("promptLabel"))->text();
        test::dragBlock(window, {2, 1}, {3, 2});
        seen = boxText(prompt);
        test::pressOk(prompt);
    });
    const auto block = ask();

    EXPECT_EQ(label, QString::fromStdString(kPrompt));
    EXPECT_EQ(seen, "A2:B3");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->rect(), (CellRect{2, 1, 3, 2}));
    EXPECT_EQ(&block->worksheet(), &application.workbook(1).activeSheet());
    EXPECT_EQ(block->worksheet().text(CellRef{2, 1}), "Flowers");
}

TEST_F(QtApplicationWindowTest, TypedReferencesAreAccepted)
{
    struct Case {
        const char* typed;
        CellRect rect;
    };
    const Case cases[] = {
        {"B2:D9", {2, 2, 9, 4}},
        {"$A$1", {1, 1, 1, 1}},
        {"A:A", {1, 1, 1048576, 1}},
        {"Phones!B3", {3, 2, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        test::whenBlockPromptShows([&](BlockPrompt& prompt, WorkbookWindow&) {
            test::typeReference(prompt, QString::fromUtf8(c.typed));
            test::pressOk(prompt);
        });
        const auto block = ask();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->rect(), c.rect);
    }
}

TEST_F(QtApplicationWindowTest, AReferenceNamingNoCellsKeepsThePromptOpenWithAMessage)
{
    bool stayedOpen = false;
    QString message;
    test::whenBlockPromptShows([&](BlockPrompt& prompt, WorkbookWindow&) {
        for (const char* bad : {"", "hello", "Nowhere!A1", "A0"}) {
            test::typeReference(prompt, QString::fromUtf8(bad));
            test::pressOk(prompt);
            if (!prompt.isVisible())
                return;
        }
        stayedOpen = true;
        auto* label = prompt.findChild<QLabel*>(QStringLiteral("messageLabel"));
        message = label->isVisible() ? label->text() : QString();
        test::typeReference(prompt, QStringLiteral("B2"));
        test::pressOk(prompt);
    });
    const auto block = ask();

    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(message, "That reference names no cells.");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->rect(), (CellRect{2, 2, 2, 2}));
}

TEST_F(QtApplicationWindowTest, CancelOrClosingReturnsNoBlock)
{
    struct Case {
        const char* name;
        test::PromptAction answer;
    };
    const Case cases[] = {
        {"Cancel after a selection",
         [](BlockPrompt& prompt, WorkbookWindow& window) {
             test::dragBlock(window, {1, 1}, {2, 2});
             test::pressCancel(prompt);
         }},
        {"closing the prompt", [](BlockPrompt& prompt, WorkbookWindow&) { prompt.close(); }},
        {"Escape",
         [](BlockPrompt& prompt, WorkbookWindow&) { QTest::keyClick(&prompt, Qt::Key_Escape); }},
        {"closing the workbook window",
         [](BlockPrompt&, WorkbookWindow& window) { window.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::whenBlockPromptShows(c.answer);
        EXPECT_FALSE(ask());
    }
}

TEST_F(QtApplicationWindowTest, WithoutAWindowTheApplicationAsksNothing)
{
    spreadsheet::Application bare;
    EXPECT_FALSE(bare.inputBox(kPrompt, 8));
}

} // namespace
} // namespace phonalyx
