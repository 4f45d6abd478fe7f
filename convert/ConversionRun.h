#pragma once
// The conversion run behind "Start Converting": every listed workbook is
// opened in a new engine application, converted in the chosen scope, saved
// under its own file name into the results folder, and the application ended.
// Failures are reported with the step's number and the run goes on.

#include "base/Prompts.h"
#include "spreadsheet/core/Application.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

namespace phonalyx {

// What the run reads from and does to the main window. The run reads the list
// and the options afresh whenever it needs them, because window events run
// between files.
class RunWindow {
public:
    virtual ~RunWindow() = default;

    virtual int EntryCount() = 0;
    virtual QString EntryText(int position) = 0; // 1-based
    virtual QString resultsFolderText() = 0;     // the text of Text1

    // The scope options: Option3 "Entire workbook", Option4 "Active sheet",
    // Option5 "Block of specific cells".
    virtual bool option3Checked() = 0;
    virtual bool option4Checked() = 0;
    virtual bool option5Checked() = 0;

    // The main window's pointer setting: 0 default, 11 busy.
    virtual void setPointer(int pointer) = 0;
    // Lets pending window events run once.
    virtual void letEventsRun() = 0;
    virtual Prompts& prompts() = 0;

    // Shows which file of how many is being converted (the entry at
    // `position` of the list), without moving any laid-out control;
    // endProgress() restores what was shown before.
    virtual void showProgress(int position, const QString& progressText) = 0;
    virtual void endProgress() = 0;

    // Runs `work`, a long step of one workbook (open, convert, save) that
    // touches no window, and returns when it has ended, passing on what it
    // threw. A window may run it on another thread and keep handling its
    // events meanwhile; the run's steps stay in their order either way.
    virtual void runLongStep(const std::function<void()>& work) { work(); }
    // The share (0 to 1) of the current workbook's scope converted so far.
    // Called on the thread that runs the long step.
    virtual void showCellsDone(double share) = 0;

    // The window in which an engine application shows its workbook when made
    // visible; null where nothing can be shown.
    virtual std::unique_ptr<spreadsheet::ApplicationWindow> createApplicationWindow() = 0;
};

// "file 2 of 5: Book.xlsx"
QString ProgressText(int position, int count, const QString& fileName);

class ConversionRun {
public:
    // `procRoot` is where running programs are looked for (tests give their
    // own process tree).
    explicit ConversionRun(RunWindow& window, std::filesystem::path procRoot = "/proc");
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // The click handler. A click while a run is active returns at once.
    void PushButton2_Click();

    bool isRunning() const noexcept { return m_running; }

private:
    class Pass;

    RunWindow& m_window;
    std::filesystem::path m_procRoot;
    bool m_running = false;
};

} // namespace phonalyx
