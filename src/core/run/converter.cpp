#include "converter.h"

#include "apprunhost.h"
#include "conversionrun.h"
#include "jobslot.h"
#include "media/fileinfoextractor.h"
#include "media/mediaadder.h"
#include "progresslist.h"
#include "settings/settings.h"

#include <QPointer>

#include <memory>

TConverter::TConverter(const QString &title, const TFolders &folders, const TToolPaths &tools,
                       TTempFiles &tempFiles, QObject *parent)
    : QObject(parent), FTitle(title), FFolders(folders), FTools(tools), FTempFiles(tempFiles) {
    for (TJobSlot *&slot : FEncoders)
        slot = new TJobSlot(this);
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
    FAdder->SetLanguages(settings.defaud, settings.defsub);
    return *FAdder;
}

void TConverter::StartRun() {
    TMediaAdder &adder = Adder();
    if (!adder.IsAdding()) {
        FRun->Start();
        return;
    }
    // One start for this adding. The first added items start the run: the start
    // comes once the adder has appended what its probes gave at that moment, so a
    // short list probed in one go starts whole. When the list's length is not known,
    // the adding's end starts the run instead.
    struct Start {
        bool tried = false;
        bool queued = false;
        QList<QMetaObject::Connection> links;
    };
    auto start = std::make_shared<Start>();
    auto startNow = [this, &adder, start] {
        start->queued = false;
        if (start->tried || !adder.IsAdding())
            return;
        const int expected = adder.ExpectedCount();
        if (expected < 0)
            return;
        start->tried = true;
        FRun->StartWhileAdding(expected);
    };
    start->links << connect(&adder, &TMediaAdder::itemAdded, this, [this, start, startNow] {
        if (start->tried) {
            FRun->TakeNewItems();
        } else if (!start->queued) {
            start->queued = true;
            QMetaObject::invokeMethod(this, startNow, Qt::QueuedConnection);
        }
    });
    start->links << connect(&adder, &TMediaAdder::finished, this, [this, start, &adder] {
        for (const QMetaObject::Connection &link : std::as_const(start->links))
            disconnect(link);
        if (start->tried) {
            FRun->EndAdding(); // an aborted adding ends the run's list where it stopped
            return;
        }
        start->tried = true;
        if (!adder.Aborted())
            FRun->Start();
    });
}

void TConverter::StopAllEncoders() {
    for (TJobSlot *slot : FEncoders)
        if (slot && slot->IsRunning())
            slot->Stop();
}

void TConverter::StopAll() {
    if (FAdder)
        FAdder->Abort();
    StopAllEncoders();
}
