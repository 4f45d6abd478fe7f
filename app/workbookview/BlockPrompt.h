#pragma once
// The small prompt that asks for a block of cells: a reference box that the
// workbook window's mouse selection fills and that also takes a typed
// reference, with OK and Cancel. OK on a reference that names no cells keeps
// the prompt open and says so.

#include "spreadsheet/core/Range.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace phonalyx {

class BlockPrompt final : public QDialog {
    Q_OBJECT
public:
    // `resolve` turns the box's text into a block, or nullopt when it names
    // no cells.
    using Resolver = std::function<std::optional<spreadsheet::Range>(const QString&)>;

    BlockPrompt(const QString& prompt, Resolver resolve, QWidget* parent = nullptr);

    void setReferenceText(const QString& text);
    QString referenceText() const;

    // The block accepted with OK; nullopt until then and after Cancel.
    const std::optional<spreadsheet::Range>& block() const noexcept { return m_block; }

    void accept() override;
    void reject() override;

private:
    Resolver m_resolve;
    QLineEdit* m_reference;
    QLabel* m_message;
    std::optional<spreadsheet::Range> m_block;
};

} // namespace phonalyx
