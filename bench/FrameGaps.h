#pragma once
// What the viewer's frame-watching benchmarks share: wall-clock gaps between frames, run in
// process through the shell (app/Shell.h). Needs a display (xvfb-run works).

#include <chrono>
#include <functional>
#include <vector>

#include "app/Shell.h"

using Clock = std::chrono::steady_clock;

inline double millisecondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Frames (events first) while busy() holds; the gaps between the starts of consecutive frames.
inline std::vector<double> frameGapsWhile(const std::function<bool()>& busy) {
    std::vector<double> gaps;
    Clock::time_point last = Clock::now();
    while (busy()) {
        processPendingEvents();
        runFrame();
        const Clock::time_point now = Clock::now();
        gaps.push_back(millisecondsBetween(last, now));
        last = now;
    }
    return gaps;
}
