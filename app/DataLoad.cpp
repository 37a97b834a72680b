#include "app/DataLoad.h"

#include <deque>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/BackgroundLoad.h"
#include "app/GpuWorker.h"
#include "platform/AddressSpace.h"
#include "render/LineGeometryUpload.h"
#include "render/Scene.h"
#include "ui/RecentFiles.h"
#include "ui/UserMessages.h"

std::string lastLoadedFile;

namespace {

// The GL message is two lines ("Failed to create vertex buffer", "GL error 0x0505"); the tool box
// shows one.
std::string oneLine(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end)) {
        text.replace(end, 1, ": ");
    }
    return text;
}

std::string cannotBeDrawn(const std::string& fileName, const GeometryUploadFailure& failure) {
    return "file " + fileName + " cannot be drawn: " + oneLine(failure.what());
}

// The buffers of the last load the worker staged. The worker writes them while it runs; the main
// thread takes them over or releases them only once the worker has ended.
LineGeometryState stagedGeometry;

// Address space the driver needs free to draw: the software renderer takes working memory for
// each draw without checking that it got it (see platform/AddressSpace.h). A dataset whose buffers
// leave less than this is refused, not drawn into a crash. 256 MiB is several times what a frame of
// the largest datasets was seen to take, and nothing without an address-space limit.
constexpr size_t drawWorkingMemory = size_t(256) << 20;

struct LoadRequest {
    std::string path;
    LoadMode mode = LoadMode::Add;
};
// The mode of the load the loader runs; the loads asked for behind it, in order.
LoadMode runningMode = LoadMode::Add;
std::deque<LoadRequest> waitingLoads;

void startLoad(const LoadRequest& request) {
    runningMode = request.mode;
    dataLoader().start(request.path);
}

void startNextWaitingLoad() {
    if (dataLoader().busy() || waitingLoads.empty()) {
        return;
    }
    const LoadRequest next = waitingLoads.front();
    waitingLoads.pop_front();
    startLoad(next);
}

// The loader's completion, on its worker: filling the buffers costs seconds for a large dataset,
// which the frames on the main thread must not wait for, so the GPU worker does it meanwhile. The
// failures are the messages the tool box shows.
void stageOnWorker(FinishedLoad& load, const LoadProgress& progress) {
    const std::string& fileName = load.dataset.fileName;
    try {
        runOnGpuWorker([&] { stageLineGeometry(stagedGeometry, load.vertices, load.indices, progress); });
    } catch (const GeometryUploadFailure& failure) {
        throw std::runtime_error(cannotBeDrawn(fileName, failure));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory to draw file " + fileName);
    }
    // The buffers hold them now; freeing them here spares the main thread (assigning {} would keep
    // the memory).
    load.vertices = std::vector<LineVertex>();
    load.indices = std::vector<uint32_t>();
}

void showLoadedData(FinishedLoad& load, Scene& scene, UserMessages& messages) {
    const std::string fileName = load.dataset.fileName;
    const std::vector<std::string> warnings = load.dataset.loadWarnings;
    if (stagedGeometry.vertexBuffer == 0) {
        messages.report(MessageKind::LoadFailure, "file " + fileName + " holds no polylines");
        return;
    }
    if (!addressSpaceHasRoom(drawWorkingMemory)) {
        messages.report(MessageKind::LoadFailure, "not enough memory to draw file " + fileName);
        return;
    }
    try {
        // The staged buffers are complete: a Replace can drop the old datasets before the new one
        // is added, so both are never held at once beyond the buffers already made.
        if (runningMode == LoadMode::Replace) {
            scene.clear();
        }
        scene.add(load.path, std::move(load.dataset), stagedGeometry);
    } catch (const GeometryUploadFailure& failure) {
        messages.report(MessageKind::LoadFailure, cannotBeDrawn(fileName, failure));
        return;
    }
    lastLoadedFile = load.path;
    rememberRecentFile(load.path);
    for (const std::string& warning : warnings) {
        messages.report(MessageKind::LoadWarning, warning);
    }
}

}  // namespace

BackgroundLoader& dataLoader() {
    static BackgroundLoader loader(loadLineDataFileWithProgress, stageOnWorker);
    return loader;
}

void requestDataLoad(const std::string& path, LoadMode mode) {
    if (mode == LoadMode::Replace) {
        waitingLoads.clear();
        startLoad({path, mode});
        return;
    }
    waitingLoads.push_back({path, mode});
    startNextWaitingLoad();
}

void cancelDataLoads() {
    waitingLoads.clear();
    dataLoader().cancel();
}

void finishDataLoad(Scene& scene, UserMessages& messages) {
    std::optional<FinishedLoad> load = dataLoader().takeFinished();
    if (load) {
        switch (load->outcome) {
        case LoadOutcome::Loaded:
            showLoadedData(*load, scene, messages);
            break;
        case LoadOutcome::Failed:
            messages.report(MessageKind::LoadFailure, load->failure);
            break;
        case LoadOutcome::Cancelled:
            break;
        }
        // A load cancelled after its worker had staged it, or one that was not added, left buffers.
        releaseLineGeometry(stagedGeometry);
    }
    startNextWaitingLoad();
}

void endDataLoads() {
    waitingLoads.clear();
    dataLoader().cancelAndWait();
    releaseLineGeometry(stagedGeometry);
}
