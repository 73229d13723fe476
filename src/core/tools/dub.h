#pragma once

#include "run/jobslot.h"
#include "toolenvironment.h"

#include <QObject>
#include <QString>

#include <memory>

class QTemporaryFile;

// What one dub is asked to make.
struct TDubRequest {
    QString Video;
    QString Audio;
    QString OutputName; // only its name part is used
    int Container = 4;  // DubCommands::ContainerItems index
};

// Dub without the window: FFmpeg copies the video stream alone into a private
// intermediate file, then joins it with the new audio (both copied, not
// re-encoded) into the output folder.
class TDubTool : public QObject {
    Q_OBJECT
public:
    explicit TDubTool(const TToolEnvironment &env, QObject *parent = nullptr);
    ~TDubTool() override;

    bool Start(const TDubRequest &request);
    void Stop();
    bool IsRunning() const { return FSlot.IsRunning(); }
    const TJobSlot &Slot() const { return FSlot; }
    // The running tool's latest line.
    QString ConsoleOutput() const { return FSlot.LastLine().trimmed(); }
    QString OutputFile() const { return FOutputFile; }
    // The intermediate file of the running dub (empty while idle).
    QString IntermediateFile() const;

signals:
    void started();
    void finished(bool ok);

private:
    void RunEnded();

    TToolEnvironment FEnv;
    TJobSlot FSlot;
    std::unique_ptr<QTemporaryFile> FIntermediate;
    QString FOutputFile;
};
