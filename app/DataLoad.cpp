#include "app/DataLoad.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/BackgroundLoad.h"
#include "app/GpuWorker.h"
#include "formats/LineDataFile.h"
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

// Address space the driver needs free to draw: the software renderer takes working memory for
// each draw without checking that it got it (see platform/AddressSpace.h). A dataset whose buffers
// leave less than this is refused, not drawn into a crash. 256 MiB is several times what a frame of
// the largest datasets was seen to take, and nothing without an address-space limit.
constexpr size_t drawWorkingMemory = size_t(256) << 20;

// The loader reads files on a thread of its own; it is the only loader of the viewer.
BackgroundLoader& dataLoader() {
    static BackgroundLoader loader(loadLineDataFile);
    return loader;
}

// The load the loader runs and when it started; the loads asked for behind it, in order.
DataLoadRequest runningLoad;
std::chrono::steady_clock::time_point runningLoadStart;
std::deque<DataLoadRequest> waitingLoads;

void startLoad(const DataLoadRequest& request) {
    runningLoad = request;
    runningLoadStart = std::chrono::steady_clock::now();
    dataLoader().start(request.path, request.valueName);
}

// The next file is read while the previous one is uploaded.
void startNextWaitingLoad() {
    if (dataLoader().busy() || waitingLoads.empty()) {
        return;
    }
    const DataLoadRequest next = waitingLoads.front();
    waitingLoads.pop_front();
    startLoad(next);
}

// A load that was read, while the GPU worker fills its buffers: that costs seconds for a large
// dataset, which the frames on the main thread must not wait for. The GPU worker writes staged,
// failure and done; the main thread reads them only once it has seen done, and keeps the upload
// until then, even when it was dropped (a cancel, a Replace asked for meanwhile).
struct Upload {
    DataLoadRequest request;
    FinishedLoad load;
    LoadProgress progress;  // its cancelRequested stops the worker between the two buffers
    LineGeometryState staged;
    std::string failure;    // what to tell the user; empty after success or a cancel
    bool dropped = false;
    std::chrono::steady_clock::time_point loadStart;  // when the loader began reading the file
    std::chrono::steady_clock::time_point startTime;  // of the upload
    std::atomic<bool> done{false};
};
std::unique_ptr<Upload> upload;

// On the GPU worker. Every failure becomes the message the tool box shows: nothing may escape.
void stageUpload(Upload& job) {
    const std::string& fileName = job.load.dataset.fileName;
    try {
        stageLineGeometry(job.staged, job.load.dataset, job.load.indices, job.load.polylines, job.progress);
    } catch (const GeometryUploadFailure& failure) {
        job.failure = cannotBeDrawn(fileName, failure);
    } catch (const std::bad_alloc&) {
        job.failure = "not enough memory to draw file " + fileName;
    } catch (const LoadCancelled&) {
    }
    // The buffers hold them now (assigning {} would keep the memory).
    job.load.indices = std::vector<uint32_t>();
    job.load.polylines = std::vector<PolylineRecord>();
    job.done.store(true, std::memory_order_release);
}

void startUpload(FinishedLoad&& load, const DataLoadRequest& request) {
    upload = std::make_unique<Upload>();
    upload->request = request;
    upload->load = std::move(load);
    upload->loadStart = runningLoadStart;
    upload->startTime = std::chrono::steady_clock::now();
    Upload* job = upload.get();
    if (!postToGpuWorker([job] { stageUpload(*job); })) {
        job->failure = "file " + job->load.dataset.fileName + " cannot be drawn: the GPU worker is not running";
        job->done = true;
    }
}

void dropUpload() {
    if (upload) {
        upload->dropped = true;
        upload->progress.cancelRequested = true;
    }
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

// Scripts and tests wait for this line to know that the data are in the scene; flushed, since
// standard output is a pipe for them.
struct LoadedCounts {
    int64_t vertices = 0;
    size_t polylines = 0;
};

void announceLoaded(const std::string& fileName, LoadedCounts counts,
                    std::chrono::steady_clock::time_point loadStart) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - loadStart;
    std::printf("loaded %s: %lld vertices, %zu polylines in %.2f s\n", fileName.c_str(),
                static_cast<long long>(counts.vertices), counts.polylines, elapsed.count());
    std::fflush(stdout);
}

// Adds the uploaded dataset to scene, or says why not. Returns whether datasets' buffers were
// released.
bool showUploadedData(Upload& job, Scene& scene, UserMessages& messages) {
    FinishedLoad& load = job.load;
    const std::string fileName = load.dataset.fileName;
    const std::vector<std::string> warnings = load.dataset.loadWarnings;
    if (!job.failure.empty()) {
        messages.report(MessageKind::LoadFailure, job.failure);
        return false;
    }
    if (job.staged.vertexBuffer == 0) {
        messages.report(MessageKind::LoadFailure, "file " + fileName + " holds no polylines");
        return false;
    }
    if (!addressSpaceHasRoom(drawWorkingMemory)) {
        messages.report(MessageKind::LoadFailure, "not enough memory to draw file " + fileName);
        return false;
    }
    // The dataset moves into the scene below.
    const LoadedCounts counts{load.dataset.vertexCount, load.dataset.polylines.size()};
    bool released = false;
    try {
        if (job.request.mode == LoadMode::Reread) {
            // A dataset removed while it was read again is not brought back.
            released = scene.replaceData(job.request.dataset, std::move(load.dataset), job.staged);
        } else {
            const DatasetId added = scene.add(load.path, std::move(load.dataset), job.staged);
            // Only once the new dataset is in: a failed add leaves the old ones shown.
            if (job.request.mode == LoadMode::Replace) {
                released = removeAllBut(scene, added);
            }
        }
    } catch (const GeometryUploadFailure& failure) {
        messages.report(MessageKind::LoadFailure, cannotBeDrawn(fileName, failure));
        return false;
    }
    announceLoaded(fileName, counts, job.loadStart);
    lastLoadedFile = load.path;
    rememberRecentFile(load.path);
    for (const std::string& warning : warnings) {
        messages.report(MessageKind::LoadWarning, warning);
    }
    return released;
}

}  // namespace

void requestDataLoad(const DataLoadRequest& request) {
    if (request.mode == LoadMode::Replace) {
        waitingLoads.clear();
        dropUpload();
        startLoad(request);
        return;
    }
    waitingLoads.push_back(request);
    startNextWaitingLoad();
}

void cancelDataLoads() {
    waitingLoads.clear();
    dataLoader().cancel();
    dropUpload();
}

bool dataLoadsBusy() { return dataLoader().busy() || upload != nullptr || !waitingLoads.empty(); }

std::optional<LoadFigures> dataLoadFigures() {
    if (upload && !upload->done.load(std::memory_order_acquire)) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - upload->startTime;
        LoadFigures figures;
        figures.fileName = upload->load.dataset.fileName;
        figures.seconds = elapsed.count();
        figures.cancelling = upload->dropped;
        figures.phase = LoadPhase::Uploading;
        return figures;
    }
    if (dataLoader().busy()) {
        return dataLoader().figures();
    }
    return std::nullopt;
}

bool finishDataLoad(Scene& scene, UserMessages& messages) {
    // One upload at a time: a load read meanwhile waits in the loader until this one is done.
    if (!upload) {
        if (std::optional<FinishedLoad> load = dataLoader().takeFinished()) {
            if (load->outcome == LoadOutcome::Loaded) {
                startUpload(std::move(*load), runningLoad);
            } else if (load->outcome == LoadOutcome::Failed) {
                messages.report(MessageKind::LoadFailure, load->failure);
            }
        }
    }
    bool released = false;
    if (upload && upload->done.load(std::memory_order_acquire)) {
        if (!upload->dropped) {
            released = showUploadedData(*upload, scene, messages);
        }
        // Buffers not taken by the scene: a dropped upload, a refused dataset.
        released = released || upload->staged.vertexBuffer != 0;
        releaseLineGeometry(upload->staged);
        upload.reset();
    }
    startNextWaitingLoad();
    return released;
}

void endDataLoads() {
    waitingLoads.clear();
    dataLoader().cancelAndWait();
    dropUpload();
    if (upload) {
        // The GPU worker runs its tasks in order: once this returns, the upload is done.
        runOnGpuWorker([] {});
        releaseLineGeometry(upload->staged);
        upload.reset();
    }
}
