#pragma once

#include "run/jobslot.h"
#include "toolenvironment.h"

#include <QObject>
#include <QString>

// What one watermark run is asked to make.
struct TWatermarkRequest {
    QString Video;
    QString Image;
    QString OutputName; // only its name part is used
    int Position = 0;   // WatermarkCommands::PositionItems index
    QString X, Y;       // for the custom position
};

// Watermark without the window: one FFmpeg run that lays the image over the video
// and re-encodes it with the main window's choices into the output folder.
class TWatermarkTool : public QObject {
    Q_OBJECT
public:
    explicit TWatermarkTool(const TToolEnvironment &env, QObject *parent = nullptr);
    ~TWatermarkTool() override;

    // The checks of the start (each failure is shown and nothing starts), then the run.
    bool Start(const TWatermarkRequest &request);
    void Stop();
    bool IsRunning() const { return FSlot.IsRunning(); }
    const TJobSlot &Slot() const { return FSlot; }

    // The running encode's percentage (0 while unknown) and the output of the run.
    int Percent() const;
    QString OutputFile() const { return FOutputFile; }
    // The video's length in whole seconds as text ("0" when not read).
    QString Duration() const { return FDuration; }

    // The file's length in whole seconds as decimal text; "0" when unknown.
    static QString ReadDurationText(const QString &path);
    // True when the file has an audio stream (MediaInfo); false when unknown.
    static bool SourceHasAudio(const QString &path);

signals:
    void started();
    void finished(bool ok);

private:
    void RunEnded();

    TToolEnvironment FEnv;
    TJobSlot FSlot;
    QString FDuration = QStringLiteral("0");
    QString FOutputFile;
};
