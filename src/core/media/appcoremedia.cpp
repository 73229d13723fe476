// The media list's part of TAppCore.
#include "app/appcore.h"
#include "media/mediaadder.h"
#include "settings/settings.h"

// Creates the adder on first use and keeps it; the language settings are read again on each call,
// so changed settings reach an existing adder.
TMediaAdder &TAppCore::MediaAdder() {
    if (!FMediaAdder)
        FMediaAdder = new TMediaAdder(FMasterFileInfoList, FFFMpegPath, FMPlayerPath, this);
    const TSettings &settings = TSettings::Instance();
    FMediaAdder->setLanguages(settings.defaud, settings.defsub);
    return *FMediaAdder;
}
