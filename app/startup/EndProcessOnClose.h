#pragma once
// Closing the main window ends the process at once, by whatever means it
// closes and also while a handler lets window events run in the middle of a
// conversion or a folder scan. Nothing asks and nothing is saved: every
// setting was written when it changed, and converted workbooks are written
// whole or not at all.

#include <QObject>
#include <functional>

class QWidget;

namespace phonalyx {

class EndProcessOnClose final : public QObject {
public:
    using EndProcess = std::function<void()>;

    // Watches `window`; `endProcess` defaults to ending the process with
    // exit status 0 without unwinding (tests pass their own).
    explicit EndProcessOnClose(QWidget& window, EndProcess endProcess = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    EndProcess m_endProcess;
};

} // namespace phonalyx
