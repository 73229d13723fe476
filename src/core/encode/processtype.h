#pragma once

// The converter's tools, in this order; a step's Kind holds one of them and picks its
// progress parser.
enum class TProcessType { mencoder, ffmpeg, mp4box, renametool, imagemagick };
