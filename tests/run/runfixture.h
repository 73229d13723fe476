/*
 * Drives a real TConversionRun through a scripted host, so a test can set a choice and watch what
 * the run does with it. The run asks the host for its options and for the jobs of an item, and the
 * host answers from public fields that the test fills in before the start. What the run changes
 * through the host, such as removed items, expected outputs or saved choices, lands in the same
 * fields for the test to read back. The fixture builds slots, host and run in that order, and
 * stops the run before they are destroyed.
 */
#pragma once

#include "encode/processtype.h"
#include "external/toolstep.h"
#include "run/conversionhost.h"
#include "run/conversionrun.h"
#include "run/jobslot.h"
#include "run/progresslist.h"
#include "testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <array>
#include <memory>

// A conversion run over hand-made FFmpeg jobs: each item becomes one FFmpeg run
// that writes <output folder>/<base name>_out.mkv.
class TestHost : public TConversionHost {
public:
    // The output folder lies inside the temporary directory, so the files written there go away
    // with the host.
    TestHost() {
        OutDir = Dir.filePath(QStringLiteral("out"));
        QDir().mkpath(OutDir);
    }

    QTemporaryDir Dir;
    QStringList Items;
    QString OutDir;
    int Processes = 2;
    bool H264 = false;
    bool Mencoder = false;
    bool Script = false;
    bool Unfinished = true;
    bool Sound = false;
    bool Dates = false;
    QDateTime SourceModified;
    int PostEncode = 0;
    int SavedChoices = 0;
    int Closed = 0;
    QStringList Expected;
    QStringList Temp;
    QStringList DeletedTemp;
    // Extra FFmpeg arguments before the input (e.g. "-re" for slow jobs).
    QStringList InputOptions;
    // Replaces the one step of every item's job when set.
    std::function<TToolStep(int)> MakeStep;
    // Items (by index) the job assembly refuses, with the reason.
    QMap<int, QString> Refuse;
    QStringList Refused;

    QString Title() const override { return QStringLiteral("Vantri"); }
    // Ends with a slash, unlike LogFolder.
    QString ScriptFolder() const override { return Dir.filePath(QStringLiteral("Script")) + "/"; }
    QString LogFolder() const override { return Dir.filePath(QStringLiteral("logs")); }
    QString InstallDir() const override { return testutil::installDir(); }
    int ItemCount() const override { return static_cast<int>(Items.size()); }
    QString ItemPath(int index) const override { return Items[index]; }
    // Later items move down by one, so an index kept from before, such as a key of Refuse, then
    // means another item.
    void RemoveItem(int index) override { Items.removeAt(index); }
    QPair<QDateTime, QDateTime> ItemDates(int) const override {
        return {SourceModified, SourceModified};
    }
    QString OutputFolder() const override { return OutDir; }
    bool EncoderIsMencoder() const override { return Mencoder; }
    bool VideoCodecIsH264() const override { return H264; }
    int ProcessCount() const override { return Processes; }
    bool CopyDate() const override { return Dates; }
    bool PlaySound() const override { return Sound; }
    bool DeleteUnfinished() const override { return Unfinished; }
    bool ExportScript() const override { return Script; }
    // The remote hosts list of the run.
    QString Hosts;
    QString RemoteHosts() const override { return Hosts; }
    int PostEncodeChoice() const override { return PostEncode; }
    void SetPostEncodeChoice(int index) override { PostEncode = index; }
    QStringList &FilesToCheck() override { return Expected; }
    QStringList &TempFilesToDelete() override { return Temp; }
    // Only notes the names: nothing is removed from disk and Temp keeps its entries, so a second
    // call lists them twice.
    void DeleteTempFiles() override { DeletedTemp += Temp; }
    void SaveChoices() override { ++SavedChoices; }
    void CloseApplication() override { ++Closed; }

    // Only the last suffix is dropped: "a.b.mp4" gives "a.b_out.mkv". Items that share a base name
    // share an output, even from different folders.
    QString OutputOf(int index) const {
        return OutDir + "/" + QFileInfo(Items[index]).completeBaseName() +
               QStringLiteral("_out.mkv");
    }

    QStringList AssemblyErrors() const override { return Refused; }
    void FreezeChoices() override { Refused.clear(); }

    // A refused item returns before anything is added to Expected, so it leaves a reason in
    // Refused and no file to check.
    QList<TToolJob> CreateEncodeJobs(int index) override {
        if (Refuse.contains(index)) {
            Refused.append(Refuse.value(index));
            return {};
        }
        TToolStep step;
        if (MakeStep) {
            step = MakeStep(index);
        } else {
            step.Program = testutil::installDir() + QStringLiteral("/FFmpeg/ffmpeg");
            step.Kind = int(TProcessType::ffmpeg);
            // The order matters to FFmpeg: options in front of -i apply to the input, those after
            // it to the output. With -y an existing output is overwritten without a question.
            step.Arguments.Add(QStringLiteral("-y")).Add(InputOptions).Add(QStringLiteral("-i"));
            step.Arguments.AddPath(Items[index]);
            step.Arguments.Add({QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c:v"),
                                QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                QStringLiteral("mp2"), QStringLiteral("-c:s"),
                                QStringLiteral("copy")});
            step.Arguments.AddPath(OutputOf(index));
            step.Duration = 3;
            step.Caption = QStringLiteral(" Encoding");
            step.Output = OutputOf(index);
        }
        TToolJob job;
        job.Item = index;
        job.SourceFileName = Items[index];
        job.Caption = QFileInfo(Items[index]).fileName();
        job.Steps = {step};
        // A step from MakeStep must carry its own Output, since that is what gets recorded here.
        Expected.append(step.Output);
        return {job};
    }
};

// The encoder slots, the progress list, the host and the run.
struct RunFixture {
    // Members are destroyed in reverse order: the run goes before the host, list and slots it was
    // given, and the services go last.
    testutil::ScopedServices services;
    std::array<std::unique_ptr<TJobSlot>, TConversionRun::SlotCount> owned;
    std::array<TJobSlot *, TConversionRun::SlotCount> encoders{};
    TProgressList list;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<TConversionRun> run;

    RunFixture() {
        for (int i = 0; i < TConversionRun::SlotCount; ++i) {
            owned[i] = std::make_unique<TJobSlot>();
            encoders[i] = owned[i].get();
        }
        host = std::make_unique<TestHost>();
        run = std::make_unique<TConversionRun>(*host, encoders, list);
    }
    ~RunFixture() {
        // The slots must outlive their tools, so each gets up to ten seconds to end after the
        // stop.
        run->StopRun();
        for (TJobSlot *s : encoders)
            testutil::waitFor([s] { return !s->IsRunning(); }, 10000);
    }
};
