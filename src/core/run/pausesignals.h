#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Ctrl+Z and SIGCONT for a run followed on a terminal: SIGTSTP would stop this
// program and leave its tools running, so it asks to pause (or, when the run is
// paused already, to continue) instead; SIGCONT asks to continue. Handlers that
// were installed before (another run's) still get the signals, and get them back
// when this object goes.
class TPauseSignals : public QObject {
    Q_OBJECT
public:
    explicit TPauseSignals(QObject *parent = nullptr);
    ~TPauseSignals() override;

    bool IsActive() const { return FNotifier != nullptr; }

signals:
    // SIGTSTP: pause a running run, continue a paused one.
    void toggleRequested();
    // SIGCONT.
    void resumeRequested();

private:
    void ReadSignals();
    QSocketNotifier *FNotifier = nullptr;
};

// The line a run followed on a terminal prints when it was paused or continued: why
// (the space message) when given, else how to continue.
QString PauseStateLine(bool paused, const QString &why);
