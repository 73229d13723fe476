#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the termination signals of the session (SIGTERM, SIGINT, SIGHUP) into a
// Qt signal on the user-interface thread, so that the program can close as if the
// user had closed the main window: child tools are stopped and temporary files
// removed. A signal that arrives before the event loop runs is delivered when it
// starts. One instance per process.
class TSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSignalWatcher(QObject *parent = nullptr);
    ~TSignalWatcher() override;

    bool isActive() const { return FNotifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *FNotifier = nullptr;
};
