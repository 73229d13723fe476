#pragma once

#include <QProcess>
#include <QString>

// A private D-Bus bus for one test program (`dbus-daemon --session`), gone with the
// object. Address() is empty when dbus-daemon is missing or did not start.
class TPrivateBus {
public:
    TPrivateBus();
    ~TPrivateBus();
    QString Address() const { return FAddress; }

private:
    QProcess FDaemon;
    QString FAddress;
};
