// The pointer rules: the five action buttons switch the window pointer to the
// hand, the window background and the frames switch it back, and nothing
// replaces the busy pointer. Text1, the options and "..." leave it alone.

#include "Form1.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace phonalyx {

void Form1::watchPointerRules()
{
    setMouseTracking(true);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pushButton1), static_cast<QWidget*>(m_pushButton2),
          static_cast<QWidget*>(m_pushButton3), static_cast<QWidget*>(m_pushButton5),
          static_cast<QWidget*>(m_pushButton7), static_cast<QWidget*>(m_frame1),
          static_cast<QWidget*>(m_frame2)}) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
    // Controls that show a cursor of their own get it back when the window
    // pointer returns to the default.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->testAttribute(Qt::WA_SetCursor))
            m_ownCursors.insert(child, child->cursor());
    }
    connect(&m_pointer, &WindowPointer::changed, this, [this] { applyWindowPointer(); });
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // A move that a control ignores travels on to its parents; only the
    // control actually under the mouse decides.
    if (event->type() == QEvent::MouseMove) {
        auto* widget = static_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == m_frame1 || watched == m_frame2) {
            if (!widget->childAt(at))
                m_pointer.setUnlessBusy(PointerKind::Default);
        } else {
            m_pointer.setUnlessBusy(PointerKind::Custom);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    if (!childAt(event->position().toPoint()))
        m_pointer.setUnlessBusy(PointerKind::Default);
    QWidget::mouseMoveEvent(event);
}

void Form1::applyWindowPointer()
{
    const bool own = m_pointer.value() == PointerKind::Default;
    const QCursor shown = m_pointer.cursor();
    own ? unsetCursor() : setCursor(shown);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child == m_listView1->viewport())
            continue; // the list applies its own pointer rule
        if (!own)
            child->setCursor(shown);
        else if (const auto it = m_ownCursors.constFind(child); it != m_ownCursors.constEnd())
            child->setCursor(*it);
        else
            child->unsetCursor();
    }
}

} // namespace phonalyx
