// ApplyWindowSkin: a skin file x/o.cjs beside the program holds a Qt style
// sheet. The button-face background of the window, the frames and the option
// buttons is set first, then the sheet is applied to the window.

#include "Form1.h"

#include "base/Paths.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>
#include <stdexcept>

namespace phonalyx {

namespace {

void useButtonFace(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    widget->setPalette(palette);
}

} // namespace

void Form1::ApplyWindowSkin()
{
    const QString skinFile = CollapseBackslashes(programFolder() + QStringLiteral("/x/o.cjs"));
    if (!QFileInfo(skinFile).isFile())
        return;

    useButtonFace(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child) || qobject_cast<QRadioButton*>(child))
            useButtonFace(child);
    }

    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the skin file " + skinFile.toStdString() + ": " +
                                 file.errorString().toStdString());
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

} // namespace phonalyx
