#include "app/window/Form1.h"

namespace phonalyx {

// Placeholders so that the program links; the settings handlers land here.
void Form1::Option3_Click() {}
void Form1::Option4_Click() {}
void Form1::Option5_Click() {}
void Form1::Text1_Change() {}

} // namespace phonalyx
