#include "cli/BatchRun.h"

#include "cli/FileConversion.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace phonalyx::cli {
namespace {

// Files whose outputs share a name must be converted one after another, in
// order, or the last one saved would depend on timing. Each group holds the
// indexes of such files; groups are independent of one another.
std::vector<std::vector<std::size_t>> groupByOutputName(const std::vector<std::string>& files,
                                                        const ConvertOptions& options)
{
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::string, std::size_t> groupOfName;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!options.outDir) {
            groups.push_back({i});
            continue;
        }
        const std::string name = std::filesystem::path(files[i]).filename().string();
        const auto [it, added] = groupOfName.emplace(name, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool enabled, std::size_t total)
        : m_err(err)
        , m_enabled(enabled)
        , m_total(total)
    {}

    void show(std::size_t done)
    {
        if (!m_enabled)
            return;
        m_err << "\rphonalyx-convert: " << done << " of " << m_total << " files converted"
              << std::flush;
        m_shown = true;
    }

    void clear()
    {
        if (m_shown)
            m_err << "\r\033[K" << std::flush;
        m_shown = false;
    }

private:
    std::ostream& m_err;
    bool m_enabled;
    std::size_t m_total;
    bool m_shown = false;
};

} // namespace

int runBatch(const std::vector<std::string>& files, const ConvertOptions& options,
             std::ostream& out, std::ostream& err, bool showProgress)
{
    const auto groups = groupByOutputName(files, options);
    std::vector<std::optional<FileOutcome>> outcomes(files.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> nextGroup{0};

    auto work = [&] {
        for (std::size_t g = nextGroup++; g < groups.size(); g = nextGroup++) {
            for (const std::size_t index : groups[g]) {
                FileOutcome outcome = convertFile(files[index], options);
                const std::lock_guard lock(mutex);
                outcomes[index] = std::move(outcome);
                finished.notify_one();
            }
        }
    };
    const std::size_t threadCount =
        std::min<std::size_t>(std::max(options.jobs, 1u), std::max<std::size_t>(groups.size(), 1));
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threadCount; ++t)
        workers.emplace_back(work);

    // The calling thread writes every result, in file order, as soon as all
    // files before it are done.
    ProgressLine progress(err, showProgress, files.size());
    progress.show(0);
    int status = 0;
    for (std::size_t written = 0; written < files.size(); ++written) {
        FileOutcome outcome;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return outcomes[written].has_value(); });
            outcome = std::move(*outcomes[written]);
            outcomes[written].reset();
        }
        progress.clear();
        out << outcome.dryRunLines;
        if (outcome.failure) {
            out.flush();
            err << *outcome.failure << '\n';
            status = 1;
        }
        progress.show(written + 1);
    }
    progress.clear();
    out.flush();
    return status;
}

} // namespace phonalyx::cli
