// "Export for GNU parallel" of the converter's list: the jobs a run would run, written
// without converting, and run by GNU parallel against a private sshd on 127.0.0.1.
#include "run/queueexport.h"

#include "app/services.h"
#include "encode/optionlists.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "run/conversionrun.h"
#include "run/jobslot.h"
#include "settings/settings.h"

#include "privatesshd.h"
#include "testapp.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

using namespace testutil;
using namespace OptionLists;

namespace {

class QueueExport : public ::testing::Test {
protected:
    void SetUp() override {
        TToolPaths::SetInstallDirOverride(installDir());
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        core->frame.Startup();
        Out = folders.root() + QStringLiteral("/out");
        QDir().mkpath(Out);
        ConversionOptions &o = core->converter.Options();
        o.Encoder = enFFmpeg;
        o.VideoCodec = vcMpeg4;
        o.AudioCodec = acMp2;
        o.Container = ctMKV;
        o.TwoPass = false;
        o.OutputFolder = Out;
        o.UseSourceFolder = false;
        TTestApp::SetTestRunSettings(0); // one process
        SavedHosts = TSettings::Instance().remotehosts;
    }
    void TearDown() override {
        TSettings::Instance().remotehosts = SavedHosts;
        if (core)
            core->StopRunAndWait();
        TToolPaths::SetInstallDirOverride(QString());
    }

    // Adds copies of the small clip under the given names.
    void Add(const QStringList &names) {
        QStringList files;
        for (const QString &name : names) {
            const QString copy = folders.root() + QStringLiteral("/src/") + name;
            QDir().mkpath(QFileInfo(copy).absolutePath());
            EXPECT_TRUE(QFile::copy(clipSmall(), copy)) << copy.toStdString();
            files << copy;
        }
        EXPECT_EQ(addAndWait(core->converter.Adder(),
                             [&] { return core->converter.Adder().AddFiles(files); }),
                  int(names.size()))
            << Services::logs().MainLog.join('\n').toStdString();
    }

    // The menu item, with the save dialog answered by path (empty: no dialog expected).
    std::optional<TQueueExport> Export(const QString &path) {
        if (!path.isEmpty())
            services.ui.saveAnswers = {path};
        std::optional<TQueueExport> result;
        ExportQueueForParallel(core->converter, nullptr,
                               [&](const TQueueExport &e) { result = e; });
        waitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
    QString Out;
    QString SavedHosts;
};

QStringList Commands(const QList<TToolJob> &jobs) {
    QStringList commands;
    for (const TToolJob &job : jobs)
        for (const TToolStep &step : job.Steps)
            commands << (QStringList{step.Program} + step.Arguments.Values()).join(QChar(0x1f));
    return commands;
}

// The export holds the commands the run then runs, converts nothing itself, and its
// job file, run by GNU parallel on the host, makes every output right: names with
// quotes, $(...), ";", blanks and non-ASCII reach the tools as they are and nothing of
// them is executed.
TEST_F(QueueExport, JobFileHoldsTheRunsCommandsAndRunsOnTheHost) {
    PrivateSshd sshd;
    if (!sshd.ok())
        GTEST_SKIP() << sshd.skipReason().toStdString();
    if (QStandardPaths::findExecutable("parallel").isEmpty())
        GTEST_SKIP() << "needs GNU parallel (Debian's parallel, installed by scripts/setup.sh)";
    Add({"plain.mkv", "it's here.mkv", "$(touch pwned).mkv", "a;touch pwned2.mkv",
         "`touch pwned3` x.mkv", "Grüße  ☃.mkv"});
    TSettings::Instance().remotehosts = "# loopback\n" + sshd.hostLine(2) + "\n";
    const QString chosen = folders.root() + "/exports/my queue.jobs";
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    const std::optional<TQueueExport> e = Export(chosen);
    ASSERT_TRUE(e.has_value());
    ASSERT_TRUE(e->Written) << e->Message.toStdString();
    EXPECT_TRUE(services.ui.saveAnswers.isEmpty()); // the name was asked
    EXPECT_EQ(e->JobFile, chosen);
    for (const QString &file : {e->JobFile, e->TransferJobFile, e->HostsFile, e->CommandFile})
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    EXPECT_EQ(QFileInfo(e->CommandFile).fileName(), "my queue.parallel.sh");
    ASSERT_EQ(e->Shared.JobLines.size(), 6);
    QFile jobs(e->JobFile);
    ASSERT_TRUE(jobs.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(jobs.readAll()), e->Shared.JobLines.join('\n') + '\n');
    QFile script(e->CommandFile);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString scriptText = QString::fromUtf8(script.readAll());
    EXPECT_TRUE(scriptText.contains("\n" + e->Shared.Command + "\n")) << scriptText.toStdString();
    EXPECT_TRUE(e->Shared.Command.startsWith("parallel --sshloginfile "))
        << e->Shared.Command.toStdString();
    EXPECT_TRUE(e->Shared.Command.endsWith(":::: '" + chosen + "'"))
        << e->Shared.Command.toStdString();
    EXPECT_TRUE(e->Transfer.Command.contains("--transferfile '{1}' --return '{2}' --cleanup"));
    EXPECT_TRUE(e->Message.contains(e->Shared.Command)) << e->Message.toStdString();
    ASSERT_FALSE(services.ui.messages.isEmpty());
    EXPECT_EQ(services.ui.messages.last().caption, "Export for GNU parallel");
    // Nothing was converted, nothing changed in the list or the choices.
    // (The output's sub-folder named after the source folder is made, as for a run:
    // the hosts write into it.)
    EXPECT_FALSE(QDirIterator(Out, QDir::Files, QDirIterator::Subdirectories).hasNext());
    EXPECT_FALSE(core->converter.Run().IsRunning());
    EXPECT_EQ(core->converter.MediaList().count(), 6);

    // A run started now runs the same commands (this computer only).
    TSettings::Instance().remotehosts.clear();
    QSignalSpy completed(&core->converter.Run(), &TConversionRun::completed);
    ASSERT_TRUE(core->converter.Run().Start());
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }, 600000));
    QList<TToolJob> ran;
    for (TJobSlot *slot : core->converter.Encoders())
        ran += slot->Jobs();
    EXPECT_EQ(Commands(ran), Commands(e->Jobs));
    QStringList outputs;
    for (const TToolJob &job : e->Jobs) {
        outputs << job.Steps.last().CheckFile;
        ASSERT_TRUE(QFile::remove(outputs.last())) << outputs.last().toStdString();
    }

    // GNU parallel runs the job file on the host.
    QProcess p;
    p.setWorkingDirectory(folders.root());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("sh", {e->CommandFile});
    ASSERT_TRUE(p.waitForFinished(600000));
    const QString said = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
    for (const QString &output : outputs) {
        const Probe probed = probe(output);
        EXPECT_EQ(probed.videoStreams, 1) << output.toStdString() << said.toStdString();
        EXPECT_EQ(probed.audioStreams, 1) << output.toStdString();
    }
    QStringList stray;
    for (const QString &dir : {folders.root(), folders.root() + "/src", Out, QDir::homePath()})
        stray += QDir(dir).entryList({"pwned*"});
    EXPECT_TRUE(stray.isEmpty()) << stray.join(' ').toStdString();
    EXPECT_GE(sshd.log().count("Accepted publickey"), 1);
}

// Without a usable host, or with nothing to export, the user is told why and no file
// name is asked; a cancelled dialog writes nothing.
TEST_F(QueueExport, SaysWhyNothingIsWritten) {
    struct Case {
        const char *hosts;
        bool items;
        const char *said;
    };
    const Case cases[] = {
        {"", true, "No remote hosts are set"},
        {"# only a comment\n\n", true, "No remote hosts are set"},
        {"0/alpha\n", true, "holds no host that can be read:\nline 1: "},
        {"2/alpha\n", false, "The list of files is empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hosts);
        if (c.items && core->converter.MediaList().count() == 0)
            Add({"clip.mkv"});
        if (!c.items)
            core->converter.MediaList().clear();
        TSettings::Instance().remotehosts = QString::fromUtf8(c.hosts);
        services.ui.messages.clear();
        services.ui.saveAnswers = {folders.root() + "/never.jobs"};
        const std::optional<TQueueExport> e = Export(QString());
        ASSERT_TRUE(e.has_value());
        EXPECT_FALSE(e->Written);
        EXPECT_TRUE(e->Message.contains(QString::fromUtf8(c.said))) << e->Message.toStdString();
        ASSERT_EQ(services.ui.messages.size(), 1);
        EXPECT_EQ(services.ui.messages.first().text, e->Message);
        EXPECT_EQ(services.ui.saveAnswers.size(), 1); // no dialog
    }
    EXPECT_FALSE(QFileInfo::exists(folders.root() + "/never.jobs"));

    // Cancelling the dialog writes nothing and says nothing.
    Add({"other.mkv"});
    TSettings::Instance().remotehosts = "2/alpha";
    services.ui.messages.clear();
    services.ui.saveAnswers = {QString()};
    ExportQueueForParallel(core->converter, nullptr, [](const TQueueExport &) {
        ADD_FAILURE() << "no result after a cancelled dialog";
    });
    EXPECT_TRUE(services.ui.saveAnswers.isEmpty());
    EXPECT_TRUE(services.ui.messages.isEmpty());
    EXPECT_TRUE(QDir(core->converter.Folders().Script()).entryList({"*.jobs"}).isEmpty());
}

} // namespace
