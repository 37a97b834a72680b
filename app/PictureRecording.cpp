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
#include "render/MovieFile.h"
#include "render/TiledPicture.h"
#include "ui/UserMessages.h"

namespace {

// What is under way: a screenshot's tiles, or a movie's frames one tiled picture (of one tile)
// each. The camera and settings are those of the start, so the user may go on working meanwhile.
struct PictureRecording {
    FlyCamera camera;
    RenderSettings settings;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    std::unique_ptr<TiledPictureDrawing> drawing;

    // A movie: frameCount frames turned about centre; frame is the one being drawn.
    bool movie = false;
    int32_t frame = 0;
    int32_t frameCount = 0;
    float centre[3] = {};
    std::string moviePath;
    std::unique_ptr<MovieFile> movieFile;

    // The encoder's last step (a movie frame, the movie's end, the screenshot's save), whose
    // message, once ready, is what the user is told when it is the last step.
    std::future<std::string> encoding;
    bool lastStepGiven = false;
};

std::unique_ptr<PictureRecording> recording;

bool encoderBusy() {
    return recording->encoding.valid() &&
           recording->encoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// The picture's own frame: the recording's camera and settings, the viewer's scene, the tile size.
FrameInputs recordingFrame(const FlyCamera& camera) {
    return FrameInputs{camera, recording->settings, recording->tileWidth, recording->tileHeight, viewerScene};
}

// The vertical field of view stays; the horizontal one follows the picture's aspect ratio, as
// FlyCamera makes it for the client area.
void projectForPicture(FlyCamera& camera, int32_t width, int32_t height) {
    const float verticalScale = camera.projectionTransposed[1].y;
    const float aspectRatio = static_cast<float>(-width) / static_cast<float>(height);
    camera.projectionTransposed[0].x = verticalScale / aspectRatio;
}

void startRecording(std::unique_ptr<PictureRecording> started) {
    started->settings = renderSettings;
    started->tileWidth = clientWidth;
    started->tileHeight = clientHeight;
    recording = std::move(started);
}

bool refuseWhileBusy(UserMessages& messages) {
    if (recording) {
        messages.report(MessageKind::Screenshot, "Screenshot failed: another picture is being made");
        return true;
    }
    if (clientWidth <= 0 || clientHeight <= 0) {
        messages.report(MessageKind::Screenshot, "Screenshot failed: the window has no size");
        return true;
    }
    return false;
}

// The encoder's work for the picture just drawn: a movie frame, the movie's end, the PNG file.
std::future<std::string> encodeDrawnPicture() {
    PictureRecording& current = *recording;
    if (current.movie) {
        auto frame = std::make_shared<std::vector<uint8_t>>(current.drawing->takePicture());
        MovieFile* movie = current.movieFile.get();
        const bool last = current.frame + 1 == current.frameCount;
        const std::string path = current.moviePath;
        return std::async(std::launch::async, [movie, frame, last, path]() -> std::string {
            Result result = movie->addFrame(*frame);
            if (result.ok() && last)
                result = movie->finish();
            if (!result.ok())
                return "Turntable failed: " + result.failure;
            return last ? "Turntable saved: " + path : std::string();
        });
    }
    auto picture = std::make_shared<std::vector<uint8_t>>(current.drawing->takePicture());
    const int32_t width = current.drawing->width(), height = current.drawing->height();
    const std::string dataset = lastLoadedFile;
    return std::async(std::launch::async, [picture, width, height, dataset]() {
        return saveScreenshot(std::filesystem::path(dataset).parent_path(), dataset, *picture, width, height,
                              std::time(nullptr));
    });
}

// The next movie frame's drawing: one tile of the client size, cropped to the movie's even size.
void beginMovieFrame() {
    PictureRecording& current = *recording;
    FlyCamera pose = turntablePose(current.camera, current.centre, current.frame, current.frameCount);
    pose.updateMatrices();
    current.drawing = std::make_unique<TiledPictureDrawing>(current.tileWidth & ~1, current.tileHeight & ~1,
                                                            current.tileWidth, current.tileHeight,
                                                            current.settings.resolveEnabled);
    current.drawing->drawNextTile(recordingFrame(pose));
}

// Draws the next tile or movie frame; hands a finished picture to the encoder.
void drawNextPart() {
    PictureRecording& current = *recording;
    if (current.movie) {
        beginMovieFrame();
    } else {
        current.drawing->drawNextTile(recordingFrame(current.camera));
        if (!current.drawing->finished())
            return;
    }
    current.encoding = encodeDrawnPicture();
    current.lastStepGiven = !current.movie || current.frame + 1 == current.frameCount;
    ++current.frame;
}

}  // namespace

void startScreenshotOfSize(int32_t width, int32_t height, UserMessages& messages) {
    if (refuseWhileBusy(messages))
        return;
    auto started = std::make_unique<PictureRecording>();
    started->camera = flyCamera;
    projectForPicture(started->camera, width, height);
    started->drawing = std::make_unique<TiledPictureDrawing>(width, height, clientWidth, clientHeight,
                                                             renderSettings.resolveEnabled);
    startRecording(std::move(started));
}

void startTurntableRecording(float seconds, int32_t framesPerSecond, UserMessages& messages) {
    if (refuseWhileBusy(messages))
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
    const Result opened =
        started->movieFile->open(started->moviePath, clientWidth & ~1, clientHeight & ~1, framesPerSecond);
    if (!opened.ok()) {
        messages.report(MessageKind::Screenshot, "Turntable failed: " + opened.failure);
        return;
    }
    startRecording(std::move(started));
}

void cancelPictureRecording() {
    if (!recording)
        return;
    // The encoder finishes its step first; the movie file then drops what it wrote.
    if (recording->encoding.valid())
        recording->encoding.wait();
    recording.reset();
}

void continuePictureRecording(UserMessages& messages) {
    if (!recording || encoderBusy())
        return;
    if (recording->encoding.valid()) {
        const std::string message = recording->encoding.get();
        if (!message.empty())
            messages.report(MessageKind::Screenshot, message);
        const bool failed = message.find(" failed: ") != std::string::npos;
        if (recording->lastStepGiven || failed) {
            recording.reset();
            return;
        }
    }
    if (clientWidth < recording->tileWidth || clientHeight < recording->tileHeight) {
        messages.report(MessageKind::Screenshot, "Screenshot failed: the window became smaller while drawing");
        recording.reset();
        return;
    }
    drawNextPart();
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
    cancelPictureRecording();
}
