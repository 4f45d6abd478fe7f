#pragma once
// The programs running for a user, read from a /proc tree (the real one, or a
// fake one that tests build).

#include <filesystem>
#include <string>
#include <vector>

namespace phonalyx {

// The names of the processes under `procRoot` that `userId` runs: each
// process's command name (comm) and the file name of its first argument,
// which for a Windows program under Wine is the Windows path of its .EXE.
// Unreadable entries are skipped; a missing root gives an empty list.
std::vector<std::string> processNamesOfUser(const std::filesystem::path& procRoot, unsigned userId);

// The id of the user running this program.
unsigned currentUserId() noexcept;

} // namespace phonalyx
