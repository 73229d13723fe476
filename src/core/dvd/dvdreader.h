#pragma once

#include "dvd/dvdtitle.h"
#include "external/commandargs.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TProcessRunner;

// Reads a DVD-Video folder (or a mounted disc) with MPlayer without blocking: one
// run asks for the number of titles (and describes title 1, which it opens), then
// the further titles are read for their length, streams and chapters. Most of an
// MPlayer identify run is the player's own start, so one run reads several titles
// (MPlayer plays its list of "dvd://N" one after another and prints each title's
// lines after its "Playing dvd://N." line): the titles are spread over MaxParallel
// runs side by side (the processor count by default). A title whose lines a run
// did not print (the run ended early) is read again by a run of its own, so every
// title is read as a single-title run would read it. The titles come back in title
// order whatever order their runs end in.
//
// Start returns at once; progress() tells what is being read and finished() ends
// every reading that started (also after Cancel), on the owner's thread.
class TDVDReader : public QObject {
    Q_OBJECT
public:
    explicit TDVDReader(const QString &MPlayerPath, QObject *parent = nullptr);
    ~TDVDReader() override;

    // The arguments of the MPlayer runs: the title count, and the reading of one or
    // several titles. The folder is one argument of its own, whatever its name holds.
    static TCommandArgs TitleCountArguments(const QString &Folder);
    static TCommandArgs TitleInfoArguments(const QString &Folder, int TitleIndex);
    static TCommandArgs TitlesInfoArguments(const QString &Folder, const QList<int> &TitleIndexes);
    // Splits the output of a run over several titles into each title's lines (the
    // lines from its "Playing dvd://N." line to the next such line).
    static QMap<int, QStringList> SplitTitleOutput(const QStringList &Lines);

    // Starts reading Folder; false (and no finished()) when a reading runs already.
    bool Start(const QString &Folder);
    bool IsReading() const { return FReading; }
    // Ends the runs of the current reading; finished() follows with an error.
    void Cancel();

    void SetMaxParallel(int Count) { FMaxParallel = Count < 1 ? 1 : Count; }
    int MaxParallel() const { return FMaxParallel; }
    QList<TTitle> Titles() const { return FTitles; }
    // Empty after a successful reading; otherwise why nothing could be read.
    QString Error() const { return FError; }

signals:
    void progress(const QString &text);
    void finished(bool ok);

private:
    void CountEnded(int ExitCode);
    void StartMoreTitles();
    void TitleLine(const QString &Line);
    void TitleEnded(int Slot, int ExitCode);
    void Finish(const QString &Error);

    QString FMPlayerPath;
    QString FFolder;
    bool FReading = false;
    bool FCancelled = false;
    int FMaxParallel;
    int FTitleCount = 0;
    int FTitlesDone = 0;
    int FTitlesStarted = 0;
    // Titles waiting for a run, each entry the titles of one run.
    QList<QList<int>> FPending;
    QList<TTitle> FTitles;
    QString FError;
    std::unique_ptr<TProcessRunner> FCountProcess;
    // One runner per side-by-side slot, with the titles it reads (empty when idle).
    std::vector<std::unique_ptr<TProcessRunner>> FSlots;
    std::vector<QList<int>> FSlotTitles;
};
