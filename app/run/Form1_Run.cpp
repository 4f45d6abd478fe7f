#include "app/run/Form1RunWindow.h"
#include "app/window/Form1.h"

namespace phonalyx {

void Form1::PushButton2_Click()
{
    Form1RunWindow::of(*this).run().PushButton2_Click();
}

} // namespace phonalyx
