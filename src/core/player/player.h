#pragma once

#include "playeroptions.h"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QTimer>

class TProcessRunner;

// Plays one media file with MPlayer in slave mode, drawing into a window of the
// program. Slave commands go to MPlayer's standard input, one line each, only while
// MPlayer runs; nothing ever waits for an answer (most commands print none). While
// paused, commands other than pause and quit go with "pausing_keep", so MPlayer stays
// paused as the status says. The
// position and the font-cache state come from MPlayer's output lines as they arrive.
//
// Stop sends "quit" and, should MPlayer not end within a moment, kills it; the
// destructor kills a running MPlayer at once, so no player outlives its window.
class TPlayer : public QObject {
    Q_OBJECT
public:
    TPlayer(const TPlayerEnvironment &environment, QObject *parent = nullptr);
    ~TPlayer() override;

    // The window MPlayer draws into (0: none, MPlayer then shows no picture).
    void setDisplayHandle(quint64 handle) { FEnv.DisplayHandle = handle; }
    const TPlayerEnvironment &Environment() const { return FEnv; }

    TPlayerOptions Options;
    bool KeepMplayerOutput = false;

    TPlayerStatus MplayerStatus() const { return FPlayerStatus; }
    int MplayerProgress() const { return FProgress; }
    // The size MPlayer shows the current picture at (its display aspect), as its
    // video output reported it; invalid until then, and for sound without picture.
    QSize VideoSize() const { return FVideoSize; }
    const QStringList &MplayerConsoleOutput() const { return FConsoleOutput; }
    void ClearConsoleOutput() {
        FConsoleOutput.clear();
        FLastKeptWasStatus = false;
    }
    QString MplayerOutput() const { return FMplayerOutput; }
    // The argument text of the last start.
    QString GetCommandLine() const { return FCommandLine; }

    bool IsRunning() const;
    // Starts MPlayer unless it runs; false when nothing was started (no MPlayer
    // program, or a file that cannot be handed to it).
    bool StartPlaying();
    void Pause();
    void Stop();
    bool Seek(int position);
    bool SeekBack(int seconds);
    bool SeekForward(int seconds);
    bool SetVolume(int level);
    bool VolumeUp();
    bool VolumeDown();
    bool SubtitleDelayUp(int count = 1);
    bool SubtitleDelaYDown(int count = 1);
    bool AudioDelayUp(int count = 1);
    bool AudioDelayDown(int count = 1);
    // Has MPlayer lay its subtitle out again (after the picture's window changed
    // size, a subtitle already shown would otherwise keep its old place and size).
    bool RedrawSubtitles();

    // Process id of the running MPlayer, 0 when none.
    qint64 ProcessId() const;

signals:
    void statusChanged(TPlayerStatus status);
    // A new position was read (whole seconds).
    void progressChanged(int seconds);
    // Every status line with a position, changed or not.
    void positionRead(int seconds);
    // MPlayer's video output has been set up for a picture of this display size
    // (again when the stream's shape changes).
    void videoSizeChanged(QSize size);
    // MPlayer has ended (by itself or stopped).
    void stopped();
    // Each slave command line written, as written.
    void commandSent(const QString &line);

private:
    bool Send(const QString &command);
    bool Launch();
    void SetStatus(TPlayerStatus status);
    void OnMPlayerRead(const QString &line);
    void OnMPlayerTerminate();

    TPlayerEnvironment FEnv;
    TProcessRunner *FMPlayer = nullptr;
    QStringList FConsoleOutput;
    QString FMplayerOutput;
    QString FCommandLine; // the arguments as text, for display
    QStringList FArguments;
    TPlayerStatus FPlayerStatus = psStopped;
    int FProgress = 0;
    QSize FVideoSize;
    QTimer FQuitTimer;
    bool FLastKeptWasStatus = false;
    bool FStopping = false;     // "quit" sent, MPlayer not ended yet
    bool FStartPending = false; // start again once the ending MPlayer is gone
};
