/*
 * Stands in for the windows when there are none: it answers the frame's requests with a controller
 * and the converter, then runs the conversion, rip or download that the options name. The
 * constructor loads settings and wires the signals, Prepare starts a list file's adding early, and
 * Start runs the first-show sequence before queuing the rip and download on the event loop. The
 * runners are owned here but work on the workbench's objects, and their finished signals meet in
 * Finish, which fixes the exit status. Terminate and Close both lead to the frame's closing
 * sequence.
 */
#include "headlesssession.h"

#include "workbench.h"

#include "download/headlessdownload.h"
#include "dvd/dvdheadless.h"
#include "encode/optionscontroller.h"
#include "logs/logfiles.h"
#include "media/mediaadder.h"
#include "run/converter.h"
#include "run/headlessrun.h"
#include "run/jobslot.h"
#include "run/slotlogsource.h"

#include <QTimer>

THeadlessSession::THeadlessSession(TWorkbench &bench, const TStartOptions &options, std::FILE *out,
                                   QObject *parent)
    : QObject(parent), FBench(bench), FOptions(options), FOut(out) {
    TAppFrame &frame = FBench.Frame();
    // Converter() dereferences a pointer that TWorkbench::Start fills, so the workbench must have
    // been started before a session is made.
    TConverter &converter = FBench.Converter();
    FBench.LoadSettings();
    // The conversion choices live as in the windows: loaded at the first showing,
    // saved at the end of a run and when the program closes.
    FController = std::make_unique<TOptionsController>(converter.Options(), converter.Choices(),
                                                       frame.Folders());
    FController->LoadCodecOptions();
    FController->LoadFilterSettings();
    connect(&frame, &TAppFrame::loadProfilesRequested, this,
            [this] { FController->LoadProfiles(); });
    connect(&frame, &TAppFrame::loadMainChoicesRequested, this,
            [this] { FController->LoadMainWindowState(); });
    connect(&frame, &TAppFrame::saveMainChoicesRequested, this,
            [this] { FController->SaveMainWindowState(); });
    connect(&frame, &TAppFrame::closeQueryRequested, this,
            [this] { FController->SaveCodecOptions(); });
    connect(&frame, &TAppFrame::saveEncoderLogsRequested, this, [this, &frame, &converter] {
        // Gathered when the signal fires, not when it is connected, so the logs come from the
        // encoders that exist at that moment.
        const QList<const TJobSlot *> workers(converter.Encoders().begin(),
                                              converter.Encoders().end());
        LogFiles::SaveEncoderLogs(frame.Folders().Log, SlotLogSourceFor(workers));
    });
    // The command line's files and "runasap", as the converter tab and the Start
    // button take them.
    connect(&frame, &TAppFrame::addFileListFileRequested, this,
            [&frame, &converter](const QString &list) {
                if (!frame.TakeListFileAddingStarted())
                    converter.Adder().AddFileListFile(list);
            });
    connect(&frame, &TAppFrame::addFilesRequested, this,
            [&converter](const QStringList &files) { converter.Adder().AddFiles(files); });
    connect(&frame, &TAppFrame::startConversionRequested, &converter, &TConverter::StartRun);
}

// Defined here because the header only forward-declares the types that the unique_ptr members
// delete.
THeadlessSession::~THeadlessSession() = default;

void THeadlessSession::Prepare() {
    TAppFrame &frame = FBench.Frame();
    TConverter &converter = FBench.Converter();
    if (FOptions.QuitWhenDone) {
        // It follows the log from here on, before the list file's adding reports.
        FConversion = std::make_unique<THeadlessRun>(converter.Run(), FOut);
        connect(FConversion.get(), &THeadlessRun::finished, this, &THeadlessSession::Finish);
        // A stop must reach the adder as well, or files of the list could go on being added to a
        // run that is ending.
        connect(FConversion.get(), &THeadlessRun::stopRequested, &converter.Adder(),
                &TMediaAdder::Abort);
        // The mark is set only when the adding really began. The frame's later request for the
        // list is then dropped by the constructor's handler, which would otherwise add the files a
        // second time; after a failure here that request tries the list again.
        if (!FOptions.ListFile.isEmpty() && converter.Adder().AddFileListFile(FOptions.ListFile)) {
            frame.SetListFileAddingStarted();
            converter.Adder().StartProbesNow();
        }
    }
    // The settings are read by now: an adding begun before gets their languages
    // before it appends its first item.
    converter.Adder();
}

void THeadlessSession::Start() {
    TAppFrame &frame = FBench.Frame();
    TConverter &converter = FBench.Converter();
    frame.RunFirstShowSequence(frame.CommandLine());

    // Both paths go through a zero timer, so the check runs from the event loop, after the current
    // call or the adder's finished signal has been fully handled. The single-shot connection keeps
    // a later adding from causing another check.
    if (FConversion) {
        // The start request may wait for the adding of a list file; the check comes
        // after it.
        if (!converter.Adder().IsAdding())
            QTimer::singleShot(0, this, &THeadlessSession::CheckConversionStarted);
        else
            connect(
                &converter.Adder(), &TMediaAdder::finished, this,
                [this] { QTimer::singleShot(0, this, &THeadlessSession::CheckConversionStarted); },
                Qt::SingleShotConnection);
    }

    if (!FOptions.DvdFolder.isEmpty()) {
        TDVDRipRequest request;
        request.Folder = FOptions.DvdFolder;
        request.Title = FOptions.DvdTitle;
        request.Audio = FOptions.DvdAudio;
        request.Subtitle = FOptions.DvdSubtitle;
        request.Chapters = FOptions.DvdChapters;
        request.Output = FOptions.DvdOutput;
        FDVD = std::make_unique<THeadlessDVD>(FBench.DVDReader(), FBench.DVDRun(),
                                              converter.Options(), request, FOut);
        connect(FDVD.get(), &THeadlessDVD::finished, this, &THeadlessSession::Finish);
        // The runner is the timer's context object, so the call is dropped if the runner is
        // destroyed first.
        QTimer::singleShot(0, FDVD.get(), &THeadlessDVD::Start);
    }

    if (!FOptions.DownloadList.isEmpty()) {
        FDownload =
            std::make_unique<THeadlessDownload>(FBench.DownloadList(), FBench.DownloadRun(), FOut);
        // A function is handed over instead of values, so the settings are built from the current
        // frame and converter whenever it is called.
        TWorkbench *bench = &FBench;
        FDownload->SetSettingsSource([bench] {
            return TWorkbench::DownloadRunSettings(bench->Frame(), bench->Converter());
        });
        connect(FDownload.get(), &THeadlessDownload::finished, this, &THeadlessSession::Finish);
        // Tool paths and settings must be in the list before Start gives it the addresses to add.
        QTimer::singleShot(0, FDownload.get(), [this] {
            FBench.PrepareDownloadList();
            FDownload->Start(FOptions.DownloadList, FOptions.Playlists);
        });
    }
}

void THeadlessSession::CheckConversionStarted() {
    if (FConversion)
        FConversion->CheckStarted();
}

void THeadlessSession::Terminate() {
    // Downloads stopped by a signal end with their own status.
    if (FDownload && FResult < 0)
        FResult = THeadlessDownload::Interrupted;
    // The interrupted status is set before this call, so a download that reports its end while
    // closing cannot replace it. For a conversion or rip FResult is still -1 here, so a code
    // reported during the closing is kept, and 0 is used when none comes.
    Close();
    if (FResult < 0)
        FResult = 0;
    emit finished(FResult);
}

void THeadlessSession::Close() {
    if (FClosed)
        return;
    // Set before the sequence runs, so a nested call to Close during it returns at once.
    FClosed = true;
    FBench.Frame().RunCloseSequence();
}

// The first status wins. If a rip ends with 0 and a download later with 3, finished is emitted
// twice, both times with 0.
void THeadlessSession::Finish(int code) {
    if (FResult < 0)
        FResult = code;
    emit finished(FResult);
}
