/*
 * Mirrors one job slot's signals into a progress list and the main log. A step's start opens a row
 * and keeps its id and the console position; progress and the step's end then act on that one row,
 * so steps must come one at a time. A failed step also has the tail of its console output logged,
 * counted from the kept position.
 */
#include "encoderrows.h"

#include "jobslot.h"
#include "progresslist.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "logs/logs.h"

#include <QFileInfo>

TEncoderRows::TEncoderRows(TJobSlot &slot, TProgressList &list, QObject *parent)
    : QObject(parent), FSlot(slot), FList(&list) {
    connect(&slot, &TJobSlot::stepStarted, this, &TEncoderRows::StepStarted);
    connect(&slot, &TJobSlot::progress, this, &TEncoderRows::Progress);
    connect(&slot, &TJobSlot::stepEnded, this, &TEncoderRows::StepEnded);
    connect(&slot, &TJobSlot::outputRemoved, this,
            [this](int, int, const QString &path, const QString &error) {
                OutputRemoved(path, error);
            });
}

void TEncoderRows::StepStarted(int job, int step) {
    const TToolJob &started = FSlot.Jobs().at(job);
    FLineStart = int(FSlot.ConsoleLines().size());
    // Without a list the id stays 0, and the later row updates do nothing.
    FRow = 0;
    if (FList)
        FRow = FList->AddRow(QFileInfo(started.SourceFileName).fileName(),
                             started.Steps.at(step).Caption, QStringLiteral("0"),
                             TProgressList::ImageRunning);
}

void TEncoderRows::Progress(int, int percent) {
    if (FRow == 0 || !FList)
        return;
    // Only a higher number replaces the shown one: with 40 shown, 35 is dropped and 41 goes in. A
    // shown text that is no number is left alone.
    bool ok = false;
    const int shown = FList->Percent(FRow).toInt(&ok);
    if (ok && shown < percent)
        FList->SetPercent(FRow, QString::number(percent));
}

void TEncoderRows::SetRowText(const QString &state, const QString &percent, int image) {
    if (FRow != 0 && FList)
        FList->SetRowText(FRow, state, percent, image);
}

void TEncoderRows::StepEnded(int job, int step) {
    const TToolStep &ended = FSlot.Jobs().at(job).Steps.at(step);
    if (ended.End == TJobEnd::Stopped) {
        SetRowText(QStringLiteral("Stopped"), QStringLiteral("0"), TProgressList::ImageStopped);
        return;
    }
    if (ended.Done) {
        SetRowText(QStringLiteral("Done"), QStringLiteral("100"), TProgressList::ImageDone);
        return;
    }
    // A failed row keeps the percentage it had reached; 0 is used when the list or the row is
    // gone.
    QString shown = QStringLiteral("0");
    if (FRow != 0 && FList && FList->HasRow(FRow))
        shown = FList->Percent(FRow);
    SetRowText(QStringLiteral("Failed"), shown, TProgressList::ImageFailed);
    LogFailure(job, step);
}

void TEncoderRows::LogFailure(int job, int step) {
    const TToolJob &failed = FSlot.Jobs().at(job);
    const TToolStep &ended = failed.Steps.at(step);
    const QString info = ended.Caption.trimmed();
    const QString source = failed.SourceFileName;
    const auto log = [&source](const QString &msg) {
        AddFileProblemToLog(TLogs::FileProblem::NotConverted, source, msg);
    };
    const QString tool = StepToolName(ended);
    log(QStringLiteral("Conversion failed: ") + source + QStringLiteral(": ") + tool +
        (info.isEmpty() ? QString() : QStringLiteral(" (") + info + QLatin1Char(')')) +
        QLatin1Char(' ') + TJobSlot::FailureHow(ended) + QLatin1Char('.'));
    // Begins at the count taken in StepStarted, which keeps the lines of earlier steps out.
    const QStringList lines = FSlot.ConsoleLines().mid(FLineStart);
    QStringList tail;
    // Walks back from the newest line and prepends, which keeps the printed order. Blank lines are
    // left out and do not use up the limit of five.
    for (qsizetype i = lines.size() - 1; i >= 0 && tail.size() < FailureTailLines; --i)
        if (!lines[i].trimmed().isEmpty())
            tail.prepend(lines[i].trimmed());
    if (tail.isEmpty())
        return;
    log(QStringLiteral("Last lines of ") + tool + QStringLiteral(":"));
    for (const QString &line : tail)
        log(QStringLiteral("    ") + line);
}

void TEncoderRows::OutputRemoved(const QString &path, const QString &error) {
    if (error.isEmpty())
        AddToLog(TLogs::MainLogId,
                 QStringLiteral("Deleted unfinished file: ") + QFileInfo(path).fileName());
    else
        Services::ui().showMessage(QStringLiteral("Error"), error, TMsgKind::Error);
}
