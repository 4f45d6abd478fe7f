#include "GuardedHandler.h"

#include "base/ErrorReport.h"

namespace phonalyx {

void ReportStepFailures(Prompts& prompts, const std::vector<StepFailure>& failures)
{
    for (const StepFailure& kept : failures)
        ReportApplicationError(prompts, kept.location, kept.line, kept.failure.description());
}

GuardedHandler::GuardedHandler(Prompts& prompts, QString location)
    : m_prompts(&prompts)
    , m_location(std::move(location))
{}

GuardedHandler::GuardedHandler(std::vector<StepFailure>& kept, QString location)
    : m_kept(&kept)
    , m_location(std::move(location))
{}

bool GuardedHandler::step(int line, const std::function<void()>& body)
{
    if (m_ended)
        return false;
    m_line = line;
    try {
        body();
        return true;
    } catch (...) {
        handleCurrentException();
        return false;
    }
}

bool GuardedHandler::test(int line, const std::function<bool()>& condition)
{
    if (m_ended)
        return false;
    m_line = line;
    try {
        return condition();
    } catch (...) {
        handleCurrentException();
        return !m_ended;
    }
}

void GuardedHandler::claim(long number, std::function<void(const Failure&)> action)
{
    m_claims[number] = std::move(action);
}

void GuardedHandler::handleCurrentException()
{
    const Failure failure = Failure::fromCurrentException();
    if (const auto claimed = m_claims.find(failure.number()); claimed != m_claims.end()) {
        m_ended = true;
        claimed->second(failure);
        return;
    }
    if (m_kept)
        m_kept->push_back(StepFailure{m_location, m_line, failure});
    else
        ReportApplicationError(*m_prompts, m_location, m_line, failure.description());
}

} // namespace phonalyx
