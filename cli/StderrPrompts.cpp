#include "cli/StderrPrompts.h"

namespace phonalyx::cli {

MessageAnswer StderrPrompts::showMessage(const Message& message)
{
    QString text = message.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_err << "phonalyx-convert: " << text.simplified().toStdString() << '\n';
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

std::optional<QString> StderrPrompts::askText(const TextPrompt& /*prompt*/)
{
    return std::nullopt;
}

} // namespace phonalyx::cli
