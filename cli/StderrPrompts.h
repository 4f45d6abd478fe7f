#pragma once
// Prompts for the command line: messages become lines on the error stream,
// questions are answered No and text prompts are cancelled, so nothing ever
// waits for a user who is not there.

#include "base/Prompts.h"

#include <ostream>

namespace phonalyx::cli {

class StderrPrompts final : public Prompts {
public:
    explicit StderrPrompts(std::ostream& err)
        : m_err(err)
    {}

    MessageAnswer showMessage(const Message& message) override;
    std::optional<QString> askText(const TextPrompt& prompt) override;

private:
    std::ostream& m_err;
};

} // namespace phonalyx::cli
