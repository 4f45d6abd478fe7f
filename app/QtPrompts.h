#pragma once
// The program's prompts, shown as modal Qt dialogs.

#include "base/Prompts.h"

class QWidget;

namespace phonalyx {

class QtPrompts final : public Prompts {
public:
    // Dialogs are centred on `parent` when it is set.
    explicit QtPrompts(QWidget* parent = nullptr);

    void setParent(QWidget* parent) { m_parent = parent; }

    MessageAnswer showMessage(const Message& message) override;
    std::optional<QString> askText(const TextPrompt& prompt) override;

private:
    QWidget* m_parent;
};

} // namespace phonalyx
