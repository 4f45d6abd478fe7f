#include "cli/OrderedOutput.h"

namespace phonalyx::cli {

OrderedOutput::OrderedOutput(std::ostream& out, std::ostream& err, bool showProgress,
                             std::size_t total)
    : m_out(out)
    , m_err(err)
    , m_progressEnabled(showProgress)
    , m_slots(total)
{}

void OrderedOutput::append(std::size_t index, std::string& lines)
{
    const std::lock_guard lock(m_mutex);
    if (index == m_head) {
        clearProgress();
        m_out << m_slots[index].pending << lines;
        m_slots[index].pending.clear();
        showProgress(m_head);
    } else {
        m_slots[index].pending += lines;
    }
    lines.clear();
}

void OrderedOutput::finish(std::size_t index, FileOutcome outcome)
{
    const std::lock_guard lock(m_mutex);
    m_slots[index].outcome = std::move(outcome);
    m_finished.notify_all();
}

int OrderedOutput::writeAll()
{
    int status = 0;
    std::unique_lock lock(m_mutex);
    showProgress(0);
    for (; m_head < m_slots.size(); ++m_head) {
        Slot& slot = m_slots[m_head];
        // Lines kept while earlier files were written go out before waiting.
        if (!slot.pending.empty()) {
            clearProgress();
            m_out << slot.pending;
            slot.pending.clear();
            showProgress(m_head);
        }
        m_finished.wait(lock, [&] { return slot.outcome.has_value(); });
        clearProgress();
        m_out << slot.pending << slot.outcome->dryRunLines;
        if (slot.outcome->failure) {
            m_out.flush();
            m_err << *slot.outcome->failure << '\n';
            status = 1;
        }
        slot = Slot{};
        showProgress(m_head + 1);
    }
    clearProgress();
    m_out.flush();
    return status;
}

void OrderedOutput::showProgress(std::size_t done)
{
    if (!m_progressEnabled)
        return;
    m_err << "\rphonalyx-convert: " << done << " of " << m_slots.size() << " files converted"
          << std::flush;
    m_progressShown = true;
}

void OrderedOutput::clearProgress()
{
    if (m_progressShown)
        m_err << "\r\033[K" << std::flush;
    m_progressShown = false;
}

} // namespace phonalyx::cli
