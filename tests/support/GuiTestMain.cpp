#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Widget tests run on the offscreen platform unless told otherwise, so they
// never need a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A window built without a settings store of the test's own must not
    // reach the user's settings: the platform's store moves to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
