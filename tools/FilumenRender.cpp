// filumen-render: renders line-data files offscreen, together in one scene, with the viewer's
// renderer and shaders, writes the picture as PNG and times the frame passes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "camera/FlyCamera.h"
#include "platform/ClientArea.h"
#include "platform/OffscreenContext.h"
#include "render/FramePasses.h"
#include "render/OffscreenTarget.h"
#include "render/PictureFile.h"
#include "render/RenderSettings.h"
#include "render/Renderer.h"
#include "render/Scene.h"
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
    drawBackgroundPass();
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
                options.width, options.height, frame.settings.layerCount, static_cast<unsigned long long>(indices));
    printFigures("clear", times.clear);
    printFigures("tubes", times.tubes);
    printFigures("resolve", times.resolve);
    printFigures("total", times.total);
}

void placeCamera(const RenderOptions& options, const Scene& scene) {
    flyCamera.position = Float4{options.position[0], options.position[1], options.position[2], 1.0f};
    flyCamera.yaw = options.yaw;
    flyCamera.pitch = options.pitch;
    // The framing fits the box to the picture's aspect ratio, which the camera takes from the
    // client size when it updates.
    flyCamera.update(0.0f);
    float low[3], high[3];
    if (options.frame && scene.visibleBounds(low, high)) {
        flyCamera.frameBox(low, high);
        flyCamera.update(0.0f);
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

int renderFiles(const RenderOptions& options) {
    Scene scene;
    if (!loadScene(options, scene))
        return 1;
    placeCamera(options, scene);
    const FrameInputs frame{flyCamera, renderSettings, options.width, options.height, scene};
    // The first frame also pays for the driver's shader compilation.
    renderPasses(frame);
    if (options.frames > 0)
        timeFrames(options, frame);
    if (!options.outputPath.empty()) {
        const Result written =
            writePicturePng(options.outputPath, readOffscreenBackBuffer(), offscreenWidth(), offscreenHeight());
        if (!written.ok()) {
            std::fprintf(stderr, "filumen-render: %s\n", written.failure.c_str());
            return 1;
        }
    }
    return 0;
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
    Result created = createDeviceAndShaders(window);
    if (created.ok())
        created = createOffscreenBackBuffer(options.width, options.height);
    if (created.ok())
        created = createRenderResources();
    if (created.ok())
        status = renderFiles(options);
    else
        std::fputs(created.failure.c_str(), stderr);
    releaseRenderResources();
    releaseShaderPrograms();
    releaseDevice();
    destroyOffscreenContext(window);
    return status;
}
