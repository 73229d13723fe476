/*
 * Makes small DVD folders for tests by running the real tools and keeps the results for later
 * runs. A request for a kind takes a lock, looks for a finished folder and otherwise builds one in
 * a work folder that is moved into place at the end. Building generates MPEG files, adds subtitles
 * where needed, authors one title after another and closes the disc with a last dvdauthor call.
 * Every tool goes through one runner that records a test failure and returns false, which stops
 * the chain of steps.
 */
#pragma once

#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// DVD-Video folders made with FFmpeg, spumux and dvdauthor, cached in the build's
// test media folder and shared by every test program.
//
// "two-titles": title 1 lasts 6 s with three chapters (0, 1.92 s, 3.84 s once they
// snap to the GOPs), AC3 audio in English (440 Hz) and French (880 Hz) and an English
// subtitle; title 2 lasts 3 s with German audio and no subtitle.
// "no-audio": one 3 s title without audio.
// "eight-titles": eight 2 s titles (for the reading benchmark).
namespace dvdfixture {

// Runs a tool in the given folder and waits up to five minutes for it. A start that fails, a
// timeout, a crash and a non-zero exit code all count as failure.
inline bool Run(const QString &program, const QStringList &args, const QString &dir,
                const QString &stdinFile = QString(), const QString &stdoutFile = QString()) {
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // dvdauthor and spumux take the video standard from this variable. HOME is moved as well, so
    // what a tool keeps there stays in the work folder.
    env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
    env.insert(QStringLiteral("HOME"), dir);
    p.setProcessEnvironment(env);
    // Without an input file the tool reads from the null device, so it meets the end of input at
    // once instead of waiting on an open pipe.
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    else
        p.setStandardInputFile(QProcess::nullDevice());
    if (!stdoutFile.isEmpty()) {
        p.setStandardOutputFile(stdoutFile);
    } else {
        // Merged only when the output isn't a file. Otherwise the error text would end up inside
        // the MPEG data spumux writes.
        p.setProcessChannelMode(QProcess::MergedChannels);
    }
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString()
                      << p.readAll().toStdString();
        return false;
    }
    return true;
}

// An MPEG-2 program stream fit for a PAL DVD: Seconds long, one AC3 track per tone.
inline bool MakeMpg(const QString &dir, const QString &name, int seconds, const QList<int> &tones,
                    const QString &pattern = QStringLiteral("testsrc")) {
    const QString d = QString::number(seconds);
    QStringList args{"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     pattern + QStringLiteral("=size=352x288:rate=25:duration=") + d};
    // Each tone becomes an input of its own after the video, which is input 0. Tone i is therefore
    // mapped as input i + 1 below: two tones give 1:a and 2:a.
    for (int tone : tones)
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=%1:duration=%2").arg(tone).arg(d);
    args << "-map"
         << "0:v";
    for (int i = 0; i < tones.size(); ++i)
        args << "-map" << QString::number(i + 1) + QStringLiteral(":a");
    // The options after the preset make the picture and bitrate small. A GOP of 12 frames at 25
    // fps lasts 0.48 s, so chapters asked for at 2 s and 4 s land on 1.92 s (4 GOPs) and 3.84 s (8
    // GOPs).
    args << "-target"
         << "pal-dvd"
         << "-s"
         << "352x288"
         << "-aspect"
         << "4:3"
         << "-b:v"
         << "800k"
         << "-g"
         << "12";
    if (tones.isEmpty())
        args << "-an";
    else
        args << "-c:a"
             << "ac3"
             << "-ac"
             << "2"
             << "-b:a"
             << "96k";
    args << name;
    return Run(QStringLiteral("/usr/bin/ffmpeg"), args, dir);
}

// Writes the subtitle and its description into the work folder, then lets spumux read the movie
// from standard input and write the combined one to standard output. The relative names work
// because Run starts the tool in that folder.
inline bool AddSubtitle(const QString &dir, const QString &in, const QString &out) {
    QFile srt(dir + QStringLiteral("/s.srt"));
    srt.open(QIODevice::WriteOnly);
    srt.write("1\n00:00:00,200 --> 00:00:05,800\nHello DVD\n\n");
    // Closing flushes the text to disk before spumux opens it.
    srt.close();
    QFile xml(dir + QStringLiteral("/sub.xml"));
    xml.open(QIODevice::WriteOnly);
    xml.write("<subpictures format=\"PAL\"><stream><textsub filename=\"s.srt\" "
              "characterset=\"UTF-8\" fontsize=\"28.0\" "
              "font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" "
              "horizontal-alignment=\"center\" vertical-alignment=\"bottom\" "
              "movie-width=\"352\" movie-height=\"288\" /></stream></subpictures>");
    xml.close();
    return Run(QStringLiteral("/usr/bin/spumux"), {"-s", "0", "sub.xml"}, dir, dir + "/" + in,
               dir + "/" + out);
}

// Adds one title set to the "dvd" folder, so the order of the calls is the order of the titles.
// The disc is complete only after the separate -T call.
inline bool Author(const QString &dir, const QStringList &titleArgs) {
    return Run(QStringLiteral("/usr/bin/dvdauthor"), QStringList{"-o", "dvd", "-t"} + titleArgs,
               dir);
}

// The steps are joined with && so that each runs only if the one before succeeded. The -T call
// must come last: it writes VIDEO_TS.IFO, which covers all the title sets and which Folder takes
// as the sign of a finished disc.
inline bool Build(const QString &kind, const QString &dir) {
    if (kind == QLatin1String("two-titles")) {
        return MakeMpg(dir, "t1.mpg", 6, {440, 880}) && AddSubtitle(dir, "t1.mpg", "t1s.mpg") &&
               MakeMpg(dir, "t2.mpg", 3, {660}, "testsrc2") &&
               Author(dir,
                      {"-a", "ac3+en,ac3+fr", "-s", "en", "-c", "0,0:02,0:04", "-f", "t1s.mpg"}) &&
               Author(dir, {"-a", "ac3+de", "-c", "0", "-f", "t2.mpg"}) &&
               Run(QStringLiteral("/usr/bin/dvdauthor"), {"-o", "dvd", "-T"}, dir);
    }
    if (kind == QLatin1String("no-audio")) {
        return MakeMpg(dir, "t1.mpg", 3, {}) && Author(dir, {"-c", "0", "-f", "t1.mpg"}) &&
               Run(QStringLiteral("/usr/bin/dvdauthor"), {"-o", "dvd", "-T"}, dir);
    }
    if (kind == QLatin1String("eight-titles")) {
        if (!MakeMpg(dir, "t.mpg", 2, {440}))
            return false;
        for (int i = 0; i < 8; ++i)
            if (!Author(dir, {"-a", "ac3+en", "-c", "0", "-f", "t.mpg"}))
                return false;
        return Run(QStringLiteral("/usr/bin/dvdauthor"), {"-o", "dvd", "-T"}, dir);
    }
    ADD_FAILURE() << "unknown DVD kind " << kind.toStdString();
    return false;
}

// The DVD-Video folder (the one holding VIDEO_TS) of the given kind.
inline QString Folder(const QString &kind) {
    const QString base = QStringLiteral(VANTRI_TEST_MEDIA_DIR) + QStringLiteral("/dvd");
    QDir().mkpath(base);
    const QString path = base + QLatin1Char('/') + kind;
    // Test programs running at the same time would otherwise build the same kind in the same work
    // folder. The lock is released when the function returns, and the stale time of ten minutes
    // keeps a slow build from being taken for an abandoned one.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(600000);
    lock.lock();
    // Checked under the lock, so a program that had to wait finds the folder the other one made.
    if (!QFileInfo::exists(path + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) {
        const QString work = base + QStringLiteral("/tmp-") + kind;
        // Remains of an interrupted build have to go first, since dvdauthor would add its title
        // sets to the ones already there.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        if (!Build(kind, work))
            return path;
        // A rename does not replace an existing folder, so an incomplete one is removed first.
        // Building elsewhere and moving at the end means the cached path never shows a half-made
        // disc.
        QDir(path).removeRecursively();
        QDir().rename(work + QStringLiteral("/dvd"), path);
        QDir(work).removeRecursively();
    }
    return path;
}

// A copy of a DVD folder under Parent, named Name.
inline QString CopyOf(const QString &kind, const QString &parent, const QString &name) {
    // Gives a test a folder it may change or name freely without touching the shared one.
    // QFile::copy does not overwrite, so the name should be new under the parent.
    const QString src = Folder(kind);
    const QString dst = parent + QLatin1Char('/') + name;
    QDir().mkpath(dst + QStringLiteral("/VIDEO_TS"));
    QDir().mkpath(dst + QStringLiteral("/AUDIO_TS"));
    for (const QFileInfo &f : QDir(src + QStringLiteral("/VIDEO_TS")).entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), dst + QStringLiteral("/VIDEO_TS/") + f.fileName());
    return dst;
}

} // namespace dvdfixture
