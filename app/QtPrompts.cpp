#include "QtPrompts.h"

#include "app/startup/ApplicationTitle.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace phonalyx {

namespace {

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? ApplicationTitle() : caption;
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

// A box as narrow as a short text ("Done.") leaves the title bar too little
// room for its caption: the box is made wide enough for the caption beside
// the window system's buttons.
constexpr int kTitleBarButtonsWidth = 144;

void fitCaption(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int wanted =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarButtonsWidth;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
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
    box.setObjectName(QStringLiteral("message"));
    fitCaption(box);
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
