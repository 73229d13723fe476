#include "converter.h"

#include "apprunhost.h"
#include "conversionrun.h"
#include "media/fileinfoextractor.h"
#include "media/mediaadder.h"
#include "myprocess.h"
#include "progresslist.h"
#include "settings/settings.h"

#include <QPointer>

TConverter::TConverter(const QString &title, const TFolders &folders, const TToolPaths &tools,
                       TTempFiles &tempFiles, QObject *parent)
    : QObject(parent), FTitle(title), FFolders(folders), FTools(tools), FTempFiles(tempFiles) {
    for (TMyProcess *&slot : FEncoders)
        slot = new TMyProcess(this);
    FProgressList = new TProgressList(this);
    FRunHost = new TAppRunHost(*this, this);
    FRun = new TConversionRun(*FRunHost, FEncoders, *FProgressList, this);
    FProber = new TFileInfoExtractor(FTools.FFmpeg, FTools.MPlayer, this);
}

TConverter::~TConverter() {
    // The long-lived objects go in the reverse order of their creation, so that none
    // outlives the objects it was given (a run outlives no slot of its own).
    QList<QPointer<QObject>> owned;
    for (QObject *child : children())
        owned.append(child);
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        delete it->data();
}

TMediaAdder &TConverter::Adder() {
    if (!FAdder)
        FAdder = new TMediaAdder(FMediaList, FTools.FFmpeg, FTools.MPlayer, this);
    const TSettings &settings = TSettings::Instance();
    FAdder->setLanguages(settings.defaud, settings.defsub);
    return *FAdder;
}

void TConverter::StopAllEncoders() {
    for (TMyProcess *slot : FEncoders)
        if (slot && slot->ProcessID() != 0)
            slot->Stop();
}

void TConverter::StopAll() {
    if (FAdder)
        FAdder->abort();
    StopAllEncoders();
}
