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

// The load the loader runs; the loads asked for behind it, in order.
DataLoadRequest runningLoad;
std::deque<DataLoadRequest> waitingLoads;

void startLoad(const DataLoadRequest& request) {
    runningLoad = request;
    dataLoader().start(request.path, request.valueName);
}

void startNextWaitingLoad() {
    if (dataLoader().busy() || waitingLoads.empty()) {
        return;
    }
    const DataLoadRequest next = waitingLoads.front();
    waitingLoads.pop_front();
    startLoad(next);
}

// The loader's completion, on its worker: filling the buffers costs seconds for a large dataset,
// which the frames on the main thread must not wait for, so the GPU worker does it meanwhile. The
// failures are the messages the tool box shows.
void stageOnWorker(FinishedLoad& load, LoadProgress& progress) {
    const std::string& fileName = load.dataset.fileName;
    setLoadPhase(&progress, LoadPhase::Uploading);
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

// Removes every dataset but kept; returns whether there was one.
bool removeAllBut(Scene& scene, DatasetId kept) {
    std::vector<DatasetId> others;
    for (const auto& dataset : scene.datasets()) {
        if (dataset->id != kept) {
            others.push_back(dataset->id);
        }
    }
    for (DatasetId id : others) {
        scene.remove(id);
    }
    return !others.empty();
}

// Returns whether datasets' buffers were released.
bool showLoadedData(FinishedLoad& load, Scene& scene, UserMessages& messages) {
    const std::string fileName = load.dataset.fileName;
    const std::vector<std::string> warnings = load.dataset.loadWarnings;
    if (stagedGeometry.vertexBuffer == 0) {
        messages.report(MessageKind::LoadFailure, "file " + fileName + " holds no polylines");
        return false;
    }
    if (!addressSpaceHasRoom(drawWorkingMemory)) {
        messages.report(MessageKind::LoadFailure, "not enough memory to draw file " + fileName);
        return false;
    }
    bool released = false;
    try {
        if (runningLoad.mode == LoadMode::Reread) {
            // A dataset removed while it was read again is not brought back.
            released = scene.replaceData(runningLoad.dataset, std::move(load.dataset), stagedGeometry);
        } else {
            const DatasetId added = scene.add(load.path, std::move(load.dataset), stagedGeometry);
            // Only once the new dataset is in: a failed add leaves the old ones shown.
            if (runningLoad.mode == LoadMode::Replace) {
                released = removeAllBut(scene, added);
            }
        }
    } catch (const GeometryUploadFailure& failure) {
        messages.report(MessageKind::LoadFailure, cannotBeDrawn(fileName, failure));
        return false;
    }
    lastLoadedFile = load.path;
    rememberRecentFile(load.path);
    for (const std::string& warning : warnings) {
        messages.report(MessageKind::LoadWarning, warning);
    }
    return released;
}

}  // namespace

BackgroundLoader& dataLoader() {
    static BackgroundLoader loader(loadLineDataFileWithProgress, stageOnWorker);
    return loader;
}

void requestDataLoad(const DataLoadRequest& request) {
    if (request.mode == LoadMode::Replace) {
        waitingLoads.clear();
        startLoad(request);
        return;
    }
    waitingLoads.push_back(request);
    startNextWaitingLoad();
}

void cancelDataLoads() {
    waitingLoads.clear();
    dataLoader().cancel();
}

bool finishDataLoad(Scene& scene, UserMessages& messages) {
    std::optional<FinishedLoad> load = dataLoader().takeFinished();
    bool released = false;
    if (load) {
        switch (load->outcome) {
        case LoadOutcome::Loaded:
            released = showLoadedData(*load, scene, messages);
            break;
        case LoadOutcome::Failed:
            messages.report(MessageKind::LoadFailure, load->failure);
            break;
        case LoadOutcome::Cancelled:
            break;
        }
        // A load cancelled after its worker had staged it, or one that was not added, left buffers.
        released = released || stagedGeometry.vertexBuffer != 0;
        releaseLineGeometry(stagedGeometry);
    }
    startNextWaitingLoad();
    return released;
}

void endDataLoads() {
    waitingLoads.clear();
    dataLoader().cancelAndWait();
    releaseLineGeometry(stagedGeometry);
}
