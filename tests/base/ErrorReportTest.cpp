#include "base/ErrorReport.h"

#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace phonalyx {
namespace {

TEST(ErrorReport, TextIsBuiltByteForByte)
{
    const QString text = ApplicationErrorText(
        QStringLiteral("in Phonalyx2021/08/31.Form1.Form_Load "), 146, QStringLiteral("Disk full"));
    EXPECT_EQ(text.toStdString(),
              "Disk full\r\nin Phonalyx2021/08/31.Form1.Form_Load at line 146\r\r"
              "Please email screenshot of this message to support@phonalyx.example.com");
}

TEST(ErrorReport, EmptyDescriptionGivesAnEmptyFirstLine)
{
    EXPECT_TRUE(ApplicationErrorText(QStringLiteral("in X "), 100, QString())
                    .startsWith(QStringLiteral("\r\nin X at line 100\r\r")));
}

TEST(ErrorReport, ShowsAnExclamationBoxWithOneOkButton)
{
    test::ScriptedPrompts prompts;
    ReportApplicationError(prompts, QStringLiteral("in X "), 102, QStringLiteral("Oops"));
    ASSERT_EQ(prompts.messages().size(), 1u);
    const Message& shown = prompts.messages()[0];
    EXPECT_EQ(shown.caption, QStringLiteral("Application Error"));
    EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
    EXPECT_EQ(shown.buttons, MessageButtons::Ok);
    EXPECT_EQ(shown.text,
              ApplicationErrorText(QStringLiteral("in X "), 102, QStringLiteral("Oops")));
}

} // namespace
} // namespace phonalyx
