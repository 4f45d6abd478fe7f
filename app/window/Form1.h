#pragma once
// The main window: the file list, the five action buttons, the conversion
// scope options, the results folder box with its "..." button, and the one
// pointer setting shown over all of them. The handlers of the other areas
// (start-up, settings, samples, the run) are members defined in their folders.

#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QCursor>
#include <QHash>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace phonalyx {

class FileDialogs;
class Form1RunWindow;
class Prompts;
class StartupServices;

class Form1 final : public QWidget {
    Q_OBJECT
public:
    // `services` must outlive the window.
    Form1(Prompts& prompts, FileDialogs& dialogs, StartupServices& services,
          QWidget* parent = nullptr);
    ~Form1() override;

    // Controls, named as in the layout.
    FileListView* ListView1() const { return m_listView1; }
    QPushButton* PushButton1() const { return m_pushButton1; }
    QPushButton* PushButton2() const { return m_pushButton2; }
    QPushButton* PushButton3() const { return m_pushButton3; }
    QPushButton* PushButton4() const { return m_pushButton4; }
    QPushButton* PushButton5() const { return m_pushButton5; }
    QPushButton* PushButton7() const { return m_pushButton7; }
    QRadioButton* Option3() const { return m_option3; }
    QRadioButton* Option4() const { return m_option4; }
    QRadioButton* Option5() const { return m_option5; }
    QGroupBox* Frame1() const { return m_frame1; }
    QGroupBox* Frame2() const { return m_frame2; }
    QLineEdit* Text1() const { return m_text1; }

    Prompts& prompts() const { return m_prompts; }
    FileDialogs& fileDialogs() const { return m_dialogs; }
    StartupServices& services() const { return m_services; }
    // The conversion run of this window, made on first use.
    Form1RunWindow& runWindow();

    // The window pointer: 0 default, 11 busy (also the busy flag), 99 custom.
    int MousePointer() const { return m_pointer.value(); }
    void setMousePointer(int value) { m_pointer.set(value); }
    WindowPointer& pointer() { return m_pointer; }
    // The custom pointer's picture (the hand cursor loaded at start).
    void setMouseIcon(const QCursor& cursor) { m_pointer.setCustomCursor(cursor); }

    // The folder beside the program where HAND-M.CUR, drag.ico, x/o.cjs and
    // Samples are found; the executable's folder unless set (tests set it).
    QString programFolder() const;
    void setProgramFolder(const QString& folder);

    // Switches to the skin when x/o.cjs is beside the program.
    void ApplyWindowSkin();

    // Start-up and settings (app/startup/).
    void Form_Load();
    void Option3_Click();
    void Option4_Click();
    void Option5_Click();
    void Text1_Change();
    // "Load Sample/Example Files" (app/startup/).
    void PushButton3_Click();
    // "Start Converting" (app/run/).
    void PushButton2_Click();

    // The file list's buttons and the results-folder chooser (app/window/).
    void PushButton1_Click();
    void PushButton5_Click();
    void PushButton7_Click();
    void PushButton4_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void createControls();
    void setGeometryTwips(QWidget* widget, int left, int top, int width, int height);
    void setFocusOrder();
    void connectHandlers();
    void watchPointerRules();
    void applyWindowPointer();

    Prompts& m_prompts;
    FileDialogs& m_dialogs;
    StartupServices& m_services;
    Form1RunWindow* m_runWindow = nullptr; // a child of the window
    WindowPointer m_pointer;
    QString m_programFolder;
    QHash<QWidget*, QCursor> m_ownCursors;

    FileListView* m_listView1 = nullptr;
    QPushButton* m_pushButton1 = nullptr;
    QPushButton* m_pushButton2 = nullptr;
    QPushButton* m_pushButton3 = nullptr;
    QPushButton* m_pushButton4 = nullptr;
    QPushButton* m_pushButton5 = nullptr;
    QPushButton* m_pushButton7 = nullptr;
    QRadioButton* m_option3 = nullptr;
    QRadioButton* m_option4 = nullptr;
    QRadioButton* m_option5 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QLineEdit* m_text1 = nullptr;
};

} // namespace phonalyx
