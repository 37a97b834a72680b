// filumen-frame-gap FILE: how smoothly the viewer keeps drawing while FILE loads in the
// background. Opens the viewer's window, draws the empty scene, asks for FILE as the "Load
// Data-File" menu does and runs frames until the load has ended and was added to the scene (the upload included, not
// the frames that draw the new data). Prints the longest and the median gap between two frames, the
// number of frames and the load's duration. Needs a display (xvfb-run works).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DataLoad.h"
#include "app/Shell.h"
#include "bench/FrameGaps.h"
#include "data/BackgroundLoad.h"
#include "render/Scene.h"
#include "ui/UserMessages.h"
#include "ui/UserRequest.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: filumen-frame-gap FILE\n", stderr);
        return 2;
    }
    startUp();
    for (int i = 0; i < 10; ++i) {
        runFrame();
    }
    const Clock::time_point start = Clock::now();
    UserRequest load;
    load.action = UserAction::LoadFile;
    load.path = argv[1];
    act(load);
    std::vector<double> gaps = frameGapsWhile(dataLoadsBusy);
    const double loadSeconds = millisecondsBetween(start, Clock::now()) / 1000.0;
    const std::string failure = userMessages.last(MessageKind::LoadFailure);
    const int64_t vertexCount = visibleTotals(viewerScene).vertices;
    shutDown();
    if (!failure.empty() || vertexCount == 0 || gaps.empty()) {
        std::fprintf(stderr, "filumen-frame-gap: the load failed: %s\n", failure.c_str());
        return 1;
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("vertices: %lld\nload and upload: %.2f s\nframes while loading: %zu\n",
                static_cast<long long>(vertexCount), loadSeconds, gaps.size());
    std::printf("median gap between frames: %.1f ms\nlongest gap between frames: %.1f ms\n",
                gaps[gaps.size() / 2], gaps.back());
    return 0;
}
