#pragma once

#include "app/services.h"
#include "logs/logs.h"
#include "run/jobslot.h"
#include "testutil.h"
#include "tools/toolenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A scripted user, a scratch folder and the installation's tools for the tool runs.
class ToolFixture : public ::testing::Test {
protected:
    testutil::ScopedServices services;
    QTemporaryDir scratch;

    QString Path(const QString &name) const { return scratch.filePath(name); }

    TToolEnvironment Env(const ConversionOptions &options = ConversionOptions()) const {
        TToolEnvironment env;
        env.FFmpegPath = testutil::installedFFmpeg();
        env.ConvertPath = testutil::installDir() + QStringLiteral("/convert");
        env.TempFolder = scratch.filePath(QStringLiteral("temp/Vantri/"));
        env.InfoDatPath = scratch.filePath(QStringLiteral("info.dat"));
        env.MainOptions = [options] { return options; };
        return env;
    }

    // Messages of one kind the user was shown.
    QStringList Messages(TMsgKind kind) const {
        QStringList texts;
        for (const auto &m : services.ui.messages)
            if (m.kind == kind)
                texts << m.caption + QStringLiteral(": ") + m.text;
        return texts;
    }

    static void WriteFile(const QString &path, const QByteArray &data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(data);
    }

    // The exit codes of the steps that ran, in order (-1: not started, killed or
    // stopped).
    static QList<int> ExitCodes(const TJobSlot &slot) {
        QList<int> codes;
        for (const TToolJob &job : slot.Jobs())
            for (const TToolStep &step : job.Steps)
                if (step.End == TJobEnd::Exited)
                    codes << step.ExitStatus;
                else if (step.End != TJobEnd::NotRun && step.End != TJobEnd::Skipped)
                    codes << -1;
        return codes;
    }

    // Files left in a folder (recursively), for leak checks.
    static QStringList FilesUnder(const QString &folder) {
        QStringList files;
        const QDir dir(folder);
        for (const QFileInfo &fi :
             dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (fi.isDir())
                files += FilesUnder(fi.filePath());
            else
                files << fi.filePath();
        }
        return files;
    }
};
