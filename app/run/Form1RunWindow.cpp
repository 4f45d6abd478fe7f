#include "Form1RunWindow.h"

#include "app/window/Form1.h"
#include "app/workbookview/QtApplicationWindow.h"
#include "app/workbookview/WorkbookWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QThread>
#include <exception>
#include <memory>
#include <vector>

namespace phonalyx {

namespace {

// How often the title catches up with the worker's share of cells done.
constexpr std::chrono::milliseconds kTitleRefresh{250};

// The workbook windows of visible applications stop reading their workbooks
// while the worker changes them, and show the new texts afterwards.
class WorkbookWindowsPaused {
public:
    WorkbookWindowsPaused()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<WorkbookWindow*>(widget)) {
                window->setWorkbookBusy(true);
                m_windows.emplace_back(window);
            }
        }
    }
    ~WorkbookWindowsPaused()
    {
        for (const QPointer<WorkbookWindow>& window : m_windows)
            if (window)
                window->setWorkbookBusy(false);
    }
    WorkbookWindowsPaused(const WorkbookWindowsPaused&) = delete;
    WorkbookWindowsPaused& operator=(const WorkbookWindowsPaused&) = delete;

private:
    std::vector<QPointer<WorkbookWindow>> m_windows;
};

} // namespace

Form1RunWindow::Form1RunWindow(Form1& form, std::filesystem::path procRoot)
    : QObject(&form)
    , m_form(form)
    , m_run(*this, std::move(procRoot))
{
    setObjectName(QStringLiteral("conversionRun"));
    m_titleRefresh.setInterval(kTitleRefresh);
    connect(&m_titleRefresh, &QTimer::timeout, this, [this] { refreshTitle(); });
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

void Form1RunWindow::showProgress(int position, const QString& progressText)
{
    FileListView& list = *m_form.ListView1();
    if (position >= 1 && position <= list.EntryCount()) {
        list.selectPosition(position);
        list.scrollTo(list.model()->index(position - 1, 0));
    }
    // The title bar is the one place that shows progress without moving or
    // resizing any laid-out control.
    if (!m_titleBeforeRun)
        m_titleBeforeRun = m_form.windowTitle();
    m_progressText = progressText;
    m_percentDone = -1;
    m_fileClock.start();
    m_titleRefresh.start();
    refreshTitle();
}

void Form1RunWindow::refreshTitle()
{
    if (!m_titleBeforeRun)
        return;
    QString title = *m_titleBeforeRun + QStringLiteral(" - ") + m_progressText;
    const int percent = m_percentDone.load(std::memory_order_relaxed);
    if (percent >= 0 && m_fileClock.isValid() &&
        std::chrono::milliseconds(m_fileClock.elapsed()) >= m_percentAfter)
        title += QStringLiteral(", %1%").arg(percent);
    if (title != m_form.windowTitle())
        m_form.setWindowTitle(title);
}

void Form1RunWindow::endProgress()
{
    m_titleRefresh.stop();
    m_fileClock.invalidate();
    if (m_titleBeforeRun)
        m_form.setWindowTitle(*m_titleBeforeRun);
    m_titleBeforeRun.reset();
}

void Form1RunWindow::runLongStep(const std::function<void()>& work)
{
    const WorkbookWindowsPaused paused;
    std::exception_ptr failure;
    QEventLoop waiting;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            if (m_beforeLongStep)
                m_beforeLongStep();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Queued to this thread, so it cannot arrive before the loop runs.
    connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    worker->start();
    // The window's events run here, also a close that ends the process.
    waiting.exec();
    worker->wait();
    refreshTitle();
    if (failure)
        std::rethrow_exception(failure);
}

void Form1RunWindow::showCellsDone(double share)
{
    m_percentDone.store(int(share * 100), std::memory_order_relaxed);
}

std::unique_ptr<spreadsheet::ApplicationWindow> Form1RunWindow::createApplicationWindow()
{
    return std::make_unique<QtApplicationWindow>();
}

} // namespace phonalyx
