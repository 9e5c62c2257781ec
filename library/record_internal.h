// Recording what windows show (TULO_RECORD=OUT.gif): the window thread hands
// over every paint, and the recorder keeps an animated GIF per window.
#pragma once

#include "plat/types.h"
#include "wintulo_internal.h"

namespace tulo::record {

// Frames a recording keeps at most, and the most bytes its file may take;
// at either limit the recording ends there, complete, with a line on
// standard error.
inline constexpr int kMaxFrames = 10000;
inline constexpr long long kMaxBytes = 64ll << 20;
// Changes closer together than this (in 1/100 s) are one frame: viewers show
// shorter frames slower than asked, which would stretch the animation.
inline constexpr int kMinDelayCs = 2;

// The window thread painted `area` of wd's window from its visual page (the
// window's mutex held). Records the change, if any; does nothing unless
// recording was asked for.
void Painted(WindowData* wd, const plat::RECT& area);
// Records from now on into `target` (as TULO_RECORD does, which calls it as
// the library loads); for benchmarks and tests. Call before any window opens.
void Start(const char* target);
// wd's window closes: its recording ends and its file takes its name.
void Closed(WindowData* wd);

}  // namespace tulo::record
