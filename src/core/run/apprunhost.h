#pragma once

#include "conversionhost.h"
#include "encode/encodeenvironment.h"
#include "media/fileinfoitem.h"

#include <QList>
#include <QObject>

#include <array>

class TConverter;

// The conversion run's view of the application: the media list, the conversion
// options with their start-of-run rules, the job assembly and the settings, all
// taken from the converter.
class TAppRunHost : public QObject, public TConversionHost {
    Q_OBJECT
public:
    explicit TAppRunHost(TConverter &converter, QObject *parent = nullptr);

    QString Title() const override;
    QString ScriptFolder() const override;
    QString LogFolder() const override;
    QString InstallDir() const override;
    bool ApplyRulesBeforeSourceCheck() override;
    void ApplyRulesAfterSourceCheck(QObject *context, std::function<void(bool)> done) override;
    void ApplyEncoderRule() override;
    void FreezeChoices() override;
    void FreezeNewItems() override;
    void SetPlannedItemCount(int count) override;
    int ItemCount() const override;
    QString ItemPath(int index) const override;
    void RemoveItem(int index) override;
    QPair<QDateTime, QDateTime> ItemDates(int index) const override;
    QString OutputFolder() const override;
    bool UseSourceFolder() const override;
    bool EncoderIsMencoder() const override;
    bool VideoCodecIsH264() const override;
    int ProcessCount() const override;
    bool SingleProcessForX264() const override;
    bool CopyDate() const override;
    bool PlaySound() const override;
    bool DeleteUnfinished() const override;
    bool ExportScript() const override;
    QString RemoteHosts() const override;
    // A hosts list that replaces the settings' for this session (--hosts FILE).
    static void SetRemoteHostsOverride(const QString &text);
    bool HoldOffSleep() const override;
    int StallSeconds() const override;
    bool CheckDiskSpace() const override;
    QString FinishCommand() const override;
    double ExpectedKbps() const override;
    int PostEncodeChoice() const override;
    void SetPostEncodeChoice(int index) override;
    void SetOutputReservation(TOutputReservation *reservation) override {
        FEnvironment.Reservation = reservation;
    }
    QList<TToolJob> CreateEncodeJobs(int index) override;
    QStringList AssemblyErrors() const override { return FAssemblyErrors; }
    QStringList &FilesToCheck() override;
    QStringList &TempFilesToDelete() override;
    void DeleteTempFiles() override;
    TSummaryTree RunSummary() const override;
    void SaveChoices() override;
    void CloseApplication() override;
    void ShowAssemblyProgress(bool show) override;

    // The run's frozen choices (FConstEncoderIndex, FConstTwoPassMode).
    int FConstEncoderIndex = 0;
    bool FConstTwoPassMode = false;

signals:
    // The adding-progress window: shown with text, hidden with an empty text.
    void assemblyStatus(const QString &text);
    // End the application at once (post-encode "Close").
    void closeApplicationRequested();
    // Save the main window's choices (end of a run).
    void saveChoicesRequested();

private:
    QStringList FAssemblyErrors;
    TConverter &FConverter;
    QList<TFileInfoItem> FItems; // the media list as the run's assembly sees it
    TEncodeEnvironment FEnvironment;
    bool FShowingAssembly = false;
};
