#pragma once
// Scratch files for fuzz targets that must go through the file system: one
// folder per process under the system's temporary folder, removed at exit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace phonalyx::fuzz {

// The process's scratch folder; created on first use.
const std::filesystem::path& scratchFolder();

// Writes `size` bytes to `name` in the scratch folder, replacing what was
// there, and returns its path.
std::filesystem::path writeScratchFile(std::string_view name, const std::uint8_t* data,
                                       std::size_t size);

} // namespace phonalyx::fuzz
