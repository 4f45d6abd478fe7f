#include "app/startup/HomePage.h"

#include "base/Failure.h"
#include "base/ProductInfo.h"

#include <gtest/gtest.h>
#include <vector>

namespace phonalyx {
namespace {

struct DrawCase {
    double random;
    bool opens;
};

// r = floor(random * 100) + 1; only r = 7 opens the page.
const DrawCase kDrawCases[] = {
    {0.0, false},   {0.05, false}, {0.0599, false}, {0.06, true},
    {0.0699, true}, {0.07, false}, {0.5, false},    {0.99999, false},
};

TEST(HomePageTest, OpensTheHomePageOnlyWhenTheDrawIsSeven)
{
    for (const DrawCase& c : kDrawCases) {
        std::vector<QUrl> opened;
        const bool result = MaybeOpenHomePage([&] { return c.random; },
                                              [&](const QUrl& url) {
                                                  opened.push_back(url);
                                                  return true;
                                              });
        EXPECT_EQ(result, c.opens) << c.random;
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.random;
        if (!opened.empty()) {
            EXPECT_EQ(opened.front(), QUrl(kHomePage));
            EXPECT_EQ(opened.front().host(), QStringLiteral("www.phonalyx.example.com"));
        }
    }
}

TEST(HomePageTest, ABrowserThatCannotStartIsAFailure)
{
    EXPECT_THROW(MaybeOpenHomePage([] { return 0.06; }, [](const QUrl&) { return false; }),
                 Failure);
}

TEST(HomePageTest, SystemRandomSourceStaysBelowOne)
{
    const RandomSource random = systemRandomSource();
    for (int i = 0; i < 1000; ++i) {
        const double value = random();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
    }
}

} // namespace
} // namespace phonalyx
