#pragma once

#include "run/jobslot.h"
#include "toolenvironment.h"

#include <QObject>
#include <QString>

#include <memory>

class QTemporaryDir;

// The remembered values of the Video to GIF window (section "gif" of info.dat).
struct TGifSettings {
    QString Width = QStringLiteral("320");
    QString Height = QStringLiteral("240");
    bool KeepAspect = false; // AR
    QString Memory = QStringLiteral("1024");
    QString Delay = QStringLiteral("50"); // milliseconds between GIF frames
    QString Fps = QStringLiteral("5");    // fps2: images taken per second of video

    void Load(const QString &infoDatPath);
    void Save(const QString &infoDatPath) const;
};

// What one GIF run is asked to make.
struct TGifRequest {
    QString Source;
    QString Dest;
    TGifSettings Values;
    qint64 StartMs = 0;
    qint64 EndMs = 0;
};

// Video to GIF without the window: FFmpeg writes the stretch as PNG images into a
// private folder of its own under the program's temporary folder, ImageMagick
// assembles them into the GIF, and the folder is removed when the run ends.
class TVideoToGif : public QObject {
    Q_OBJECT
public:
    explicit TVideoToGif(const TToolEnvironment &env, QObject *parent = nullptr);
    ~TVideoToGif() override;

    // The source's length in milliseconds (its video stream's, else the file's);
    // 0 when it cannot be read.
    static qint64 ReadDurationMs(const QString &source);

    // Checks the request (each failure is shown to the user and nothing starts),
    // then starts the two steps.
    bool Start(const TGifRequest &request);
    void Stop();
    bool IsRunning() const { return FSlot.IsRunning(); }
    const TJobSlot &Slot() const { return FSlot; }
    // The running tool's latest line and the running step's caption.
    QString ConsoleOutput() const { return FSlot.LastLine().trimmed(); }
    QString Info() const;
    // The frames folder of the running run (empty while idle).
    QString WorkFolder() const;

    // The ImageMagick step's progress text for the running step ("Load 00003.png
    // 42%"); empty while FFmpeg runs or before its first progress line.
    QString ProgressText() const { return FProgressText; }
    int ProgressPercent() const { return FProgressPercent; }

signals:
    void started();
    void lineRead(const QString &line);
    // The run ended; ok only when the GIF was made. The user has been told.
    void finished(bool ok);

private:
    void RunEnded();
    void WriteLog();
    bool MoveResult();

    TToolEnvironment FEnv;
    TJobSlot FSlot;
    QString FMade; // the GIF as the tools write it, in the frames folder
    std::unique_ptr<QTemporaryDir> FWork;
    QString FDest;
    QString FProgressText;
    int FProgressPercent = 0;
};
