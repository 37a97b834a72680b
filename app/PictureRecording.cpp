#include "app/PictureRecording.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/DataLoad.h"
#include "app/Screenshot.h"
#include "app/Shell.h"
#include "camera/Turntable.h"
#include "platform/ClientArea.h"
#include "render/KeptComposite.h"
#include "render/MovieFile.h"
#include "render/Renderer.h"
#include "render/TiledPicture.h"
#include "ui/UserMessages.h"

namespace {

// What the encoder's step ends with: what to tell the user (nothing after a movie frame that went
// well), and whether the picture failed.
struct EncoderOutcome {
    std::string message;
    bool failed = false;
};

// What is under way: a screenshot's tiles, or a movie's frames, each a tiled picture of its own.
// The camera and settings are those of the start, so the user may go on working meanwhile.
struct PictureRecording {
    FlyCamera camera;
    RenderSettings settings;
    std::unique_ptr<TiledPictureDrawing> drawing;  // the screenshot, or the movie frame being drawn

    // A movie: frameCount frames of movieWidth x movieHeight turned about centre; frame is the one
    // being drawn.
    bool movie = false;
    int32_t movieWidth = 0;
    int32_t movieHeight = 0;
    int32_t frame = 0;
    int32_t frameCount = 0;
    float centre[3] = {};
    std::string moviePath;
    std::unique_ptr<MovieFile> movieFile;

    // The encoder's step under way: a movie frame, the movie's end or the screenshot's save (the
    // last step, which a cancel no longer stops).
    std::future<EncoderOutcome> encoding;
    bool lastStepGiven = false;
};

std::unique_ptr<PictureRecording> recording;

bool encoderBusy() {
    return recording->encoding.valid() &&
           recording->encoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// The picture's own frame: the recording's settings and the viewer's scene, seen by camera.
FrameInputs recordingFrame(const FlyCamera& camera) {
    return FrameInputs{camera, recording->settings, 0, 0, viewerScene};
}

// The vertical field of view stays; the horizontal one follows the picture's aspect ratio, as
// FlyCamera makes it for the client area.
void projectForPicture(FlyCamera& camera, int32_t width, int32_t height) {
    const float verticalScale = camera.projectionTransposed[1].y;
    const float aspectRatio = static_cast<float>(-width) / static_cast<float>(height);
    camera.projectionTransposed[0].x = verticalScale / aspectRatio;
}

// A tile is a 48th of a 1024 x 768 frame: some 15 ms for the samples without a GPU, which keeps
// the frames while recording well under 100 ms apart (bench/FrameGapDuringRecording.cpp).
constexpr int32_t stepTileSide = 128;

void startRecording(std::unique_ptr<PictureRecording> started) {
    started->settings = renderSettings;
    recording = std::move(started);
}

std::unique_ptr<TiledPictureDrawing> pictureInTiles(int32_t width, int32_t height, const RenderSettings& settings) {
    return std::make_unique<TiledPictureDrawing>(width, height, std::min(stepTileSide, clientWidth),
                                                 std::min(stepTileSide, clientHeight), settings.resolveEnabled, true);
}

const char* const shortMemory = "the graphics memory is short";

// what: "Screenshot" or "Turntable".
bool refuseWhileBusy(const std::string& what, UserMessages& messages) {
    if (recording) {
        messages.report(MessageKind::Screenshot, what + " failed: another picture is being made");
        return true;
    }
    if (clientWidth <= 0 || clientHeight <= 0) {
        messages.report(MessageKind::Screenshot, what + " failed: the window has no size");
        return true;
    }
    return false;
}

// The encoder's work for the picture just drawn: a movie frame, the movie's end, the PNG file.
std::future<EncoderOutcome> encodeDrawnPicture() {
    PictureRecording& current = *recording;
    if (current.movie) {
        auto frame = std::make_shared<std::vector<uint8_t>>(current.drawing->takePicture());
        MovieFile* movie = current.movieFile.get();
        const bool last = current.frame + 1 == current.frameCount;
        const std::string path = current.moviePath;
        return std::async(std::launch::async, [movie, frame, last, path]() {
            Result result = movie->addFrame(*frame);
            if (result.ok() && last)
                result = movie->finish();
            if (!result.ok())
                return EncoderOutcome{"Turntable failed: " + result.failure, true};
            return EncoderOutcome{last ? "Turntable saved: " + path : std::string(), false};
        });
    }
    auto picture = std::make_shared<std::vector<uint8_t>>(current.drawing->takePicture());
    const int32_t width = current.drawing->width(), height = current.drawing->height();
    const std::string dataset = lastLoadedFile;
    return std::async(std::launch::async, [picture, width, height, dataset]() {
        // saveScreenshot's message says whether it failed; the picture ends either way.
        return EncoderOutcome{saveScreenshot(std::filesystem::path(dataset).parent_path(), dataset, *picture, width,
                                             height, std::time(nullptr)),
                              false};
    });
}

// Draws the next tile of the screenshot or of the movie frame; hands a finished picture to the
// encoder.
void drawNextPart(UserMessages& messages) {
    PictureRecording& current = *recording;
    if (current.movie) {
        if (!current.drawing)
            current.drawing = pictureInTiles(current.movieWidth, current.movieHeight, current.settings);
        if (!current.drawing->ready()) {
            messages.report(MessageKind::Screenshot, std::string("Turntable failed: ") + shortMemory);
            recording.reset();
            return;
        }
        FlyCamera pose = turntablePose(current.camera, current.centre, current.frame, current.frameCount);
        pose.updateMatrices();
        projectForPicture(pose, current.movieWidth, current.movieHeight);
        current.drawing->drawNextTile(recordingFrame(pose));
    } else {
        current.drawing->drawNextTile(recordingFrame(current.camera));
    }
    if (!current.drawing->finished())
        return;
    current.encoding = encodeDrawnPicture();
    current.lastStepGiven = !current.movie || current.frame + 1 == current.frameCount;
    if (current.movie) {
        current.drawing.reset();
        ++current.frame;
    }
}

}  // namespace

void startScreenshotOfSize(int32_t width, int32_t height, UserMessages& messages) {
    if (refuseWhileBusy("Screenshot", messages))
        return;
    auto started = std::make_unique<PictureRecording>();
    started->camera = flyCamera;
    projectForPicture(started->camera, width, height);
    started->drawing = pictureInTiles(width, height, renderSettings);
    if (!started->drawing->ready()) {
        messages.report(MessageKind::Screenshot, std::string("Screenshot failed: ") + shortMemory);
        return;
    }
    startRecording(std::move(started));
}

void startTurntableRecording(float seconds, int32_t framesPerSecond, UserMessages& messages) {
    if (refuseWhileBusy("Turntable", messages))
        return;
    float low[3], high[3];
    if (!viewerScene.visibleBounds(low, high)) {
        messages.report(MessageKind::Screenshot, "Turntable failed: nothing is shown");
        return;
    }
    auto started = std::make_unique<PictureRecording>();
    started->camera = flyCamera;
    started->movie = true;
    started->frameCount = std::max(1, static_cast<int32_t>(std::lround(double(seconds) * framesPerSecond)));
    for (int axis = 0; axis < 3; ++axis)
        started->centre[axis] = 0.5f * (low[axis] + high[axis]);
    started->moviePath = freeSavingPath(lastLoadedFile, std::time(nullptr), ".mp4").string();
    started->movieFile = std::make_unique<MovieFile>();
    started->movieWidth = std::max(clientWidth & ~1, 2);
    started->movieHeight = std::max(clientHeight & ~1, 2);
    const Result opened =
        started->movieFile->open(started->moviePath, started->movieWidth, started->movieHeight, framesPerSecond);
    if (!opened.ok()) {
        messages.report(MessageKind::Screenshot, "Turntable failed: " + opened.failure);
        return;
    }
    startRecording(std::move(started));
}

void cancelPictureRecording() {
    if (!recording || recording->lastStepGiven)
        return;
    endPictureRecording();
}

void continuePictureRecording(UserMessages& messages) {
    if (!recording || encoderBusy())
        return;
    if (recording->encoding.valid()) {
        const EncoderOutcome outcome = recording->encoding.get();
        if (!outcome.message.empty())
            messages.report(MessageKind::Screenshot, outcome.message);
        if (recording->lastStepGiven || outcome.failed) {
            recording.reset();
            return;
        }
    }
    // A minimised window, or one whose k-buffer is being replaced, waits. So does a window still
    // refining its own picture: a tile clears the k-buffer that the refinement adds to, so it
    // would start again every frame and never finish (nor would a screenshot waiting for it).
    if (clientWidth <= 0 || clientHeight <= 0 ||
        !kBufferHolds(std::min(stepTileSide, clientWidth), std::min(stepTileSide, clientHeight)) ||
        drawnSceneFraction() < 1.0)
        return;
    drawNextPart(messages);
}

std::optional<PictureProgress> pictureRecordingProgress() {
    if (!recording)
        return std::nullopt;
    PictureProgress progress;
    if (recording->movie) {
        progress.what = "Recording turntable";
        progress.done = static_cast<size_t>(recording->frame);
        progress.total = static_cast<size_t>(recording->frameCount);
    } else {
        progress.what = "Saving screenshot " + std::to_string(recording->drawing->width()) + " x " +
                        std::to_string(recording->drawing->height());
        progress.done = recording->drawing->drawnTileCount();
        progress.total = recording->drawing->tileCount();
    }
    return progress;
}

void endPictureRecording() {
    if (!recording)
        return;
    // The encoder ends its step first; an unfinished movie file then drops what it wrote.
    if (recording->encoding.valid())
        recording->encoding.wait();
    recording.reset();
}
