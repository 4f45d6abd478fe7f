#include "BlockPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace phonalyx {

BlockPrompt::BlockPrompt(const QString& prompt, Resolver resolve, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_resolve(std::move(resolve))
    , m_reference(new QLineEdit(this))
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("BlockPrompt"));
    setWindowTitle(tr("Input"));
    // The grid behind must stay usable: the block is dragged out there.
    setModal(false);

    auto* label = new QLabel(prompt, this);
    label->setObjectName(QStringLiteral("promptLabel"));
    label->setWordWrap(true);
    m_reference->setObjectName(QStringLiteral("referenceEdit"));
    m_reference->setMinimumWidth(240);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_message->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &BlockPrompt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BlockPrompt::reject);
    connect(m_reference, &QLineEdit::textEdited, m_message, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_reference);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void BlockPrompt::setReferenceText(const QString& text)
{
    m_reference->setText(text);
    m_message->hide();
}

QString BlockPrompt::referenceText() const
{
    return m_reference->text();
}

void BlockPrompt::accept()
{
    m_block = m_resolve(m_reference->text());
    if (!m_block) {
        m_message->setText(tr("That reference names no cells."));
        m_message->show();
        m_reference->setFocus();
        m_reference->selectAll();
        return;
    }
    QDialog::accept();
}

void BlockPrompt::reject()
{
    m_block.reset();
    QDialog::reject();
}

} // namespace phonalyx
