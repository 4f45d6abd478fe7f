// "Load Sample/Example Files": appends the recorded samples and offers to
// show their folder.

#include "app/window/Form1.h"

#include "app/startup/SampleFiles.h"
#include "app/startup/StartupServices.h"
#include "base/GuardedHandler.h"

namespace phonalyx {

void Form1::PushButton3_Click()
{
    StartupServices& services = this->services();
    GuardedHandler guard(prompts(),
                         QStringLiteral("in Phonalyx2021/08/31.Form1.PushButton3_Click "));
    guard.step(100, [&] {
        LoadSampleFiles(ListView1()->entries(), services.settings(), prompts(), programFolder(),
                        services.openUrl, services.letEventsRun);
    });
}

} // namespace phonalyx
