/*
 * Holds the long-lived objects of the program and turns the frame's paths and the settings
 * singleton into the plain structs the subsystems take. The constructor only records the title,
 * version and command line; Start brings up the frame and then makes the converter and the DVD
 * objects, while the download list and run are made on first request. The static builders read
 * their sources afresh at each call and keep nothing. The frame is also the signal hub: its stop
 * requests go out to the runs, and their requests to save choices are passed on as its own signal.
 */
#include "workbench.h"

#include "app/toolpaths.h"
#include "dvd/dvdreader.h"
#include "dvd/dvdrun.h"
#include "logs/logs.h"
#include "run/apprunhost.h"
#include "run/converter.h"
#include "settings/settings.h"

#include <QThread>

TWorkbench::TWorkbench(const QString &title, const QString &version, const QStringList &commandLine,
                       QObject *parent)
    : QObject(parent), FFrame(title) {
    FFrame.SetVersion(version);
    FFrame.SetCommandLine(commandLine);
}

// Defined here because the header only forward-declares TConverter. FConverter goes before FFrame,
// whose folders and tools it was built with; the objects made with new are children and go last,
// in QObject's destructor, so their own destructors must not use the frame or the converter.
TWorkbench::~TWorkbench() = default;

bool TWorkbench::Start() {
    // Comes first, because the frame's folders, tool paths and temporary files are passed to the
    // objects made below.
    FFrame.Startup();
    FConverter = std::make_unique<TConverter>(FFrame.Title(), FFrame.Folders(), FFrame.Tools(),
                                              FFrame.TempFiles());
    connect(&FFrame, &TAppFrame::stopEncodersRequested, FConverter.get(), &TConverter::StopAll);
    // Signal to signal: a run asks for saving, the frame repeats it, and whoever is connected to
    // the frame does the work. The run needs no knowledge of windows or headless sessions.
    connect(&FConverter->RunHost(), &TAppRunHost::saveChoicesRequested, &FFrame,
            &TAppFrame::saveMainChoicesRequested);

    FDVDRun = new TDVDRun(this);
    FDVDReader = new TDVDReader(FFrame.Tools().MPlayer, this);
    // The environment is built once, from the paths known now. The run settings come through a
    // provider instead, so each call to it picks up the current values.
    FDVDRun->SetEnvironment(DVDEnvironment(FFrame));
    FDVDRun->SetSettingsProvider([this] { return DVDRunSettings(FFrame, *FConverter); });
    connect(FDVDRun, &TDVDRun::saveChoicesRequested, &FFrame, &TAppFrame::saveMainChoicesRequested);
    connect(&FFrame, &TAppFrame::stopOtherProcessesRequested, this, [this] {
        FDVDRun->StopRun();
        FDVDReader->Cancel();
        // The download objects may not exist yet. The pointers are tested when the signal fires,
        // and the accessors are avoided because they would create the objects just to stop them.
        if (FDownloadList)
            FDownloadList->Abort();
        if (FDownloadRun)
            FDownloadRun->StopRun();
    });
    // The objects above are made even when the frame wants to quit, so the accessors that
    // dereference them hold after Start whatever it returns.
    return !FFrame.QuitRequested();
}

void TWorkbench::LoadSettings() {
    TSettings &settings = TSettings::Instance();
    // The font list first: FontIndex is a position in it.
    settings.LoadFontList();
    settings.LoadSettingsFile(FFrame.Folders().InfoDat());
    for (const QString &note : settings.LoadNotes())
        AddToLog(TLogs::MainLogId, note);
}

TDownloadList &TWorkbench::DownloadList() {
    if (!FDownloadList)
        FDownloadList = new TDownloadList(this);
    return *FDownloadList;
}

TDownloadRun &TWorkbench::DownloadRun() {
    if (!FDownloadRun) {
        // Going through DownloadList() makes the list if needed, so the two accessors can be
        // called in either order and share one list.
        FDownloadRun = new TDownloadRun(DownloadList(), this);
        connect(FDownloadRun, &TDownloadRun::saveStateRequested, &FFrame,
                &TAppFrame::saveMainChoicesRequested);
    }
    return *FDownloadRun;
}

// The list keeps what it is given here, so call this again before an adding if tools or settings
// may have changed.
void TWorkbench::PrepareDownloadList() {
    DownloadList().SetTools(DownloadTools(FFrame));
    DownloadList().SetSettings(DownloadListSettings());
}

TDVDEnvironment TWorkbench::DVDEnvironment(const TAppFrame &frame) {
    TDVDEnvironment env;
    env.MPlayerPath = frame.Tools().MPlayer;
    // The 64-bit path wins when it is set; an empty one falls back to Mencoder.
    env.MencoderPath =
        frame.Tools().MEncoder64.isEmpty() ? frame.Tools().Mencoder : frame.Tools().MEncoder64;
    env.FFmpegPath = frame.Tools().FFmpeg;
    env.Mp4BoxPath = frame.Tools().Mp4Box;
    env.DVDRenamePath = frame.Tools().DVDRename;
    env.AppDataFolder = frame.Folders().AppData;
    env.TempFolder = frame.Folders().Temp;
    env.ProcessorCount = QThread::idealThreadCount();
    return env;
}

TDVDRunSettings TWorkbench::DVDRunSettings(const TAppFrame &frame, const TConverter &converter) {
    TDVDRunSettings s;
    s.Title = frame.Title();
    s.InstallDir = TToolPaths::InstallDir();
    s.PlaySound = TSettings::Instance().playsound;
    s.DeleteUnfinished = TSettings::Instance().Unfinished;
    s.OutputFolder = converter.Options().OutputFolder;
    s.UseSourceFolder = converter.Options().UseSourceFolder;
    s.Guard = RunGuardOptions();
    s.StallSeconds = TSettings::Instance().stallseconds;
    return s;
}

// Used for both DVD and download runs, so an option added here reaches both.
TRunGuard::TOptions TWorkbench::RunGuardOptions() {
    const TSettings &s = TSettings::Instance();
    TRunGuard::TOptions options;
    options.HoldOffSleep = s.holdsleep;
    options.CheckDiskSpace = s.diskcheck;
    options.FinishCommand = s.finishcommand;
    return options;
}

// Serves the list and the run alike, which keeps both on the same programs and temporary folder.
TDownloadTools TWorkbench::DownloadTools(const TAppFrame &frame) {
    TDownloadTools tools;
    tools.YoutubeDlPath = frame.Tools().Youtubedl;
    tools.FFmpegPath = frame.Tools().FFmpeg;
    tools.RenamePath = frame.Tools().Rename;
    tools.Mp4BoxPath = frame.Tools().Mp4Box;
    tools.TempFolder = frame.Folders().Temp;
    return tools;
}

TDownloadListSettings TWorkbench::DownloadListSettings() {
    const TSettings &s = TSettings::Instance();
    TDownloadListSettings ls;
    ls.PreferredFormat = s.downloadformat;
    ls.NoImg = s.noimg;
    ls.WatchHost = s.watchhost;
    return ls;
}

TDownloadRunSettings TWorkbench::DownloadRunSettings(const TAppFrame &frame,
                                                     TConverter &converter) {
    const TSettings &s = TSettings::Instance();
    TDownloadRunSettings r;
    r.Title = frame.Title();
    r.OutputFolder = converter.Options().OutputFolder;
    r.UseSourceFolder = converter.Options().UseSourceFolder;
    r.LogFolder = frame.Folders().Log;
    r.InstallDir = TToolPaths::InstallDir();
    r.Tools = DownloadTools(frame);
    r.DownloadCount = s.downloadcount;
    r.DashVideo = s.DashVideo;
    r.DoubleDownload = s.doubledownload;
    r.PlaySound = s.playsound;
    r.Convert = converter.Choices().ConvertDownloaded;
    // Nothing is done after the run by default; a caller with a choice of its own overwrites this
    // in the returned struct.
    r.PostEncode = 0;
    r.Options = converter.Options();
    r.Environment.AppDataFolder = frame.Folders().AppData;
    r.Environment.TempFolder = frame.Folders().Temp;
    r.Environment.FFmpegPath = frame.Tools().FFmpeg;
    r.Environment.MencoderPath = frame.Tools().Mencoder;
    r.Environment.Mp4BoxPath = frame.Tools().Mp4Box;
    r.Environment.DVDRenamePath = frame.Tools().DVDRename;
    r.Environment.ProcessorCount = QThread::idealThreadCount();
    r.AudioLanguages = s.defaud;
    r.SubtitleLanguages = s.defsub;
    r.Guard = RunGuardOptions();
    r.StallSeconds = s.stallseconds;
    return r;
}
