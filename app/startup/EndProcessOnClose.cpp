#include "EndProcessOnClose.h"

#include <QEvent>
#include <QWidget>
#include <cstdlib>

namespace phonalyx {

EndProcessOnClose::EndProcessOnClose(QWidget& window, EndProcess endProcess)
    : QObject(&window)
    , m_window(window)
    , m_endProcess(endProcess ? std::move(endProcess) : [] { std::_Exit(EXIT_SUCCESS); })
{
    window.installEventFilter(this);
}

bool EndProcessOnClose::eventFilter(QObject* watched, QEvent* event)
{
    // A nested event loop (a run letting events run) would only return to the
    // main loop after its handler finished; ending here stops it where it stands.
    if (watched == &m_window && event->type() == QEvent::Close)
        m_endProcess();
    return QObject::eventFilter(watched, event);
}

} // namespace phonalyx
