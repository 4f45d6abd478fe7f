#include "Fixtures.h"

#include <cstdlib>

namespace phonalyx::test {

namespace {

std::optional<std::filesystem::path> existingDirFromEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    std::error_code ec;
    std::filesystem::path dir(value);
    if (!std::filesystem::is_directory(dir, ec))
        return std::nullopt;
    return std::filesystem::weakly_canonical(dir, ec);
}

} // namespace

std::optional<std::filesystem::path> realFixturesDir()
{
    return existingDirFromEnv("PHONALYX_FIXTURES");
}

std::optional<std::filesystem::path> ooxmlCheckDir()
{
    return existingDirFromEnv("PHONALYX_OOXML_CHECK");
}

} // namespace phonalyx::test
