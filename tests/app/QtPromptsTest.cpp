// The program's message boxes as Qt shows them.

#include "app/QtPrompts.h"

#include "app/startup/ApplicationTitle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

struct SeenBox {
    QString caption;
    int width = 0;
    int captionWidth = 0;
};

// Shows `message`, looks at the box once it is up and presses its default
// button.
SeenBox show(const Message& message)
{
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.caption = box->windowTitle();
        seen.width = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        seen.captionWidth = QFontMetrics(bold).horizontalAdvance(seen.caption);
        box->button(QMessageBox::Ok)->click();
    });
    QtPrompts prompts;
    prompts.showMessage(message);
    return seen;
}

TEST(QtPromptsTest, ShortMessagesAreWideEnoughForTheirCaptionBesideTheTitleButtons)
{
    SetApplicationTitle();
    struct Case {
        QString text, caption, shownCaption;
    };
    const Case cases[] = {
        {"Done.", {}, "Phonalyx"},
        {"No files added.", {}, "Phonalyx"},
        {"x", "Application Error with a longer caption", "Application Error with a longer caption"},
    };
    // Room for the caption and at least three title bar buttons.
    constexpr int kThreeButtons = 3 * 24;
    for (const Case& c : cases) {
        const SeenBox seen =
            show(Message{c.text, c.caption, MessageIcon::None, MessageButtons::Ok});
        EXPECT_EQ(seen.caption, c.shownCaption) << c.text.toStdString();
        EXPECT_GE(seen.width, seen.captionWidth + kThreeButtons) << c.text.toStdString();
    }
}

} // namespace
} // namespace phonalyx
