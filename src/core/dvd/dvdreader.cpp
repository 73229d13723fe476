#include "dvdreader.h"

#include "external/processrunner.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

TDVDReader::TDVDReader(const QString &MPlayerPath, QObject *parent)
    : QObject(parent), FMPlayerPath(MPlayerPath),
      // The runs use the processor: more of them at once than processors only share it.
      FMaxParallel(qMax(1, QThread::idealThreadCount())) {}

TDVDReader::~TDVDReader() {
    FReading = false;
    if (FCountProcess)
        FCountProcess->kill();
    for (auto &slot : FSlots)
        if (slot)
            slot->kill();
}

namespace {

// What every reading run asks MPlayer for: the identify lines, no picture.
TCommandArgs IdentifyArguments() {
    return {QStringLiteral("-msglevel"), QStringLiteral("identify=6"), QStringLiteral("-frames"),
            QStringLiteral("0"),         QStringLiteral("-vo"),        QStringLiteral("null"),
            QStringLiteral("-quiet")};
}

} // namespace

TCommandArgs TDVDReader::TitleCountArguments(const QString &Folder) {
    TCommandArgs args = IdentifyArguments();
    args.Add({QStringLiteral("dvd://"), QStringLiteral("-dvd-device")});
    args.AddPath(Folder);
    return args;
}

TCommandArgs TDVDReader::TitleInfoArguments(const QString &Folder, int TitleIndex) {
    TCommandArgs args = IdentifyArguments();
    args.Add(
        {QStringLiteral("dvd://") + QString::number(TitleIndex), QStringLiteral("-dvd-device")});
    args.AddPath(Folder);
    return args;
}

TCommandArgs TDVDReader::TitlesInfoArguments(const QString &Folder,
                                             const QList<int> &TitleIndexes) {
    if (TitleIndexes.size() == 1)
        return TitleInfoArguments(Folder, TitleIndexes.first());
    // The device comes before the list so that it holds for every title of it.
    TCommandArgs args = IdentifyArguments();
    args.Add(QStringLiteral("-dvd-device"));
    args.AddPath(Folder);
    for (int title : TitleIndexes)
        args.Add(QStringLiteral("dvd://") + QString::number(title));
    return args;
}

QMap<int, QStringList> TDVDReader::SplitTitleOutput(const QStringList &Lines) {
    static const QString playing = QStringLiteral("Playing dvd://");
    QMap<int, QStringList> sections;
    int current = 0;
    for (const QString &line : Lines) {
        const QString t = line.trimmed();
        if (t.startsWith(playing) && t.endsWith(QLatin1Char('.'))) {
            bool ok = false;
            const int title = t.mid(playing.size(), t.size() - playing.size() - 1).toInt(&ok);
            current = ok && title > 0 ? title : 0;
            if (current > 0)
                sections[current]; // a title that printed nothing more is still there
            continue;
        }
        if (current > 0)
            sections[current].append(line);
    }
    return sections;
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
    FTitlesDone = 0;
    FTitlesStarted = 0;
    FPending.clear();
    // The previous reading's runners may be inside their own signal: let them go later.
    if (FCountProcess)
        FCountProcess.release()->deleteLater();
    for (auto &slot : FSlots)
        if (slot)
            slot.release()->deleteLater();
    FSlots.clear();
    FSlotTitles.clear();

    // A folder whose name is not valid UTF-8 text reaches here with its bad bytes
    // replaced, so that no such folder is found.
    if (Folder.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(Folder)) {
        Finish(QStringLiteral("The DVD folder name is not valid UTF-8 text: ") + Folder +
               QStringLiteral(". Rename the folder and choose it again."));
        return true;
    }
    FCountProcess = std::make_unique<TProcessRunner>();
    FCountProcess->setProgram(FMPlayerPath);
    FCountProcess->setArgumentList(TitleCountArguments(Folder).Values());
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
    int first = 1;
    if (lines.contains(QStringLiteral("ID_DVD_CURRENT_TITLE=1"))) {
        FTitles[0] = ParseTitleInfo(lines, 1);
        first = 2;
        FTitlesDone = 1;
        FTitlesStarted = 1;
        if (FTitleCount == 1) {
            Finish(QString());
            return;
        }
    }
    // The other titles, dealt out in turn to one run per side-by-side slot.
    const int parallel = qMin(FMaxParallel, FTitleCount - first + 1);
    FPending = QList<QList<int>>(parallel);
    for (int title = first; title <= FTitleCount; ++title)
        FPending[(title - first) % parallel].append(title);
    FSlots.resize(parallel);
    FSlotTitles.assign(parallel, {});
    StartMoreTitles();
}

void TDVDReader::StartMoreTitles() {
    for (int slot = 0; slot < int(FSlots.size()) && FReading && !FPending.isEmpty(); ++slot) {
        if (!FSlotTitles[slot].isEmpty())
            continue;
        auto &runner = FSlots[slot];
        if (!runner) {
            runner = std::make_unique<TProcessRunner>();
            runner->setProgram(FMPlayerPath);
            runner->setIdlePriority(false);
            connect(runner.get(), &TProcessRunner::lineRead, this, &TDVDReader::TitleLine);
            connect(runner.get(), &TProcessRunner::finished, this,
                    [this, slot](int code) { TitleEnded(slot, code); });
        }
        const QList<int> titles = FPending.takeFirst();
        FSlotTitles[slot] = titles;
        runner->clearLines();
        runner->setArgumentList(TitlesInfoArguments(FFolder, titles).Values());
        if (!runner->start()) {
            Finish(QStringLiteral("Cannot start MPlayer: ") + runner->errorString());
            return;
        }
    }
}

void TDVDReader::TitleLine(const QString &Line) {
    // Each title a run opens tells the user how far the reading is.
    if (!FReading || FCancelled || !Line.trimmed().startsWith(QLatin1String("Playing dvd://")))
        return;
    FTitlesStarted = qMin(FTitlesStarted + 1, FTitleCount);
    emit progress(QStringLiteral("Reading title ") + QString::number(FTitlesStarted) +
                  QLatin1Char('/') + QString::number(FTitleCount));
}

void TDVDReader::TitleEnded(int Slot, int) {
    if (!FReading)
        return;
    const QList<int> titles = FSlotTitles[Slot];
    FSlotTitles[Slot].clear();
    if (FCancelled) {
        for (const QList<int> &t : FSlotTitles)
            if (!t.isEmpty())
                return; // wait for the others to end
        Finish(QStringLiteral("Reading was cancelled."));
        return;
    }
    const QStringList lines = FSlots[Slot]->lines();
    if (titles.size() == 1) {
        // A title whose reading found nothing is kept as it came (length "0").
        FTitles[titles.first() - 1] = ParseTitleInfo(lines, titles.first());
        ++FTitlesDone;
    } else {
        const QMap<int, QStringList> sections = SplitTitleOutput(lines);
        for (int title : titles) {
            // A title the run never reached (it ended early) gets a run of its own.
            if (!sections.contains(title)) {
                FPending.append(QList<int>{title});
                continue;
            }
            FTitles[title - 1] = ParseTitleInfo(sections.value(title), title);
            ++FTitlesDone;
        }
    }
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
