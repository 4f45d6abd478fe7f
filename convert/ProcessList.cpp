#include "convert/ProcessList.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef __unix__
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace phonalyx {
namespace {

bool isProcessId(const std::string& name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ownedBy(const std::filesystem::path& entry, unsigned userId)
{
#ifdef __unix__
    struct stat info {};
    return ::stat(entry.c_str(), &info) == 0 && info.st_uid == userId;
#else
    (void)entry;
    (void)userId;
    return false;
#endif
}

std::string readSmallFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string content;
    constexpr std::size_t kLimit = 4096;
    char c;
    while (content.size() < kLimit && in.get(c))
        content += c;
    return content;
}

// The last component of a path written with "/" or "\" separators.
std::string baseName(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

std::vector<std::string> processNamesOfUser(const std::filesystem::path& procRoot, unsigned userId)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(procRoot, error);
    if (error)
        return names;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::filesystem::path& entry = it->path();
        if (!isProcessId(entry.filename().string()) || !ownedBy(entry, userId))
            continue;
        std::string comm = readSmallFile(entry / "comm");
        while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
            comm.pop_back();
        if (!comm.empty())
            names.push_back(std::move(comm));
        const std::string cmdline = readSmallFile(entry / "cmdline");
        const std::string firstArgument = cmdline.substr(0, cmdline.find('\0'));
        if (!firstArgument.empty())
            names.push_back(baseName(firstArgument));
    }
    return names;
}

unsigned currentUserId() noexcept
{
#ifdef __unix__
    return static_cast<unsigned>(::getuid());
#else
    return 0;
#endif
}

} // namespace phonalyx
