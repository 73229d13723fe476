/*
 * Turns a tool's console output into a percentage: Parse counts the lines and hands each fifth
 * one, trimmed, to EncoderPercent, which picks the reader for the step's tool.
 */
#include "encoderprogress.h"

#include "encode/processtype.h"
#include "media/timetext.h"

int EncoderPercent(const TToolStep &step, const QString &line) {
    QString text;
    switch (static_cast<TProcessType>(step.Kind)) {
    case TProcessType::ffmpeg:
        text = GetFFmpegPosition(line, step.Duration);
        break;
    case TProcessType::mencoder:
        text = GetMencoderPosition(line);
        break;
    case TProcessType::mp4box:
        text = GetMp4Progress(line);
        break;
    case TProcessType::renametool:
    case TProcessType::imagemagick:
        return -1;
    }
    // A text that is no whole number, an empty one included, gives -1 and not 0.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

int TEncoderProgress::Parse(const TToolStep &step, const QString &line) {
    ++FLines;
    if (FLines % SampleEvery != 0)
        return -1;
    FSampled = line.trimmed();
    return EncoderPercent(step, FSampled);
}

void TEncoderProgress::Reset() {
    FLines = 0;
    FSampled.clear();
}
