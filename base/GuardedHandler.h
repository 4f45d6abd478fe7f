#pragma once
// The guarded-handler mechanism: a handler runs numbered steps; a failure in a
// step, also deep inside a routine the step calls, is reported with that
// step's number and the handler goes on with its next step.
//
//     GuardedHandler guard(prompts, kLocation);
//     guard.step(100, [&] { ... });
//     if (guard.test(102, [&] { return entries.isEmpty(); })) {  // a failing
//         guard.step(104, [&] { ... });                          // test enters
//     }                                                          // its block
//
// A handler may claim a failure number before the report: the claim's action
// runs instead of the report and the handler ends (later steps do nothing).
// A handler given a list instead of prompts keeps its failures there, in
// order, for its caller to present.

#include "base/Failure.h"
#include "base/Prompts.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace phonalyx {

// A failure a handler kept instead of reporting: where and at which step.
struct StepFailure {
    QString location;
    int line = 0;
    Failure failure;
};

// Shows each kept failure as the "Application Error" report, in order.
void ReportStepFailures(Prompts& prompts, const std::vector<StepFailure>& failures);

class GuardedHandler {
public:
    // Failures are reported through `prompts` as they happen.
    GuardedHandler(Prompts& prompts, QString location);
    // Failures are appended to `kept`, which must outlive the handler.
    GuardedHandler(std::vector<StepFailure>& kept, QString location);

    // Runs `body` as step `line`. Returns true when it completed, false when it
    // failed (after the report) or the handler has ended.
    bool step(int line, const std::function<void()>& body);

    // Evaluates the test of a conditional block as step `line`. A failing test
    // is reported and counts as true, so the handler enters the block. After
    // the handler has ended every test is false.
    bool test(int line, const std::function<bool()>& condition);

    // Failures with this number run `action` instead of the report; then the
    // handler ends.
    void claim(long number, std::function<void(const Failure&)> action);

    // True once a claimed failure ended the handler.
    bool ended() const noexcept { return m_ended; }

    // The number of the last step that began, 0 before the first.
    int currentLine() const noexcept { return m_line; }

    const QString& location() const noexcept { return m_location; }

private:
    void handleCurrentException();

    Prompts* m_prompts = nullptr;
    std::vector<StepFailure>* m_kept = nullptr;
    QString m_location;
    int m_line = 0;
    bool m_ended = false;
    std::map<long, std::function<void(const Failure&)>> m_claims;
};

} // namespace phonalyx
