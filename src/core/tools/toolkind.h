#pragma once

// The tool kind of a tool window's step (TToolStep::Kind); it selects how the
// step's lines are read for its progress.
enum class TToolKind { FFmpeg = 0, ImageMagick = 1 };
