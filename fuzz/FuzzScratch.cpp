#include "fuzz/FuzzScratch.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace phonalyx::fuzz {
namespace {

struct ScratchFolder {
    std::filesystem::path path;

    ScratchFolder()
        : path(std::filesystem::temp_directory_path() /
               ("phonalyx-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

} // namespace

const std::filesystem::path& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

std::filesystem::path writeScratchFile(std::string_view name, const std::uint8_t* data,
                                       std::size_t size)
{
    std::filesystem::path path = scratchFolder() / std::filesystem::path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // A fuzz input that never reaches the target would hide every finding.
    if (!out)
        throw std::runtime_error("cannot write the scratch file " + path.string());
    return path;
}

} // namespace phonalyx::fuzz
