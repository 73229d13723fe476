#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes an MP4 file from the tracks of other files by remuxing them with FFmpeg,
// without re-encoding. Raw elementary video streams are recognised by content.
// The result is written to a temporary file beside the output and renamed into
// place only when complete, so the output may be one of the inputs and a failed
// run leaves an existing output untouched.
class TMuxer {
public:
    enum class TTracks { All, Video, Audio };
    struct TSource {
        QString path;
        TTracks tracks = TTracks::All;
    };

    void addSource(const TSource &source) { m_sources.append(source); }
    void setOutput(const QString &path) { m_output = path; }
    // Frame rate for raw video streams; 0 lets FFmpeg decide.
    void setFrameRate(double fps) { m_fps = fps; }
    void setFFmpeg(const QString &path) { m_ffmpeg = path; }

    // The FFmpeg arguments that write the result to `target`.
    QStringList ffmpegArguments(const QString &target) const;

    // Runs the mux, printing "ISO File Writing" progress lines on standard output.
    // Returns 0 on success; otherwise reports on standard error and returns non-zero.
    int run();

private:
    bool check(QString *error) const;
    QString temporaryPath() const;

    QList<TSource> m_sources;
    QString m_output;
    double m_fps = 0;
    QString m_ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
};
