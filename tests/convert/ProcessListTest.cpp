#include "convert/ProcessList.h"

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

TEST(ProcessList, NamesComeFromCommAndTheFirstArgumentOfTheUsersProcesses)
{
    using namespace std::string_view_literals;
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    auto add = [&](const std::string& pid, const std::string& comm, std::string_view cmdline) {
        std::filesystem::create_directories(root / pid);
        std::ofstream(root / pid / "comm") << comm << '\n';
        std::ofstream(root / pid / "cmdline", std::ios::binary)
            .write(cmdline.data(), std::ssize(cmdline));
    };
    add("7", "wine64-preload", "C:\\Office\\EXCEL.EXE\0/n\0"sv);
    add("8", "bash", ""sv);
    add("net", "soffice.bin", ""sv); // not a process folder

    std::vector<std::string> names = processNamesOfUser(root, currentUserId());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EXCEL.EXE", "bash", "wine64-preload"}));

    EXPECT_TRUE(processNamesOfUser(root, currentUserId() + 1).empty())
        << "processes of other users do not count";
    EXPECT_TRUE(processNamesOfUser(root / "missing", currentUserId()).empty());
}

} // namespace
} // namespace phonalyx
