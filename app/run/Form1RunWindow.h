#pragma once
// The main window as the conversion run sees it: the list, the results folder
// box, the scope options, the pointer and the prompts of Form1, progress in
// the window title, and the engine's workbook window for the block scope.
// The long steps of each workbook (open, convert, save) run on a worker
// thread while the window keeps handling its events; everything that shows
// or asks something stays on the window's thread. Lives as a child of Form1
// (Form1::runWindow makes it), so the run's running flag lasts as long as the
// window.

#include "convert/ConversionRun.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace phonalyx {

class Form1;

class Form1RunWindow final : public QObject, public RunWindow {
    Q_OBJECT
public:
    // `procRoot` is where running spreadsheet programs are looked for.
    Form1RunWindow(Form1& form, std::filesystem::path procRoot);

    ConversionRun& run() noexcept { return m_run; }

    // A workbook that has been converting for this long shows the share of
    // its cells done in the title.
    void setPercentAfter(std::chrono::milliseconds delay) { m_percentAfter = delay; }
    // Runs on the worker thread before each long step (tests hold a step
    // there to look at the window meanwhile).
    void setBeforeLongStep(std::function<void()> hook) { m_beforeLongStep = std::move(hook); }

    int EntryCount() override;
    QString EntryText(int position) override;
    QString resultsFolderText() override;
    bool option3Checked() override;
    bool option4Checked() override;
    bool option5Checked() override;
    void setPointer(int pointer) override;
    void letEventsRun() override;
    Prompts& prompts() override;
    void showProgress(int position, const QString& progressText) override;
    void endProgress() override;
    void runLongStep(const std::function<void()>& work) override;
    void showCellsDone(double share) override;
    std::unique_ptr<spreadsheet::ApplicationWindow> createApplicationWindow() override;

private:
    void refreshTitle();

    Form1& m_form;
    ConversionRun m_run;
    std::optional<QString> m_titleBeforeRun;
    QString m_progressText;
    QElapsedTimer m_fileClock;
    QTimer m_titleRefresh;
    std::chrono::milliseconds m_percentAfter{1000};
    // Whole percent of the current workbook's cells done; -1 before its
    // conversion reports. Written by the worker, read by the window.
    std::atomic<int> m_percentDone{-1};
    std::function<void()> m_beforeLongStep;
};

} // namespace phonalyx
