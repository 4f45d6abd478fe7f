#include "ExternalChecks.h"

#include "tests/support/Fixtures.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace phonalyx::test {

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

CheckResult run(const std::string& command)
{
    CheckResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {127, "cannot run " + command};
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return result;
}

} // namespace

std::optional<CheckResult> validateAgainst(const std::filesystem::path& original,
                                           const std::filesystem::path& saved)
{
    const auto dir = ooxmlCheckDir();
    if (!dir || !std::filesystem::exists(*dir / "validate.sh"))
        return std::nullopt;
    return run("bash " + quoted((*dir / "validate.sh").string()) + " -q --baseline " +
               quoted(original.string()) + " " + quoted(saved.string()));
}

std::optional<CheckResult> loadWithOpenpyxl(const std::filesystem::path& workbook)
{
    if (!std::filesystem::exists("/usr/bin/python3") ||
        run("/usr/bin/python3 -c 'import openpyxl'").status != 0)
        return std::nullopt;
    return run(
        "/usr/bin/python3 -c 'import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "for ws in wb.worksheets:\n"
        "    for row in ws.iter_rows():\n"
        "        for c in row:\n"
        "            if c.value is not None: print(ws.title, c.coordinate, repr(c.value))\n' " +
        quoted(workbook.string()));
}

} // namespace phonalyx::test
