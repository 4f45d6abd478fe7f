#include "app/window/Form1.h"

namespace phonalyx {

void Form1::PushButton3_Click()
{
    // Placeholder so that the program links; loading the samples lands here.
}

} // namespace phonalyx
