#pragma once

#include "app/appframe.h"
#include "download/downloadlist.h"
#include "download/downloadrun.h"
#include "dvd/dvdjob.h"
#include "dvd/dvdrun.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TConverter;
class TDVDReader;
class TDVDRun;

// The program's core, made once by main: the application frame (folders, tool paths,
// temporary files, the start-up and closing sequences) and, once the start-up checks
// have passed, the converter, the DVD ripper and the downloader with their
// environments (tool paths, folders, settings). The windows are views on these
// objects; a headless run (THeadlessSession) uses them without any window, so it
// needs no display.
class TWorkbench : public QObject {
    Q_OBJECT
public:
    // title and version from the branding; commandLine: the program name and the
    // positional arguments (TStartOptions::ProgramArguments).
    TWorkbench(const QString &title, const QString &version, const QStringList &commandLine,
               QObject *parent = nullptr);
    ~TWorkbench() override;

    TAppFrame &Frame() { return FFrame; }

    // The start-up checks (TAppFrame::Startup), then the subsystems. Every failure
    // has been shown; false when the program must end.
    bool Start();

    // The Settings values from info.dat (and the font list their font index points
    // into), as the Settings window reads them when the windows are built; for the
    // runs without windows.
    void LoadSettings();

    // After Start.
    TConverter &Converter() { return *FConverter; }
    TDVDReader &DVDReader() { return *FDVDReader; }
    TDVDRun &DVDRun() { return *FDVDRun; }
    // The headless downloader's list and run, made when first asked for (the
    // window's download tab keeps its own, fed by the same settings below).
    TDownloadList &DownloadList();
    TDownloadRun &DownloadRun();
    // Makes the download list ready for an adding: tool paths and Settings values.
    void PrepareDownloadList();

    // ------------------------------------------------------------ environments
    static TDVDEnvironment DVDEnvironment(const TAppFrame &frame);
    static TDVDRunSettings DVDRunSettings(const TAppFrame &frame, const TConverter &converter);
    static TDownloadTools DownloadTools(const TAppFrame &frame);
    static TDownloadListSettings DownloadListSettings();
    // What every run is to do when left alone, from the settings ([run]).
    static TRunGuard::TOptions RunGuardOptions();
    // A download run's settings from the frame, the conversion options and the
    // Settings values. The window's own choices are the caller's to set: no
    // password, the saved "Convert downloaded videos" choice, nothing after the run.
    static TDownloadRunSettings DownloadRunSettings(const TAppFrame &frame, TConverter &converter);

private:
    TAppFrame FFrame;
    std::unique_ptr<TConverter> FConverter;
    TDVDReader *FDVDReader = nullptr;
    TDVDRun *FDVDRun = nullptr;
    TDownloadList *FDownloadList = nullptr;
    TDownloadRun *FDownloadRun = nullptr;
};
