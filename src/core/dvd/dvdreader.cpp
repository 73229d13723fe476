#include "dvdreader.h"

#include "external/commandline.h"
#include "external/processrunner.h"

#include <QDir>
#include <QFileInfo>

TDVDReader::TDVDReader(const QString &MPlayerPath, QObject *parent)
    : QObject(parent), FMPlayerPath(MPlayerPath) {}

TDVDReader::~TDVDReader() {
    FReading = false;
    if (FCountProcess)
        FCountProcess->kill();
    for (auto &slot : FSlots)
        if (slot)
            slot->kill();
}

QString TDVDReader::TitleCountArguments(const QString &Folder) {
    return QStringLiteral(" -msglevel identify=6 -frames 0 -vo null -quiet dvd:// -dvd-device ") +
           Quoted(Folder);
}

QString TDVDReader::TitleInfoArguments(const QString &Folder, int TitleIndex) {
    return QStringLiteral(" -msglevel identify=6 -frames 0 -vo null -quiet dvd://") +
           QString::number(TitleIndex) + QStringLiteral(" -dvd-device ") + Quoted(Folder);
}

bool TDVDReader::Start(const QString &Folder) {
    if (FReading)
        return false;
    FReading = true;
    FCancelled = false;
    FFolder = Folder;
    FTitles.clear();
    FError.clear();
    FTitleCount = 0;
    FNextTitle = 1;
    FTitlesDone = 0;
    // The previous reading's runners may be inside their own signal: let them go later.
    if (FCountProcess)
        FCountProcess.release()->deleteLater();
    for (auto &slot : FSlots)
        if (slot)
            slot.release()->deleteLater();
    FSlots.clear();
    FSlotTitle.clear();

    if (!IsQuotablePath(Folder)) {
        Finish(QStringLiteral("The DVD folder path cannot hold a double quote: ") + Folder);
        return true;
    }
    // A folder whose name is not valid UTF-8 text reaches here with its bad bytes
    // replaced, so that no such folder is found.
    if (Folder.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(Folder)) {
        Finish(QStringLiteral("The DVD folder name is not valid UTF-8 text: ") + Folder +
               QStringLiteral(". Rename the folder and choose it again."));
        return true;
    }
    FCountProcess = std::make_unique<TProcessRunner>();
    FCountProcess->setProgram(FMPlayerPath);
    FCountProcess->setArguments(TitleCountArguments(Folder));
    // The user waits for the reading: its short MPlayer runs keep the normal
    // priority (at the lowest one a busy machine makes them several times slower).
    FCountProcess->setIdlePriority(false);
    connect(FCountProcess.get(), &TProcessRunner::finished, this, &TDVDReader::CountEnded);
    emit progress(QStringLiteral("Reading title count"));
    if (!FCountProcess->start())
        Finish(QStringLiteral("Cannot start MPlayer: ") + FCountProcess->errorString());
    return true;
}

void TDVDReader::Cancel() {
    if (!FReading)
        return;
    FCancelled = true;
    if (FCountProcess && FCountProcess->isRunning())
        FCountProcess->kill();
    for (auto &slot : FSlots)
        if (slot && slot->isRunning())
            slot->kill();
}

void TDVDReader::CountEnded(int ExitCode) {
    if (!FReading)
        return;
    if (FCancelled) {
        Finish(QStringLiteral("Reading was cancelled."));
        return;
    }
    const QStringList lines = FCountProcess->lines();
    if (ExitCode == -1 && lines.size() <= 1) {
        Finish(QStringLiteral("Cannot start MPlayer: ") + lines.join(QLatin1Char(' ')));
        return;
    }
    FTitleCount = ParseTitleCount(lines);
    if (FTitleCount <= 0) {
        const QDir dir(FFolder);
        const bool hasIfo =
            QFileInfo::exists(dir.filePath(QStringLiteral("VIDEO_TS.IFO"))) ||
            QFileInfo::exists(dir.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
        Finish(hasIfo ? QStringLiteral("No title could be read from ") + FFolder +
                            QStringLiteral(". The disc may be damaged or encrypted (encrypted "
                                           "discs cannot be read).")
                      : FFolder + QStringLiteral(" is not a DVD-Video folder (it has no "
                                                 "VIDEO_TS.IFO)."));
        return;
    }
    FTitles = QList<TTitle>(FTitleCount);
    // The count run has opened title 1 and printed its streams and chapters: that
    // title needs no run of its own.
    if (lines.contains(QStringLiteral("ID_DVD_CURRENT_TITLE=1"))) {
        FTitles[0] = ParseTitleInfo(lines, 1);
        FNextTitle = 2;
        FTitlesDone = 1;
        if (FTitleCount == 1) {
            Finish(QString());
            return;
        }
    }
    const int parallel = qMin(FMaxParallel, FTitleCount - FTitlesDone);
    FSlots.resize(parallel);
    FSlotTitle.assign(parallel, 0);
    StartMoreTitles();
}

void TDVDReader::StartMoreTitles() {
    for (int slot = 0; slot < int(FSlots.size()) && FReading; ++slot) {
        if (FSlotTitle[slot] != 0 || FNextTitle > FTitleCount)
            continue;
        auto &runner = FSlots[slot];
        if (!runner) {
            runner = std::make_unique<TProcessRunner>();
            runner->setProgram(FMPlayerPath);
            runner->setIdlePriority(false);
            connect(runner.get(), &TProcessRunner::finished, this,
                    [this, slot](int code) { TitleEnded(slot, code); });
        }
        const int title = FNextTitle++;
        FSlotTitle[slot] = title;
        runner->clearLines();
        runner->setArguments(TitleInfoArguments(FFolder, title));
        if (!runner->start()) {
            Finish(QStringLiteral("Cannot start MPlayer: ") + runner->errorString());
            return;
        }
    }
    emit progress(QStringLiteral("Reading title ") + QString::number(FTitlesDone + 1) +
                  QLatin1Char('/') + QString::number(FTitleCount));
}

void TDVDReader::TitleEnded(int Slot, int) {
    if (!FReading)
        return;
    const int title = FSlotTitle[Slot];
    FSlotTitle[Slot] = 0;
    if (FCancelled) {
        for (int t : FSlotTitle)
            if (t != 0)
                return; // wait for the others to end
        Finish(QStringLiteral("Reading was cancelled."));
        return;
    }
    // A title whose reading found nothing is kept as it came (length "0").
    FTitles[title - 1] = ParseTitleInfo(FSlots[Slot]->lines(), title);
    ++FTitlesDone;
    if (FTitlesDone == FTitleCount) {
        Finish(QString());
        return;
    }
    StartMoreTitles();
}

void TDVDReader::Finish(const QString &Error) {
    FError = Error;
    FReading = false;
    if (!Error.isEmpty())
        FTitles.clear();
    emit finished(Error.isEmpty());
}
