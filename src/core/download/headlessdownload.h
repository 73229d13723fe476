#pragma once

#include "downloadrun.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <cstdio>
#include <functional>

class TDownloadList;
class TPauseSignals;

// A download without the window ("--download LINKS.txt"): adds the links of the
// file as "Add a link" does (or, for playlists, as "Add playlist/user" does), then
// runs the download with the same code as the window, printing one line per
// change of a row and one line with the whole queue's time left for each finished
// job, and ends with an exit status. SIGTSTP (Ctrl+Z) pauses the tools instead of
// the program; SIGCONT or a second SIGTSTP continues them.
class THeadlessDownload : public QObject {
    Q_OBJECT
public:
    enum ExitCode {
        AllArrived = 0, // every expected file arrived
        SomeFailed = 1, // at least one download (or conversion) failed
        NoLinks = 2,    // the list file could not be read or no link could be added
        NotStarted = 2, // the run could not start (output folder, nothing to do)
        Interrupted = 3 // stopped (Ctrl+C)
    };

    THeadlessDownload(TDownloadList &list, TDownloadRun &run, std::FILE *out,
                      QObject *parent = nullptr);

    // The run's settings are taken when the adding has ended.
    void SetSettingsSource(std::function<TDownloadRunSettings()> source) {
        FSettings = std::move(source);
    }
    // Reads the list file and starts adding; the end comes as finished().
    void Start(const QString &listFile, bool playlists);

signals:
    void finished(int exitCode);

private:
    void AddingFinished();
    void Print(const QString &line);
    void Finish(int code);
    void TogglePause();

    TDownloadList &FList;
    TDownloadRun &FRun;
    std::FILE *FOut;
    std::function<TDownloadRunSettings()> FSettings;
    QMap<int, QString> FLastState;
    QElapsedTimer FClock;
    int FLogLines = 0;
    int FWanted = 0; // single links in the file
    bool FStarted = false;
    bool FFinished = false;
    int FLastPosition = -1;
    TPauseSignals *FPauseSignals = nullptr;
};
