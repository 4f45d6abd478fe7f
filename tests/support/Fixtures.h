#pragma once
// Where tests find the real workbooks made by other programs and the
// independent validator. Both live outside the project; tests that need them
// skip with a message when they are absent.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace phonalyx::test {

// The folder of real workbooks ($PHONALYX_FIXTURES, by default
// ../shared/fixtures/real beside the project), or nullopt.
std::optional<std::filesystem::path> realFixturesDir();

// The ooxml-check folder with validate.sh ($PHONALYX_OOXML_CHECK, by default
// ../shared/ooxml-check), or nullopt.
std::optional<std::filesystem::path> ooxmlCheckDir();

// The files of `dir` whose extension is one of `extensions` (".xls"), sorted.
std::vector<std::filesystem::path>
filesWithExtension(const std::filesystem::path& dir,
                   std::initializer_list<std::string_view> extensions);

} // namespace phonalyx::test

// Skips the current test with a message when the real fixtures are absent.
#define PHONALYX_REQUIRE_REAL_FIXTURES(dirVar)                                                     \
    const auto dirVar##Opt = ::phonalyx::test::realFixturesDir();                                  \
    if (!dirVar##Opt)                                                                              \
        GTEST_SKIP() << "real workbooks not found (set PHONALYX_FIXTURES); skipping";              \
    const std::filesystem::path dirVar = *dirVar##Opt
