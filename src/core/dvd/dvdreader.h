#pragma once

#include "dvd/dvdtitle.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TProcessRunner;

// Reads a DVD-Video folder (or a mounted disc) with MPlayer without blocking: one
// run asks for the number of titles (and describes title 1, which it opens), then
// one run per further title reads its length, streams and chapters. Up to
// MaxParallel (8) title runs go side by side: they mostly wait, and the reading is
// what the user waits for. The titles come back in title order whatever order their
// runs end in.
//
// Start returns at once; progress() tells what is being read and finished() ends
// every reading that started (also after Cancel), on the owner's thread.
class TDVDReader : public QObject {
    Q_OBJECT
public:
    explicit TDVDReader(const QString &MPlayerPath, QObject *parent = nullptr);
    ~TDVDReader() override;

    // The argument texts of the two MPlayer runs.
    static QString TitleCountArguments(const QString &Folder);
    static QString TitleInfoArguments(const QString &Folder, int TitleIndex);

    // Starts reading Folder; false (and no finished()) when a reading runs already.
    bool Start(const QString &Folder);
    bool IsReading() const { return FReading; }
    // Ends the runs of the current reading; finished() follows with an error.
    void Cancel();

    void SetMaxParallel(int Count) { FMaxParallel = Count < 1 ? 1 : Count; }
    QList<TTitle> Titles() const { return FTitles; }
    // Empty after a successful reading; otherwise why nothing could be read.
    QString Error() const { return FError; }

signals:
    void progress(const QString &text);
    void finished(bool ok);

private:
    void CountEnded(int ExitCode);
    void StartMoreTitles();
    void TitleEnded(int Slot, int ExitCode);
    void Finish(const QString &Error);

    QString FMPlayerPath;
    QString FFolder;
    bool FReading = false;
    bool FCancelled = false;
    int FMaxParallel = 8;
    int FTitleCount = 0;
    int FNextTitle = 1;
    int FTitlesDone = 0;
    QList<TTitle> FTitles;
    QString FError;
    std::unique_ptr<TProcessRunner> FCountProcess;
    // One runner per side-by-side slot, with the title it reads.
    std::vector<std::unique_ptr<TProcessRunner>> FSlots;
    std::vector<int> FSlotTitle;
};
