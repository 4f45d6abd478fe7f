#include "app/startup/EndProcessOnClose.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

TEST(EndProcessOnCloseTest, ClosingTheWindowEndsTheProcessWithoutAsking)
{
    QWidget window;
    int ended = 0;
    new EndProcessOnClose(window, [&] { ++ended; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    EXPECT_EQ(ended, 1);
}

TEST(EndProcessOnCloseTest, EndsWhileAHandlerLetsEventsRun)
{
    QWidget window;
    bool ended = false;
    new EndProcessOnClose(window, [&] { ended = true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A long handler that lets window events run between its items, as a
    // conversion run or a folder scan does; the close arrives in between.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    int itemsAfterTheClose = 0;
    for (int item = 0; item < 1000 && itemsAfterTheClose == 0; ++item) {
        QCoreApplication::processEvents();
        if (ended)
            ++itemsAfterTheClose; // the real end never comes back here
    }
    EXPECT_TRUE(ended);
}

TEST(EndProcessOnCloseTest, OtherWindowsClosingDoNotEndIt)
{
    QWidget window;
    QWidget other;
    bool ended = false;
    new EndProcessOnClose(window, [&] { ended = true; });
    other.show();
    other.close();
    window.hide();
    EXPECT_FALSE(ended);
}

} // namespace
} // namespace phonalyx
