// The end of a run for someone who walked away: one notice with the counts, the
// finishing command with the outcome in its environment, a desktop notification and
// the sleep inhibitor on a private D-Bus bus.
#include "privatebus.h"
#include "testutil.h"

#include "app/desktop.h"
#include "app/services.h"
#include "logs/logs.h"
#include "run/finishcommand.h"
#include "run/runnotice.h"
#include "run/sleepinhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using testutil::ScopedServices;

namespace {

// Feeds made-up run outcomes to the notice and the finishing command, and drives the desktop
// notification and the sleep inhibitor against fake D-Bus services. The bus tests start a private
// bus, register the fakes under the names of the real services and compare what these recorded.
// The fakes live in the test's own thread, so their slots run only while the event loop turns; the
// QTRY waits both turn it and poll for the result. The inhibitor is taken through a lock from the
// bus, a lock held by a child process, and no lock at all.
TRunOutcome Outcome(int done, int failed, TRunOutcome::TStatus status) {
    TRunOutcome outcome;
    outcome.Kind = "conversion";
    outcome.Done = done;
    outcome.Failed = failed;
    // The total is derived, so a stopped run built here counts just the files it got to: 3 done
    // and 0 failed give 3.
    outcome.Total = done + failed;
    outcome.OutputFolder = "/media/out put";
    outcome.Status = status;
    return outcome;
}

// Stands in for the desktop's notification service.
class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One entry for each call, as "app|summary|body|urgency".
    QStringList received;
public slots:
    // Qt finds the slot for a D-Bus call by its parameter types, so the unnamed ones must stay
    // although they are not used.
    uint Notify(const QString &app, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int) {
        // A missing urgency hint reads as 0, so the 2 expected below must have been sent.
        received << app + "|" + summary + "|" + body + "|" +
                        QString::number(hints.value("urgency").toUInt());
        return 1;
    }
};

// Stands in for logind: hands out the write end of a pipe as the lock and keeps the
// read end, which sees the end of file once every copy of the lock is closed.
class TFakeLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList requests;
    // Owned by this object; -1 until a lock has been handed out.
    int readEnd = -1;
    ~TFakeLogin() override {
        if (readEnd >= 0)
            ::close(readEnd);
    }
    // True once the lock handed out has been closed by everyone.
    bool LockReleased() const {
        // Nothing is ever written to the pipe. While a write end is open, the non-blocking read
        // fails with -1; once the last one is closed it returns 0, the end of file.
        char byte;
        return readEnd >= 0 && ::read(readEnd, &byte, 1) == 0;
    }
public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode) {
        requests << what + "|" + who + "|" + why + "|" + mode;
        int fds[2];
        // Without O_NONBLOCK the read in LockReleased would hang while the lock is held. O_CLOEXEC
        // keeps the ends out of programs started by this process, which would otherwise hold the
        // pipe open after the release.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return {};
        readEnd = fds[0];
        // The descriptor object duplicates the write end, so the original must be closed here.
        // Left open, it would keep the end of file from ever coming.
        QDBusUnixFileDescriptor lock(fds[1]); // a copy
        ::close(fds[1]);
        return lock;
    }
};

} // namespace

// The failed count appears only when it is not 0, and a stopped run says so at the end.
TEST(RunEnd, NoticeTitleCarriesTheCounts) {
    EXPECT_EQ(TRunNotice::Title("Vantri", Outcome(40, 0, TRunOutcome::AllDone)), "Vantri: 40 done");
    EXPECT_EQ(TRunNotice::Title("Vantri", Outcome(38, 2, TRunOutcome::SomeFailed)),
              "Vantri: 38 done, 2 failed");
    EXPECT_EQ(TRunNotice::Title("Vantri", Outcome(3, 0, TRunOutcome::Stopped)),
              "Vantri: 3 done, stopped");

    // The scoped services collect the notices in ui, where the one sent can be read back.
    ScopedServices services;
    TRunNotice::Send("Vantri", Outcome(38, 2, TRunOutcome::SomeFailed),
                     "Vantri failed to convert 2 files. Please check logs.");
    ASSERT_EQ(services.ui.notices.size(), 1);
    EXPECT_EQ(services.ui.notices[0].caption, "Vantri: 38 done, 2 failed");
    EXPECT_EQ(services.ui.notices[0].kind, TMsgKind::Error);
}

TEST(RunEnd, FinishCommandSplitsWithoutAShell) {
    const struct {
        QString text;
        bool ok;
        QString program;
        QStringList args;
    } cases[] = {
        {"/usr/bin/rsync -a \"/media/out put\" host:backup",
         true,
         "/usr/bin/rsync",
         {"-a", "/media/out put", "host:backup"}},
        {"  systemctl suspend ", true, "systemctl", {"suspend"}},
        {"notify $(reboot); rm -rf ~", true, "notify", {"$(reboot);", "rm", "-rf", "~"}},
        {"", false, "", {}},
        {"\"unterminated", false, "", {}},
    };
    // Quotes group words and are dropped, and blanks around words vanish. Shell syntax stays plain
    // text: "$(reboot);" and "~" come out as ordinary arguments.
    for (const auto &c : cases) {
        QString program;
        QStringList args;
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check for an
        // error.
        QString error;
        EXPECT_EQ(TFinishCommand::Parse(c.text, &program, &args, &error), c.ok)
            << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(program, c.program);
            EXPECT_EQ(args, c.args);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // Parse refuses an empty text, but for Run a blank one means that there is nothing to do.
    EXPECT_TRUE(TFinishCommand::Run("   ", Outcome(1, 0, TRunOutcome::AllDone)))
        << "no command set is no failure";
}

TEST(RunEnd, FinishCommandGetsTheOutcomeInItsEnvironment) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Prints its arguments and the outcome; an argument that a shell would expand
    // arrives as it was written.
    const QString script = dir.filePath("finish.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first argument names the result file; the rest are printed one to a line. Sorting gives
    // the variables a fixed order, and the rename at the end makes the file appear only when it is
    // complete, as the test reads it as soon as it exists.
    file.write("#!/bin/sh\n"
               "out=\"$1\"; shift\n"
               "{ for a in \"$@\"; do echo \"arg=$a\"; done; env | grep '^VANTRI_' | sort; } > "
               "\"$out.tmp\"\n"
               "mv \"$out.tmp\" \"$out\"\n");
    // Closing writes out the script and gives up the write handle; Linux refuses to execute a file
    // that is open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString result = dir.filePath("result.txt");
    const QString marker = dir.filePath("made-by-a-shell");

    QString error;
    // The quoted paths stay whole, while the unquoted $(touch ...) is split at its blank into two
    // arguments.
    ASSERT_TRUE(TFinishCommand::Run("\"" + script + "\" \"" + result + "\" $(touch " + marker + ")",
                                    Outcome(38, 2, TRunOutcome::SomeFailed), &error))
        << error.toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(result), 20000);
    QFile read(result);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(read.readAll()).split('\n', Qt::SkipEmptyParts);
    // The total is 38 + 2 = 40, and a run with failures gives exit status 1. The marker checked
    // next would exist only if something had carried out the touch.
    EXPECT_EQ(lines, QStringList({"arg=$(touch", "arg=" + marker + ")", "VANTRI_DONE=38",
                                  "VANTRI_EXIT_STATUS=1", "VANTRI_FAILED=2",
                                  "VANTRI_OUTPUT_FOLDER=/media/out put", "VANTRI_RUN=conversion",
                                  "VANTRI_TOTAL=40"}));
    EXPECT_FALSE(QFile::exists(marker));

    // A program that cannot be started is told by the return value and the message.
    EXPECT_FALSE(TFinishCommand::Run(dir.filePath("missing-program"),
                                     Outcome(1, 0, TRunOutcome::AllDone), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RunEnd, DesktopNotificationAndSleepLockOnAPrivateBus) {
    TPrivateBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed (package dbus)";
    // The program's session bus is the private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    // The fakes have a connection of their own, so calls to them really travel over the bus.
    QDBusConnection services = QDBusConnection::connectToBus(bus.Address(), "fake-services");
    ASSERT_TRUE(services.isConnected());
    TFakeNotifications notifications;
    TFakeLogin login;
    // The object is registered before the name is claimed, so whoever finds the service finds its
    // object too.
    ASSERT_TRUE(services.registerObject("/org/freedesktop/Notifications", &notifications,
                                        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(services.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(services.registerObject("/org/freedesktop/login1", &login,
                                        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(services.registerService("org.freedesktop.login1"));

    // Made after the address is set: Qt opens the shared session bus connection at first use and
    // then keeps it.
    TDesktop desktop;
    ASSERT_TRUE(
        desktop.notify("Vantri: 38 done, 2 failed", "Vantri failed to convert 2 files.", true));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.received.size(), 1, 20000);
    // The final 2 is the urgency "critical" of the notification standard, asked for with the true
    // above.
    EXPECT_EQ(notifications.received[0],
              "Vantri|Vantri: 38 done, 2 failed|Vantri failed to convert 2 files.|2");

    ScopedServices scoped;
    TSleepInhibitor inhibitor;
    inhibitor.SetBusAddress(bus.Address());
    inhibitor.SetInhibitProgram(QString());
    inhibitor.Acquire("Converting 40 files");
    // The lock arrives with the reply from the bus, so the state changes some time after Acquire.
    QTRY_COMPARE_WITH_TIMEOUT(inhibitor.State(), TSleepInhibitor::HeldByBus, 20000);
    ASSERT_EQ(login.requests, QStringList({"sleep:idle|Vantri|Converting 40 files|block"}));
    EXPECT_FALSE(login.LockReleased()) << "the lock is held while the run goes on";
    inhibitor.Acquire("again");
    EXPECT_EQ(login.requests.size(), 1) << "one lock per run";
    inhibitor.Release();
    EXPECT_EQ(inhibitor.State(), TSleepInhibitor::Released);
    // The state changes at once, but the pipe reports its end only when the last copy of the
    // descriptor is closed, so this is polled.
    QTRY_VERIFY_WITH_TIMEOUT(login.LockReleased(), 20000);
}

TEST(RunEnd, WithoutAnyInhibitorTheRunGoesOnWithOneLogLine) {
    ScopedServices services;
    TSleepInhibitor inhibitor;
    inhibitor.SetBusAddress("unix:path=/nonexistent/bus");
    // Bus and program both lead nowhere, which leaves the inhibitor no way to get a lock.
    inhibitor.SetInhibitProgram(QDir::temp().filePath("no-such-inhibitor"));
    inhibitor.Acquire("Converting");
    QTRY_COMPARE_WITH_TIMEOUT(inhibitor.State(), TSleepInhibitor::Unavailable, 20000);
    const QStringList log = Services::logs().MainLog;
    EXPECT_EQ(log.filter("Sleep is not held off").size(), 1) << log.join('\n').toStdString();
    // Release also ends the unavailable state, so a caller need not know whether a lock was ever
    // held.
    inhibitor.Release();
    EXPECT_EQ(inhibitor.State(), TSleepInhibitor::Released);
}

TEST(RunEnd, SystemdInhibitChildHoldsTheLockUntilReleased) {
    const QString program = QStandardPaths::findExecutable("systemd-inhibit");
    if (program.isEmpty())
        GTEST_SKIP() << "systemd-inhibit is not installed";
    TPrivateBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed (package dbus)";
    // systemd-inhibit reaches logind on the system bus, here the private one.
    const QByteArray oldSystemBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().toUtf8());
    QDBusConnection services = QDBusConnection::connectToBus(bus.Address(), "fake-login");
    ASSERT_TRUE(services.isConnected());
    TFakeLogin login;
    ASSERT_TRUE(services.registerObject("/org/freedesktop/login1", &login,
                                        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(services.registerService("org.freedesktop.login1"));

    ScopedServices scoped;
    TSleepInhibitor inhibitor;
    inhibitor.SetBusAddress("unix:path=/nonexistent/bus"); // straight to the child
    // The reason reaches the service as it is, quotes and all.
    inhibitor.Acquire("Ripping \"say hi\"");
    QTRY_COMPARE_WITH_TIMEOUT(inhibitor.State(), TSleepInhibitor::HeldByChild, 20000);
    // The state can say that the child runs before systemd-inhibit has reached the service, so the
    // request gets a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(login.requests.size(), 1, 20000);
    EXPECT_EQ(login.requests[0], "sleep:idle|Vantri|Ripping \"say hi\"|block");
    // The lock lasts only as long as the child lives. The pause gives a child that ends early time
    // to be noticed before the state and the pipe are checked again.
    QTest::qWait(300);
    EXPECT_EQ(inhibitor.State(), TSleepInhibitor::HeldByChild);
    EXPECT_FALSE(login.LockReleased());
    inhibitor.Release();
    QTRY_VERIFY_WITH_TIMEOUT(login.LockReleased(), 20000);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", oldSystemBus);
}

#include "runend_test.moc"
