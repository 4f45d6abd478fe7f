// The file list's buttons and the results-folder chooser.

#include "Form1.h"

#include "app/shell/GuardedHandler.h"

namespace phonalyx {

void Form1::PushButton1_Click() {
    // The file-open dialog sequence is being wired in next.
}

void Form1::PushButton5_Click() {
    // The folder scan is being wired in next.
}

void Form1::PushButton7_Click() {
    GuardedHandler guard(m_prompts,
                         QStringLiteral("in Phonalyx2021/08/31.Form1.PushButton7_Click "));
    guard.step(100, [this] {
        if (m_pointer.isBusy())
            return;
        m_listView1->ClearEntries();
    });
}

void Form1::PushButton4_Click() {
    // The results-folder chooser is being wired in next.
}

} // namespace phonalyx
