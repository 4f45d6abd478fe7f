#include "QtPrompts.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace phonalyx {

namespace {

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Message texts use the classic CR LF and lone CR line breaks; Qt wants LF.
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QtPrompts::QtPrompts(QWidget* parent)
    : m_parent(parent)
{}

MessageAnswer QtPrompts::showMessage(const Message& message)
{
    QMessageBox box(qtIcon(message.icon), captionOr(message.caption), withLineFeeds(message.text),
                    QMessageBox::NoButton, m_parent);
    if (message.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

std::optional<QString> QtPrompts::askText(const TextPrompt& prompt)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, captionOr(prompt.caption), withLineFeeds(prompt.prompt),
                              QLineEdit::Normal, prompt.defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace phonalyx
