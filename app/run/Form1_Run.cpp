#include "app/run/Form1RunWindow.h"
#include "app/startup/StartupServices.h"
#include "app/window/Form1.h"

namespace phonalyx {

Form1RunWindow& Form1::runWindow()
{
    if (!m_runWindow)
        m_runWindow = new Form1RunWindow(*this, services().processRoot);
    return *m_runWindow;
}

void Form1::PushButton2_Click()
{
    runWindow().run().PushButton2_Click();
}

} // namespace phonalyx
