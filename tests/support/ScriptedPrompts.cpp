#include "ScriptedPrompts.h"

namespace phonalyx::test {

MessageAnswer ScriptedPrompts::showMessage(const Message& message)
{
    m_messages.push_back(message);
    if (onMessage)
        onMessage(message);
    if (!m_messageAnswers.empty()) {
        const MessageAnswer answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

std::optional<QString> ScriptedPrompts::askText(const TextPrompt& prompt)
{
    m_textPrompts.push_back(prompt);
    if (m_textAnswers.empty())
        return std::nullopt;
    auto answer = m_textAnswers.front();
    m_textAnswers.pop_front();
    return answer;
}

std::vector<QString> ScriptedPrompts::messageTexts() const
{
    std::vector<QString> texts;
    for (const Message& message : m_messages)
        texts.push_back(message.text);
    return texts;
}

void ScriptedPrompts::clear()
{
    m_messages.clear();
    m_textPrompts.clear();
    m_messageAnswers.clear();
    m_textAnswers.clear();
}

} // namespace phonalyx::test
