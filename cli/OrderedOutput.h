#pragma once
// Writes the results of files converted at once in the order of the files:
// the file at the head of the queue streams its dry-run lines straight out,
// later files keep theirs until every file before them is written.

#include "cli/FileConversion.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace phonalyx::cli {

class OrderedOutput {
public:
    // The progress line ("n of total files converted") is shown on `err`
    // when `showProgress`, and cleared before anything else is written.
    OrderedOutput(std::ostream& out, std::ostream& err, bool showProgress, std::size_t total);

    // From any thread: more dry-run lines of file `index`; `lines` is emptied.
    void append(std::size_t index, std::string& lines);
    // From any thread: file `index` is done.
    void finish(std::size_t index, FileOutcome outcome);

    // On the calling thread: writes every file's rest and failure in order,
    // waiting for each. Returns 0 when no file failed, else 1.
    int writeAll();

private:
    struct Slot {
        std::string pending;
        std::optional<FileOutcome> outcome;
    };

    void showProgress(std::size_t done);
    void clearProgress();

    std::ostream& m_out;
    std::ostream& m_err;
    bool m_progressEnabled;
    bool m_progressShown = false;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::vector<Slot> m_slots;
    std::size_t m_head = 0; // the file whose lines go out as they come
};

} // namespace phonalyx::cli
