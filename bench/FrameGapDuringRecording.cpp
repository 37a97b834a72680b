// filumen-recording-gap FILE [SECONDS FPS]: how smoothly the viewer keeps drawing while "Record
// Turntable" records. Copies FILE into a temporary folder (the movie is saved beside it), opens
// the viewer's window, loads the copy, records a turntable of SECONDS x FPS frames (default 2 x 15)
// and runs frames until the movie is saved. Prints the longest and the median gap between two
// frames, the number of frames and the recording's duration. Needs a display (xvfb-run works).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DataLoad.h"
#include "app/PictureRecording.h"
#include "bench/FrameGaps.h"
#include "app/Shell.h"
#include "platform/ClientArea.h"
#include "ui/UserMessages.h"
#include "ui/UserRequest.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fputs("Usage: filumen-recording-gap FILE [SECONDS FPS]\n", stderr);
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("filumen-recording-gap-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(argv[1]).filename();
    fs::copy_file(argv[1], copy);
    startUp();
    UserRequest load;
    load.action = UserAction::LoadFile;
    load.path = copy.string();
    act(load);
    while (dataLoadsBusy()) {
        processPendingEvents();
        runFrame();
    }
    for (int i = 0; i < 10; ++i)
        runFrame();
    UserRequest record;
    record.action = UserAction::RecordTurntable;
    record.seconds = argc == 4 ? std::strtof(argv[2], nullptr) : 2.0f;
    record.framesPerSecond = argc == 4 ? std::atoi(argv[3]) : 15;
    const Clock::time_point start = Clock::now();
    act(record);
    std::vector<double> gaps = frameGapsWhile([] { return pictureRecordingProgress().has_value(); });
    const double seconds = millisecondsBetween(start, Clock::now()) / 1000.0;
    const std::string message = userMessages.last(MessageKind::Screenshot);
    const int width = clientWidth, height = clientHeight;
    shutDown();
    fs::remove_all(folder);
    if (message.rfind("Turntable saved: ", 0) != 0 || gaps.empty()) {
        std::fprintf(stderr, "filumen-recording-gap: the recording failed: %s\n", message.c_str());
        return 1;
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("window: %d x %d\nrecording: %.2f s\nframes while recording: %zu\n", width, height, seconds,
                gaps.size());
    const auto over100 = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 100.0; });
    std::printf("median gap between frames: %.1f ms\n99th percentile: %.1f ms\nlongest gap between frames: %.1f ms\n"
                "gaps over 100 ms: %ld\n",
                gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back(), static_cast<long>(over100));
    return 0;
}
