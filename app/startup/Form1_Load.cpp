#include "app/window/Form1.h"

namespace phonalyx {

void Form1::Form_Load()
{
    // Placeholder so that the program links; the start-up sequence lands here.
}

} // namespace phonalyx
