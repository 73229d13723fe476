#pragma once

#include "external/processrunner.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Tools, "Update video downloader": runs the installation's youtube-dl with the
// single argument "-U" and passes its output on, line by line.
class TDownloaderUpdate : public QObject {
    Q_OBJECT
public:
    explicit TDownloaderUpdate(const QString &youtubeDlPath, QObject *parent = nullptr);
    ~TDownloaderUpdate() override;

    // False when a run is active or the program is missing (a line says why).
    bool Start();
    void Stop();
    bool IsRunning() const { return FRunner.isRunning(); }
    QStringList Lines() const { return FRunner.lines(); }
    int ExitCode() const { return FRunner.exitCode(); }
    QString Program() const { return FPath; }

    static constexpr int StopGraceMs = 1500;

signals:
    void lineRead(const QString &line);
    // The tool ended; a closing line (exit code) has been sent as well.
    void finished(int exitCode);

private:
    QString FPath;
    TProcessRunner FRunner;
};
