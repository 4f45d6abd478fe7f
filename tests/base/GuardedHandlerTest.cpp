#include "base/GuardedHandler.h"

#include "base/ErrorReport.h"
#include "tests/support/ScriptedPrompts.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace phonalyx {
namespace {

const QString kLocation = QStringLiteral("in Phonalyx2021/08/31.Form1.Test_Click ");

// A routine with no guard of its own: its failure belongs to the calling step.
void deepRoutine(int depth)
{
    if (depth == 0)
        throw Failure(53, QStringLiteral("File not found"));
    deepRoutine(depth - 1);
}

class GuardedHandlerTest : public testing::Test {
protected:
    test::ScriptedPrompts prompts;
    GuardedHandler guard{prompts, kLocation};
    std::vector<int> ran;

    QString reportFor(int line, const char* description) const
    {
        return ApplicationErrorText(kLocation, line, QString::fromUtf8(description));
    }
};

TEST_F(GuardedHandlerTest, FailureInsideACalledRoutineCountsForTheCallingStepAndGoesOn)
{
    EXPECT_TRUE(guard.step(100, [&] { ran.push_back(100); }));
    EXPECT_FALSE(guard.step(102, [&] {
        ran.push_back(102);
        deepRoutine(3);
        ran.push_back(-1); // the rest of the failing step is abandoned
    }));
    EXPECT_TRUE(guard.step(104, [&] { ran.push_back(104); }));

    EXPECT_EQ(ran, (std::vector<int>{100, 102, 104}));
    EXPECT_EQ(prompts.messageTexts(), (std::vector<QString>{reportFor(102, "File not found")}));
}

TEST_F(GuardedHandlerTest, TwoFailuresGiveTwoReportsInOrder)
{
    guard.step(100, [] { throw std::runtime_error("first"); });
    guard.step(102, [] {});
    guard.step(104, [] {
        throw std::filesystem::filesystem_error("second",
                                                std::make_error_code(std::errc::permission_denied));
    });
    ASSERT_EQ(prompts.messages().size(), 2u);
    EXPECT_TRUE(prompts.messages()[0].text.startsWith(QStringLiteral("first\r\n")));
    EXPECT_TRUE(prompts.messages()[0].text.contains(QStringLiteral("at line 100\r\r")));
    EXPECT_TRUE(prompts.messages()[1].text.contains(QStringLiteral("at line 104\r\r")));
}

TEST_F(GuardedHandlerTest, KeptFailuresShowLaterAsTheSameReports)
{
    std::vector<StepFailure> kept;
    GuardedHandler keeping(kept, kLocation);
    keeping.step(100, [] { deepRoutine(2); });
    EXPECT_TRUE(keeping.test(102, []() -> bool { throw std::runtime_error("test"); }));
    EXPECT_TRUE(prompts.messages().empty()) << "nothing is shown while the handler runs";
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].location, kLocation);
    EXPECT_EQ(kept[0].line, 100);
    EXPECT_EQ(kept[0].failure.number(), 53);

    ReportStepFailures(prompts, kept);
    EXPECT_EQ(prompts.messageTexts(),
              (std::vector<QString>{reportFor(100, "File not found"), reportFor(102, "test")}));
}

TEST_F(GuardedHandlerTest, FailingTestEntersItsBlock)
{
    if (guard.test(132, []() -> bool { throw Failure(13, QStringLiteral("Type mismatch")); }))
        guard.step(134, [&] { ran.push_back(134); });
    EXPECT_EQ(ran, (std::vector<int>{134}));
    EXPECT_EQ(prompts.messageTexts(), (std::vector<QString>{reportFor(132, "Type mismatch")}));

    EXPECT_FALSE(guard.test(136, [] { return false; }));
    EXPECT_TRUE(guard.test(138, [] { return true; }));
}

TEST_F(GuardedHandlerTest, ClaimedNumberReplacesTheReportAndEndsTheHandler)
{
    std::vector<long> claimed;
    guard.claim(20476, [&](const Failure& f) { claimed.push_back(f.number()); });

    guard.step(100, [] { throw Failure(5, QStringLiteral("Other")); }); // reported
    guard.step(102, [] { throw Failure(20476, QStringLiteral("Buffer too small")); });
    EXPECT_FALSE(guard.step(104, [&] { ran.push_back(104); }));
    EXPECT_FALSE(guard.test(106, [] { return true; }));

    EXPECT_TRUE(guard.ended());
    EXPECT_EQ(claimed, (std::vector<long>{20476}));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(prompts.messageTexts(), (std::vector<QString>{reportFor(100, "Other")}));
}

TEST(Failure, KeepsNumberAndMapsSystemErrors)
{
    const auto numberOf = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return Failure::fromCurrentException().number();
        }
        return 0L;
    };
    EXPECT_EQ(numberOf([] { throw Failure(20476, QString()); }), 20476);
    EXPECT_EQ(numberOf([] {
                  throw std::system_error(std::make_error_code(std::errc::permission_denied));
              }),
              FailureNumber::PermissionDenied);
    EXPECT_EQ(numberOf([] {
                  throw std::system_error(
                      std::make_error_code(std::errc::no_such_file_or_directory));
              }),
              FailureNumber::PathNotFound);
    EXPECT_EQ(numberOf([] { throw std::bad_alloc(); }), FailureNumber::OutOfMemory);
    EXPECT_EQ(numberOf([] { throw 42; }), FailureNumber::ApplicationDefined);
}

} // namespace
} // namespace phonalyx
