#pragma once
// A Prompts fake for tests: records every message and text prompt and answers
// from queues that the test fills. Never blocks.

#include "base/Prompts.h"
#include "tests/support/QtPrinters.h"

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace phonalyx::test {

class ScriptedPrompts final : public Prompts {
public:
    MessageAnswer showMessage(const Message& message) override;
    std::optional<QString> askText(const TextPrompt& prompt) override;

    // Answers are used in order; when none is queued a message is answered
    // with OK (boxes with an OK button) or No (questions), a text prompt with
    // Cancel.
    void answerMessage(MessageAnswer answer) { m_messageAnswers.push_back(answer); }
    void answerText(std::optional<QString> text) { m_textAnswers.push_back(std::move(text)); }

    // Runs inside showMessage, before it returns: lets a test act while a box
    // is "open" (for example click again during a run).
    std::function<void(const Message&)> onMessage;

    const std::vector<Message>& messages() const { return m_messages; }
    const std::vector<TextPrompt>& textPrompts() const { return m_textPrompts; }
    std::vector<QString> messageTexts() const;
    void clear();

private:
    std::vector<Message> m_messages;
    std::vector<TextPrompt> m_textPrompts;
    std::deque<MessageAnswer> m_messageAnswers;
    std::deque<std::optional<QString>> m_textAnswers;
};

} // namespace phonalyx::test
