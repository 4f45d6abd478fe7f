#include "Form1RunWindow.h"

#include "app/window/Form1.h"
#include "app/workbookview/QtApplicationWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

namespace phonalyx {

Form1RunWindow::Form1RunWindow(Form1& form, std::filesystem::path procRoot)
    : QObject(&form)
    , m_form(form)
    , m_run(*this, std::move(procRoot))
{
    setObjectName(QStringLiteral("conversionRun"));
}

int Form1RunWindow::EntryCount()
{
    return m_form.ListView1()->EntryCount();
}

QString Form1RunWindow::EntryText(int position)
{
    return m_form.ListView1()->EntryText(position);
}

QString Form1RunWindow::resultsFolderText()
{
    return m_form.Text1()->text();
}

bool Form1RunWindow::option3Checked()
{
    return m_form.Option3()->isChecked();
}

bool Form1RunWindow::option4Checked()
{
    return m_form.Option4()->isChecked();
}

bool Form1RunWindow::option5Checked()
{
    return m_form.Option5()->isChecked();
}

void Form1RunWindow::setPointer(int pointer)
{
    m_form.setMousePointer(pointer);
}

void Form1RunWindow::letEventsRun()
{
    QCoreApplication::processEvents();
}

Prompts& Form1RunWindow::prompts()
{
    return m_form.prompts();
}

void Form1RunWindow::showProgress(const QString& progressText)
{
    // The title bar is the one place that shows progress without moving or
    // resizing any laid-out control.
    if (!m_titleBeforeRun)
        m_titleBeforeRun = m_form.windowTitle();
    m_form.setWindowTitle(*m_titleBeforeRun + QStringLiteral(" - ") + progressText);
}

void Form1RunWindow::endProgress()
{
    if (m_titleBeforeRun)
        m_form.setWindowTitle(*m_titleBeforeRun);
    m_titleBeforeRun.reset();
}

std::unique_ptr<spreadsheet::ApplicationWindow> Form1RunWindow::createApplicationWindow()
{
    return std::make_unique<QtApplicationWindow>();
}

} // namespace phonalyx
