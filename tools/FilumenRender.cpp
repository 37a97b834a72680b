// filumen-render: renders line-data files offscreen, together in one scene, with the viewer's
// renderer and shaders, writes the picture as PNG (of any size, in tiles, supersampled, with a
// transparent background) or a turntable movie, and times the frame passes.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "camera/FlyCamera.h"
#include "camera/PictureTiles.h"
#include "camera/Turntable.h"
#include "platform/ClientArea.h"
#include "platform/OffscreenContext.h"
#include "render/FramePasses.h"
#include "render/MovieFile.h"
#include "render/OffscreenTarget.h"
#include "render/PictureFile.h"
#include "render/PictureFilter.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"
#include "render/Scene.h"
#include "render/TiledPicture.h"
#include "tools/RenderOptions.h"

namespace {

struct PassTimes {
    std::vector<double> clear, tubes, resolve, total;
};

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each pass is bracketed by glFinish, so its time is the time the GL needs to carry it out.
void timeOneFrame(const FrameInputs& frame, PassTimes& times) {
    glFinish();
    auto frameStart = std::chrono::steady_clock::now();
    clearFrameTargets(frame);
    glFinish();
    times.clear.push_back(millisecondsSince(frameStart));
    uploadFrameConstants(frame);
    drawBackgroundPass(frame);
    glFinish();
    auto tubeStart = std::chrono::steady_clock::now();
    drawTubePass(frame);
    glFinish();
    times.tubes.push_back(millisecondsSince(tubeStart));
    auto resolveStart = std::chrono::steady_clock::now();
    drawResolvePass(frame);
    glFinish();
    times.resolve.push_back(millisecondsSince(resolveStart));
    times.total.push_back(millisecondsSince(frameStart));
}

void printFigures(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    std::printf("%-8s median %8.2f ms   min %8.2f ms   max %8.2f ms\n", name, median, values.front(),
                values.back());
}

void timeFrames(const RenderOptions& options, const FrameInputs& frame) {
    PassTimes times;
    for (int32_t count = 0; count < options.frames; ++count)
        timeOneFrame(frame, times);
    uint64_t indices = 0;
    for (const auto& dataset : frame.scene.datasets())
        indices += dataset->geometry.indexCount;
    std::string names;
    for (const std::string& path : options.inputPaths)
        names += (names.empty() ? "" : " ") + path;
    std::printf("%s: %d frames at %dx%d, layerCount %d, %llu indices\n", names.c_str(), options.frames,
                frame.width, frame.height, frame.settings.layerCount, static_cast<unsigned long long>(indices));
    printFigures("clear", times.clear);
    printFigures("tubes", times.tubes);
    printFigures("resolve", times.resolve);
    printFigures("total", times.total);
}

// The size of the picture drawn, before supersampling filters it down, and of the tiles it is
// drawn in (the size the render resources are made for).
struct DrawingSize {
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};

DrawingSize supersampledPicture(const RenderOptions& options) {
    const int32_t factor = options.picture.supersample;
    return DrawingSize{options.width * factor, options.height * factor, 0, 0};
}

// The camera's projection follows the client size when it updates; the client size is the
// tile's, for the resources, except while the camera takes the whole picture's aspect ratio.
void updateForPicture(FlyCamera& camera, const DrawingSize& size) {
    setClientArea(size.pictureWidth, size.pictureHeight);
    camera.update(0.0f);
    setClientArea(size.tileWidth, size.tileHeight);
}

void centreOf(const float (&low)[3], const float (&high)[3], float (&centre)[3]) {
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = 0.5f * (low[axis] + high[axis]);
}

// A turntable's camera keeps one distance through the turn: the farthest at which framing at any
// of its angles puts the camera, so the data stay in the picture all round.
void frameForWholeTurn(FlyCamera& camera, const float (&low)[3], const float (&high)[3], int32_t frameCount,
                       const DrawingSize& size) {
    float centre[3];
    centreOf(low, high, centre);
    float distance = 0.0f;
    for (int32_t frame = 0; frame < frameCount; ++frame) {
        FlyCamera pose = turntablePose(camera, centre, frame, frameCount);
        updateForPicture(pose, size);
        pose.frameBox(low, high);
        distance = std::max(distance, std::hypot(pose.position.x - centre[0], pose.position.y - centre[1],
                                                 pose.position.z - centre[2]));
    }
    camera.position = {centre[0] - distance * camera.forward.x, centre[1] - distance * camera.forward.y,
                       centre[2] - distance * camera.forward.z, 1.0f};
}

void placeCamera(const RenderOptions& options, const Scene& scene, const DrawingSize& size) {
    flyCamera.position = Float4{options.position[0], options.position[1], options.position[2], 1.0f};
    flyCamera.yaw = options.yaw;
    flyCamera.pitch = options.pitch;
    if (options.picture.axisViewGiven)
        turnToAxisView(flyCamera, options.picture.axisView);
    // The framing fits the box to the picture's aspect ratio, which the camera takes from the
    // client size when it updates.
    updateForPicture(flyCamera, size);
    float low[3], high[3];
    if (options.frame && scene.visibleBounds(low, high)) {
        if (options.picture.turntableSeconds > 0.0)
            frameForWholeTurn(flyCamera, low, high, turntableFrameCount(options.picture), size);
        else
            flyCamera.frameBox(low, high);
        updateForPicture(flyCamera, size);
    }
}

// Every file goes into the scene; one that fails ends the program.
bool loadScene(const RenderOptions& options, Scene& scene) {
    for (const std::string& path : options.inputPaths) {
        try {
            if (scene.addFile(path) == 0)
                std::fprintf(stderr, "filumen-render: %s holds no polylines; it adds nothing to the picture\n",
                             path.c_str());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "filumen-render: %s\n", error.what());
            return false;
        }
    }
    return true;
}

PngChannels pngChannels(const RenderOptions& options) {
    return options.picture.transparent ? PngChannels::Rgba : PngChannels::Rgb;
}

PictureLayout pictureLayout(const RenderOptions& options) {
    PictureLayout layout;
    layout.transparentBackground = options.picture.transparent;
    return layout;
}

// The picture the camera sees, drawn in tiles and filtered down to the size asked for.
std::vector<uint8_t> drawPicture(const RenderOptions& options, const FlyCamera& camera, const Scene& scene,
                                 const DrawingSize& size) {
    const FrameInputs tileFrame{camera, renderSettings, size.tileWidth, size.tileHeight, scene,
                                pictureLayout(options)};
    return downsamplePicture(renderTiledPicture(tileFrame, size.pictureWidth, size.pictureHeight),
                             size.pictureWidth, size.pictureHeight, options.picture.supersample,
                             options.picture.filter);
}

Result writeTurntableFrames(const RenderOptions& options, const Scene& scene, const DrawingSize& size) {
    const int32_t frameCount = turntableFrameCount(options.picture);
    float low[3] = {}, high[3] = {}, centre[3] = {};
    scene.visibleBounds(low, high);
    centreOf(low, high, centre);
    const bool numberedFrames = namesNumberedFrames(options.outputPath);
    MovieFile movie;
    if (!numberedFrames) {
        const Result opened =
            movie.open(options.outputPath, options.width, options.height, options.picture.framesPerSecond);
        if (!opened.ok())
            return opened;
    }
    for (int32_t frame = 0; frame < frameCount; ++frame) {
        FlyCamera pose = turntablePose(flyCamera, centre, frame, frameCount);
        updateForPicture(pose, size);
        const std::vector<uint8_t> picture = drawPicture(options, pose, scene, size);
        std::string framePath;
        const Result written =
            numberedFrames && numberedFramePath(options.outputPath, frame, framePath)
                ? writePicturePng(framePath, picture, options.width, options.height, pngChannels(options))
                : movie.addFrame(picture);
        if (!written.ok())
            return written;
    }
    return numberedFrames ? Result{} : movie.finish();
}

Result writeOutput(const RenderOptions& options, const Scene& scene, const DrawingSize& size) {
    if (options.picture.turntableSeconds > 0.0)
        return writeTurntableFrames(options, scene, size);
    return writePicturePng(options.outputPath, drawPicture(options, flyCamera, scene, size), options.width,
                           options.height, pngChannels(options));
}

int renderFiles(const RenderOptions& options, const DrawingSize& size) {
    Scene scene;
    if (!loadScene(options, scene))
        return 1;
    placeCamera(options, scene, size);
    if (!options.outputPath.empty()) {
        // The first frame also pays for the driver's shader compilation.
        const Result written = writeOutput(options, scene, size);
        if (!written.ok()) {
            std::fprintf(stderr, "filumen-render: %s\n", written.failure.c_str());
            return 1;
        }
    }
    if (options.frames > 0) {
        const FrameInputs frame{flyCamera, renderSettings, size.tileWidth, size.tileHeight, scene,
                                pictureLayout(options)};
        if (options.outputPath.empty())
            renderPasses(frame);
        timeFrames(options, frame);
    }
    return 0;
}

// The render target and resources for tiles of the size given (--tile-size, at most the
// picture's), else for the largest tile the GL takes: the whole picture when it can. A tile the
// GL refuses the memory for is halved, down to a quarter megapixel, before the failure stands.
Result createTileTargets(const RenderOptions& options, DrawingSize& size) {
    const bool tileSizeGiven = options.picture.tileWidth > 0;
    PictureTile tile{0, 0, std::min(options.picture.tileWidth, size.pictureWidth),
                     std::min(options.picture.tileHeight, size.pictureHeight)};
    if (!tileSizeGiven) {
        const PictureLimits limits = queryPictureLimits();
        tile = largestTile(size.pictureWidth, size.pictureHeight, limits.maxWidth, limits.maxHeight, limits.maxPixels);
    }
    for (;;) {
        setClientArea(tile.width, tile.height);
        Result created = createOffscreenBackBuffer(tile.width, tile.height);
        if (created.ok())
            created = createRenderResources();
        const int64_t halvedPixels = int64_t(tile.width) * tile.height / 2;
        if (created.ok() || tileSizeGiven || halvedPixels < 512 * 512) {
            size.tileWidth = tile.width;
            size.tileHeight = tile.height;
            return created;
        }
        releaseRenderResources();
        releaseOffscreenBackBuffer();
        tile = largestTile(tile.width, tile.height, tile.width, tile.height, halvedPixels);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    int commandLineStatus =
        finishCommandLine(parseRenderOptions(argc, argv, options, renderSettings), "filumen-render", renderUsage().c_str());
    if (commandLineStatus >= 0)
        return commandLineStatus;
    GLFWwindow* window = createOffscreenContext();
    if (window == nullptr)
        return 1;
    // The camera's aspect ratio and the resources follow the client size.
    setClientArea(options.width, options.height);
    int status = 1;
    DrawingSize size = supersampledPicture(options);
    Result created = createDeviceAndShaders(window);
    if (created.ok())
        created = createTileTargets(options, size);
    if (created.ok())
        status = renderFiles(options, size);
    else
        std::fputs(created.failure.c_str(), stderr);
    releaseRenderResources();
    releaseShaderPrograms();
    releaseDevice();
    destroyOffscreenContext(window);
    return status;
}
