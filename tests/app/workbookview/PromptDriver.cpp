#include "tests/app/workbookview/PromptDriver.h"

#include "app/workbookview/BlockPrompt.h"
#include "app/workbookview/WorkbookWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace phonalyx::test {

namespace {

constexpr int kPollMs = 10;
constexpr int kPatienceMs = 5000;
// Marks a prompt whose action ran, so the next action waits for a new one.
constexpr const char* kHandled = "phonalyxTestHandled";

BlockPrompt* shownPrompt()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* prompt = qobject_cast<BlockPrompt*>(widget);
            prompt && prompt->isVisible() && !prompt->property(kHandled).toBool())
            return prompt;
    return nullptr;
}

struct Script {
    std::deque<PromptAction> actions;
    int waitedMs = 0;
};

void poll(std::shared_ptr<Script> script)
{
    BlockPrompt* prompt = shownPrompt();
    if (!prompt) {
        script->waitedMs += kPollMs;
        if (script->waitedMs > kPatienceMs) {
            ADD_FAILURE() << "the block prompt did not show";
            return;
        }
        QTimer::singleShot(kPollMs, [script] { poll(script); });
        return;
    }
    prompt->setProperty(kHandled, true);
    script->waitedMs = 0;
    PromptAction action = std::move(script->actions.front());
    script->actions.pop_front();
    auto* window = qobject_cast<WorkbookWindow*>(prompt->parentWidget());
    EXPECT_NE(window, nullptr) << "the prompt belongs to the workbook window";
    if (window)
        action(*prompt, *window);
    if (!script->actions.empty())
        QTimer::singleShot(kPollMs, [script] { poll(script); });
}

QPoint cellCentre(WorkbookWindow& window, spreadsheet::CellRef cell)
{
    QTableView* grid = window.grid();
    const QModelIndex index = grid->model()->index(cell.row - 1, cell.column - 1);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

} // namespace

void whenBlockPromptShows(std::vector<PromptAction> actions)
{
    auto script = std::make_shared<Script>();
    script->actions.assign(actions.begin(), actions.end());
    QTimer::singleShot(0, [script] { poll(script); });
}

void whenBlockPromptShows(PromptAction action)
{
    whenBlockPromptShows(std::vector<PromptAction>{std::move(action)});
}

void dragBlock(WorkbookWindow& window, spreadsheet::CellRef from, spreadsheet::CellRef to)
{
    QWidget* viewport = window.grid()->viewport();
    const QPoint start = cellCentre(window, from);
    const QPoint end = cellCentre(window, to);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
}

void typeReference(BlockPrompt& prompt, const QString& text)
{
    auto* edit = prompt.findChild<QLineEdit*>(QStringLiteral("referenceEdit"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void pressOk(BlockPrompt& prompt)
{
    auto* ok = prompt.findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
}

void pressCancel(BlockPrompt& prompt)
{
    auto* cancel = prompt.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
}

} // namespace phonalyx::test
