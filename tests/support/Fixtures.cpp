#include "Fixtures.h"

#include <algorithm>
#include <cstdlib>

namespace phonalyx::test {

namespace {

// The folder named by the environment variable, or else the one beside the
// project; nullopt when it does not exist.
std::optional<std::filesystem::path> existingDir(const char* variable, const char* besideProject)
{
    const char* value = std::getenv(variable);
    std::filesystem::path dir = value != nullptr && *value != '\0'
                                    ? std::filesystem::path(value)
                                    : std::filesystem::path(PHONALYX_SHARED_DIR) / besideProject;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return std::nullopt;
    return std::filesystem::weakly_canonical(dir, ec);
}

} // namespace

std::optional<std::filesystem::path> realFixturesDir()
{
    return existingDir("PHONALYX_FIXTURES", "fixtures/real");
}

std::optional<std::filesystem::path> ooxmlCheckDir()
{
    return existingDir("PHONALYX_OOXML_CHECK", "ooxml-check");
}

std::vector<std::filesystem::path>
filesWithExtension(const std::filesystem::path& dir,
                   std::initializer_list<std::string_view> extensions)
{
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        for (const auto extension : extensions)
            if (item.path().extension() == extension)
                files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace phonalyx::test
