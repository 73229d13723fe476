/*
 * Splits a command text into a program and its arguments and starts it detached, with the run's
 * outcome added to a copy of the system environment. Run uses Parse and Environment for this and
 * reports a failure through its return value and, if given, the error text.
 */
#include "finishcommand.h"

#include "external/commandline.h"

#include <QProcess>
#include <QProcessEnvironment>

bool TFinishCommand::Parse(const QString &text, QString *program, QStringList *args,
                           QString *error) {
    QStringList pieces;
    QString why;
    // A text that splits into nothing leaves no reason behind, so a fixed message takes its place.
    if (!SplitCommandLine(text.trimmed(), &pieces, &why) || pieces.isEmpty()) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("No program given") : why;
        return false;
    }
    *program = pieces.takeFirst();
    *args = pieces;
    return true;
}

QStringList TFinishCommand::Environment(const TRunOutcome &outcome) {
    return {
        QStringLiteral("VANTRI_RUN=") + outcome.Kind,
        QStringLiteral("VANTRI_DONE=") + QString::number(outcome.Done),
        QStringLiteral("VANTRI_FAILED=") + QString::number(outcome.Failed),
        QStringLiteral("VANTRI_TOTAL=") + QString::number(outcome.Total),
        QStringLiteral("VANTRI_OUTPUT_FOLDER=") + outcome.OutputFolder,
        QStringLiteral("VANTRI_EXIT_STATUS=") + QString::number(int(outcome.Status)),
    };
}

bool TFinishCommand::Run(const QString &text, const TRunOutcome &outcome, QString *error) {
    if (text.trimmed().isEmpty())
        return true;
    QString program;
    QStringList args;
    if (!Parse(text, &program, &args, error))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : Environment(outcome)) {
        // Cuts at the first equals sign only, so a folder named /a=b arrives whole as the value.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(env);
    // The command outlives this call, so it gets the null device and not this program's own input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        if (error)
            *error = process.errorString();
        return false;
    }
    return true;
}
