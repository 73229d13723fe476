// The conversion run's part of the application core.
#include "app/appcore.h"

#include "apprunhost.h"
#include "conversionrun.h"
#include "myprocess.h"
#include "progresslist.h"

void TAppCore::CreateConversionRun() {
    // Makes repeated calls harmless. The encoder slots are filled first because the host and the
    // run are both built on them.
    if (FConversionRun)
        return;
    for (TMyProcess *&slot : FEncoders)
        slot = new TMyProcess(this);
    FProgressList = new TProgressList(this);
    FRunHost = new TAppRunHost(*this, FEncoders, this);
    FConversionRun = new TConversionRun(*FRunHost, FEncoders, *FProgressList, this);
}

void TAppCore::StopAllEncoders() {
    // Slots are null until CreateConversionRun, and one without a process is skipped.
    for (TMyProcess *slot : FEncoders)
        if (slot && slot->ProcessID() != 0)
            slot->Stop();
}
