// The program: create the main window, show it, run the event loop.

#include "app/QtPrompts.h"
#include "app/window/Form1.h"
#include "filelist/QtFileDialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    phonalyx::QtPrompts prompts;
    phonalyx::QtFileDialogs dialogs;
    phonalyx::Form1 form(prompts, dialogs);
    prompts.setParent(&form);
    dialogs.setParent(&form);
    form.Form_Load();
    form.show();
    return application.exec();
}
