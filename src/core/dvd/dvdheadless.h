#pragma once

#include "dvd/dvdjob.h"
#include "encode/conversionoptions.h"

#include <QObject>
#include <QString>

#include <cstdio>

class TDVDReader;
class TDVDRun;
class TPauseSignals;

// What a scripted rip asks for ("--dvd FOLDER --title N ...").
struct TDVDRipRequest {
    QString Folder;
    int Title = 0;    // 1-based; 0 lists the titles
    QString Audio;    // a language ("en"), "none", or empty for the first stream
    QString Subtitle; // a language, "none", or empty for the first stream
    QString Chapters; // "A-B" or "A"; empty for the whole title
    QString Output;   // output base name; empty for the proposed one
};

// A rip without windows: reads the folder, lists its titles or builds one job with
// the DVD tab's code and checks, runs it and prints the progress on Out.
// finished() gives the exit status: 0 the output was made (or the titles were
// listed), 1 the rip failed, 2 the request or the folder was refused, 3 stopped.
// Progress lines carry the whole queue's time left; SIGTSTP (Ctrl+Z) pauses the
// rip's tools instead of the program, SIGCONT or a second SIGTSTP continues them.
class THeadlessDVD : public QObject {
    Q_OBJECT
public:
    THeadlessDVD(TDVDReader &Reader, TDVDRun &Run, ConversionOptions &Options,
                 const TDVDRipRequest &Request, FILE *Out, QObject *parent = nullptr);
    ~THeadlessDVD() override;

    void Start();
    // The choices for Request from the titles read (Message set when refused).
    static bool MakeChoices(const TDVDRipRequest &Request, const QList<TTitle> &Titles,
                            TDVDChoices *Choices, QString *Message);
    // One line per title: number, length, audio and subtitle languages, chapters.
    static QString TitleListing(const QList<TTitle> &Titles);

signals:
    void finished(int exitCode);

private:
    void ReadEnded(bool ok);
    void Print(const QString &text);
    void Finish(int code);
    void TogglePause();

    TDVDReader &FReader;
    TDVDRun &FRun;
    ConversionOptions &FOptions;
    TDVDRipRequest FRequest;
    FILE *FOut;
    QString FLastLine;
    bool FFinished = false;
    TPauseSignals *FPauseSignals = nullptr;
};
