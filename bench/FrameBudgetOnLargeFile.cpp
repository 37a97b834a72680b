// filumen-frame-budget [VERTICES] [--rest-limit SECONDS]: the viewer on a large whole-brain-like
// ".tck" file (about VERTICES vertices, default 10^7; written once, beside this program in the
// build tree, by the generator of filumen-generate brain, and kept for later runs). Opens the
// viewer's window (1024 x 768), loads the file as the command line does (framed like the first
// load), then prints:
// - the time from the end of the load (the "loaded" line) to the end of the first frame that
//   draws the data;
// - while the S key is held for 5 s (xdotool, through the X server the window is on): the longest
//   and the median gap between frames, and the share of the data the moving frames drew;
// - at rest: when the refinement reached 100 % (or how far it got within the limit, default
//   600 s) and the longest gap between frames meanwhile;
// - the peak resident memory of the process.
// Needs a display (xvfb-run -a -s "-screen 0 1920x1080x24" works) and xdotool. Run it on an
// otherwise idle machine: all times are wall clock.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "app/DataLoad.h"
#include "app/Shell.h"
#include "render/KeptComposite.h"
#include "bench/FrameGaps.h"
#include "render/Scene.h"
#include "tools/RealUnitWriters.h"
#include "tools/SceneGenerator.h"
#include "ui/UserMessages.h"
#include "ui/UserRequest.h"

namespace {

namespace fs = std::filesystem;

// Brain streamlines have from a quarter of the maximum up to the maximum of vertices: 125 on
// average for the maximum of 200 that filumen-bench-load --brain uses.
constexpr uint32_t brainMaximumVertices = 200;
constexpr uint64_t brainAverageVertices = 125;
constexpr double movingSeconds = 5.0;

fs::path programFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Minutes for 10^8 vertices: made on the first run in a build tree, then kept. The ".tsf" file is
// renamed into place before the ".tck" file, whose presence means both are whole.
fs::path brainFile(uint64_t vertices) {
    const SceneOptions scene{SceneKind::Brain, uint32_t(std::max<uint64_t>(1, vertices / brainAverageVertices)),
                             brainMaximumVertices, 1};
    const fs::path path = programFolder() / ("brain-" + std::to_string(scene.polylineCount) + "-streamlines.tck");
    if (!fs::exists(path)) {
        const fs::path partial = programFolder() / ("brain-part-" + std::to_string(getpid()) + ".tck");
        std::printf("writing %s once for this build tree\n", path.c_str());
        std::fflush(stdout);
        writeSceneFile(partial.string(), scene);
        fs::rename(fs::path(partial).replace_extension(".tsf"), fs::path(path).replace_extension(".tsf"));
        fs::rename(partial, path);
    }
    return path;
}

// The key goes down on the X server the window is on; the viewer reads the physical key state.
bool holdKey(bool down) { return std::system(down ? "xdotool keydown s" : "xdotool keyup s") == 0; }

struct GapFigures {
    double longestMs = 0.0;
    double medianMs = 0.0;
    size_t frames = 0;
};

GapFigures gapFigures(std::vector<double> gaps) {
    if (gaps.empty())
        return {};
    std::sort(gaps.begin(), gaps.end());
    return GapFigures{gaps.back(), gaps[gaps.size() / 2], gaps.size()};
}

// The frame in which the loaded dataset was added ends with the load; the one after it draws it.
double millisecondsToFirstPicture() {
    while (dataLoadsBusy()) {
        processPendingEvents();
        runFrame();
    }
    const Clock::time_point loaded = Clock::now();
    processPendingEvents();
    runFrame();
    glFinish();
    return millisecondsBetween(loaded, Clock::now());
}

// Frames while the key is held; the gaps between the ends of consecutive frames, and the mean
// share of the data the frames drew.
GapFigures movingFrames(double& meanDrawnShare) {
    std::vector<double> gaps;
    double shares = 0.0;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    while (millisecondsBetween(start, last) < movingSeconds * 1000.0) {
        processPendingEvents();
        runFrame();
        const Clock::time_point now = Clock::now();
        gaps.push_back(millisecondsBetween(last, now));
        shares += drawnSceneFraction();
        last = now;
    }
    meanDrawnShare = gaps.empty() ? 0.0 : shares / double(gaps.size());
    return gapFigures(gaps);
}

// Frames at rest until the whole order is drawn or limitSeconds have passed; the seconds it took.
GapFigures restingFrames(double limitSeconds, double& seconds) {
    std::vector<double> gaps;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    while (drawnSceneFraction() < 1.0 && millisecondsBetween(start, last) < limitSeconds * 1000.0) {
        processPendingEvents();
        runFrame();
        const Clock::time_point now = Clock::now();
        gaps.push_back(millisecondsBetween(last, now));
        last = now;
    }
    seconds = millisecondsBetween(start, last) / 1000.0;
    return gapFigures(gaps);
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t vertices = 10000000;
    double restLimitSeconds = 600.0;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--rest-limit") == 0 && index + 1 < argc) {
            restLimitSeconds = std::strtod(argv[++index], nullptr);
        } else if (argv[index][0] >= '1' && argv[index][0] <= '9') {
            vertices = std::strtoull(argv[index], nullptr, 10);
        } else {
            std::fputs("Usage: filumen-frame-budget [VERTICES] [--rest-limit SECONDS]\n", stderr);
            return 2;
        }
    }
    const fs::path path = brainFile(vertices);
    startUp();
    runFrame();
    UserRequest load;
    load.action = UserAction::AddFile;
    load.path = path.string();
    act(load);
    const double firstPictureMs = millisecondsToFirstPicture();
    const std::string failure = userMessages.last(MessageKind::LoadFailure);
    const SceneTotals totals = visibleTotals(viewerScene);
    if (!failure.empty() || totals.vertices == 0) {
        shutDown();
        std::fprintf(stderr, "filumen-frame-budget: the load failed: %s\n", failure.c_str());
        return 1;
    }
    const double firstShare = drawnSceneFraction();

    if (!holdKey(true)) {
        shutDown();
        std::fputs("filumen-frame-budget: xdotool could not hold the key\n", stderr);
        return 1;
    }
    double movingShare = 0.0;
    const GapFigures moving = movingFrames(movingShare);
    holdKey(false);
    // The key's release reaches the viewer with the next frame's events.
    processPendingEvents();
    runFrame();

    double restSeconds = 0.0;
    const GapFigures resting = restingFrames(restLimitSeconds, restSeconds);
    const double reached = drawnSceneFraction();
    shutDown();

    std::printf("file: %s\nvertices: %lld, polylines: %lld\n", path.c_str(), static_cast<long long>(totals.vertices),
                static_cast<long long>(totals.polylines));
    std::printf("from the loaded line to the first picture: %.0f ms (%.3f %% of the data drawn)\n", firstPictureMs,
                firstShare * 100.0);
    std::printf("moving (S held %.0f s): %zu frames, longest gap %.1f ms, median gap %.1f ms, %.3f %% of the data "
                "drawn per frame on average\n",
                movingSeconds, moving.frames, moving.longestMs, moving.medianMs, movingShare * 100.0);
    if (reached >= 1.0)
        std::printf("at rest: refinement reached 100 %% after %.1f s, %zu frames, longest gap %.1f ms\n", restSeconds,
                    resting.frames, resting.longestMs);
    else
        std::printf("at rest: refinement at %.1f %% after the limit of %.0f s, %zu frames, longest gap %.1f ms\n",
                    reached * 100.0, restLimitSeconds, resting.frames, resting.longestMs);
    std::printf("peak resident memory: %.0f MiB\n", peakResidentMiB());
    return 0;
}
