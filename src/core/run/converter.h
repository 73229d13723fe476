#pragma once

#include "app/folders.h"
#include "app/toolpaths.h"
#include "conversionrun.h"
#include "encode/conversionoptions.h"
#include "encode/mainstate.h"
#include "media/medialist.h"

#include <QObject>
#include <QStringList>

#include <array>

class TTempFiles;
class TFileInfoExtractor;
class TMediaAdder;
class TJobSlot;
class TProgressList;
class TAppRunHost;

// The video/audio converter's long-lived state: the media list, the conversion
// choices, the prober and the adding code, the encoder slots, the progress list
// they report into and the conversion run. It is handed the folders, the tool paths
// and the temporary files of the application frame (TAppFrame); the windows are views on it.
class TConverter : public QObject {
    Q_OBJECT
public:
    TConverter(const QString &title, const TFolders &folders, const TToolPaths &tools,
               TTempFiles &tempFiles, QObject *parent = nullptr);
    ~TConverter() override;

    QString Title() const { return FTitle; }
    const TFolders &Folders() const { return FFolders; }
    const TToolPaths &Tools() const { return FTools; }
    TTempFiles &TempFiles() { return FTempFiles; }

    // Every conversion choice the builders and the job assembly read; the option
    // windows write it.
    ConversionOptions &Options() { return FOptions; }
    const ConversionOptions &Options() const { return FOptions; }
    // The main window's other saved choices (last folder, profile choice, ...).
    TMainWindowChoices &Choices() { return FChoices; }

    // The media list (row i of FileList shows item i).
    TMediaList &MediaList() { return FMediaList; }
    const TMediaList &MediaList() const { return FMediaList; }
    TFileInfoExtractor &Prober() { return *FProber; }
    // The adding code; it takes the default track languages from the settings on
    // every call.
    TMediaAdder &Adder();

    const std::array<TJobSlot *, TConversionRun::SlotCount> &Encoders() const { return FEncoders; }
    TProgressList &ProgressList() { return *FProgressList; }
    TAppRunHost &RunHost() { return *FRunHost; }
    TConversionRun &Run() { return *FRun; }
    // Start button and "runasap": starts the run. While files are still being added
    // from a list, the run starts with the first added item and takes the others as
    // they come; otherwise (a folder tree still being walked) the start waits for the
    // adding to end, and is dropped when the adding is aborted.
    void StartRun();
    // Expected output files of the current run.
    QStringList &FilesToCheck() { return FFilesToCheck; }

    // Stops every running encoder slot.
    void StopAllEncoders();
    // At exit: the adding in progress is aborted (its probes killed), then every
    // running encoder slot is stopped.
    void StopAll();

private:
    QString FTitle;
    TFolders FFolders;
    TToolPaths FTools;
    TTempFiles &FTempFiles;
    ConversionOptions FOptions;
    TMainWindowChoices FChoices;
    TMediaList FMediaList;
    QStringList FFilesToCheck;
    TFileInfoExtractor *FProber = nullptr;
    TMediaAdder *FAdder = nullptr;
    std::array<TJobSlot *, TConversionRun::SlotCount> FEncoders{};
    TProgressList *FProgressList = nullptr;
    TAppRunHost *FRunHost = nullptr;
    TConversionRun *FRun = nullptr;
};
