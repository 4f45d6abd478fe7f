#pragma once
// The main window as the conversion run sees it: the list, the results folder
// box, the scope options, the pointer and the prompts of Form1, progress in
// the window title, and the engine's workbook window for the block scope.
// Lives as a child of Form1 (Form1::runWindow makes it), so the run's
// running flag lasts as long as the window.

#include "convert/ConversionRun.h"

#include <QObject>
#include <optional>

namespace phonalyx {

class Form1;

class Form1RunWindow final : public QObject, public RunWindow {
    Q_OBJECT
public:
    // `procRoot` is where running spreadsheet programs are looked for.
    Form1RunWindow(Form1& form, std::filesystem::path procRoot);

    ConversionRun& run() noexcept { return m_run; }

    int EntryCount() override;
    QString EntryText(int position) override;
    QString resultsFolderText() override;
    bool option3Checked() override;
    bool option4Checked() override;
    bool option5Checked() override;
    void setPointer(int pointer) override;
    void letEventsRun() override;
    Prompts& prompts() override;
    void showProgress(const QString& progressText) override;
    void endProgress() override;
    std::unique_ptr<spreadsheet::ApplicationWindow> createApplicationWindow() override;

private:
    Form1& m_form;
    ConversionRun m_run;
    std::optional<QString> m_titleBeforeRun;
};

} // namespace phonalyx
