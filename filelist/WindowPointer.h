#pragma once
// The main window's one pointer setting (0 default, 11 busy, 99 custom). The
// busy value doubles as the window's busy flag: gestures that remove entries
// read it and do nothing while it is busy.

#include <QCursor>
#include <QObject>

namespace phonalyx {

namespace PointerKind {
constexpr int Default = 0;
constexpr int Arrow = 1;
constexpr int Busy = 11;
constexpr int Custom = 99;
} // namespace PointerKind

class WindowPointer : public QObject {
    Q_OBJECT
public:
    explicit WindowPointer(QObject* parent = nullptr);

    int value() const noexcept { return m_value; }
    bool isBusy() const noexcept { return m_value == PointerKind::Busy; }

    // Sets any of the three values; emits changed() when it differs.
    void set(int value);

    // The rule of mouse movement: switch to `value` unless the window is busy.
    void setUnlessBusy(int value);

    // The custom picture (the hand cursor); the arrow until one is loaded.
    void setCustomCursor(const QCursor& cursor);
    const QCursor& customCursor() const noexcept { return m_custom; }

    // The cursor that a busy or custom value shows over every control. For
    // the default value the controls show their own cursors instead.
    QCursor cursor() const;

signals:
    void changed(int value);

private:
    int m_value = PointerKind::Default;
    QCursor m_custom{Qt::ArrowCursor};
};

} // namespace phonalyx
