#include "WindowPointer.h"

namespace phonalyx {

WindowPointer::WindowPointer(QObject* parent)
    : QObject(parent)
{}

void WindowPointer::set(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed(m_value);
}

void WindowPointer::setUnlessBusy(int value)
{
    if (!isBusy())
        set(value);
}

void WindowPointer::setCustomCursor(const QCursor& cursor)
{
    m_custom = cursor;
    if (m_value == PointerKind::Custom)
        emit changed(m_value);
}

QCursor WindowPointer::cursor() const
{
    switch (m_value) {
    case PointerKind::Busy:
        return QCursor(Qt::WaitCursor);
    case PointerKind::Custom:
        return m_custom;
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

} // namespace phonalyx
