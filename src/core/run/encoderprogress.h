#pragma once

#include "external/toolstep.h"

#include <QString>

// The encoders' progress protocol: a percentage from a line of the step's tool,
// chosen by the step's Kind (a TProcessType): FFmpeg's "time=" against the step's
// Duration, MEncoder's "(NN%)", MP4Box's "(NN/100)". -1 when the line tells nothing.
int EncoderPercent(const TToolStep &step, const QString &line);

// The conversion slots look at every fifth line of their tools only (a tool that
// prints a line per frame would otherwise be parsed for every frame); the count runs
// on across the steps of a run. Parse is the slot's progress parser.
class TEncoderProgress {
public:
    int Parse(const TToolStep &step, const QString &line);
    // A new run: the count starts again and nothing is sampled.
    void Reset();
    // The latest sampled line, trimmed.
    QString SampledLine() const { return FSampled; }

    static constexpr int SampleEvery = 5;

private:
    int FLines = 0;
    QString FSampled;
};
