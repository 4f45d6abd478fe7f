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

std::optional<CheckResult> loadWithXlrd(const std::filesystem::path& workbook)
{
    if (!std::filesystem::exists("/usr/bin/python3") ||
        run("/usr/bin/python3 -c 'import xlrd'").status != 0)
        return std::nullopt;
    return run("/usr/bin/python3 -c 'import sys, xlrd\n"
               "wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
               "for ws in wb.sheets():\n"
               "    for r in range(ws.nrows):\n"
               "        for c in range(ws.ncols):\n"
               "            v = ws.cell_value(r, c)\n"
               "            if isinstance(v, str) and v: print(ws.name, r, c, v, sep=chr(9))\n' " +
               quoted(workbook.string()));
}

std::optional<CheckResult> convertWithLibreOffice(const std::vector<std::filesystem::path>& books,
                                                  const std::filesystem::path& outDir)
{
    if (run("command -v soffice").status != 0)
        return std::nullopt;
    std::string command = "soffice --headless --norestore -env:UserInstallation=file://" +
                          (outDir / "profile").string() +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,"
                          "true,true,false,false,-1' --outdir " +
                          quoted(outDir.string());
    for (const auto& book : books)
        command += " " + quoted(book.string());
    return run(command);
}

std::optional<CheckResult> loadWithGnumeric(const std::filesystem::path& workbook,
                                            const std::filesystem::path& outCsv)
{
    if (run("command -v ssconvert").status != 0)
        return std::nullopt;
    return run("ssconvert " + quoted(workbook.string()) + " " + quoted(outCsv.string()));
}

} // namespace phonalyx::test
