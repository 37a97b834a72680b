#include "app/DataLoad.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/BackgroundLoad.h"
#include "platform/Window.h"
#include "render/LineGeometryUpload.h"
#include "ui/RecentFiles.h"
#include "ui/ToolBox.h"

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

// The context in which the loader's worker creates the buffers of a load; shares them with the
// main context.
GLFWwindow* uploadContext = nullptr;

// The buffers of the last load the worker staged. The worker writes them while it runs; the main
// thread takes them over or releases them only once the worker has ended.
LineGeometryState stagedGeometry;

// The loader's completion, on its worker: filling the buffers costs seconds for a large dataset,
// which the frames on the main thread must not wait for. The failures are the messages the tool
// box shows.
void stageOnWorker(FinishedLoad& load, const LoadProgress& progress) {
    const std::string& fileName = load.dataset.fileName;
    try {
        CurrentContext current(uploadContext);
        stageLineGeometry(stagedGeometry, load.vertices, load.indices, progress);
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

void showLoadedData(FinishedLoad& load) {
    const std::string fileName = load.dataset.fileName;
    try {
        if (!replaceCurrentDataset(std::move(load.dataset), stagedGeometry)) {
            reportLoadFailure("file " + fileName + " holds no polylines");
            return;
        }
        lastLoadedFile = load.path;
        rememberRecentFile(load.path);
        reportLoadWarnings(currentDataset.loadWarnings);
    } catch (const GeometryUploadFailure& failure) {
        reportLoadFailure(cannotBeDrawn(fileName, failure));
    }
}

std::string ignoredDropsMessage(int count) {
    const std::string others =
        count == 2 ? "the other was ignored" : "the other " + std::to_string(count - 1) + " were ignored";
    return "only the first of " + std::to_string(count) + " dropped files is loaded; " + others;
}

}  // namespace

BackgroundLoader& dataLoader() {
    static BackgroundLoader loader(loadLineDataFileWithProgress, stageOnWorker);
    return loader;
}

Result startDataLoads(GLFWwindow* mainWindow) {
    uploadContext = openSharedGlContext(mainWindow);
    return uploadContext != nullptr ? Result{} : Result{"Failed to create the upload context\n"};
}

void requestDataLoad(const std::string& path) { dataLoader().start(path); }

void finishDataLoad() {
    std::optional<FinishedLoad> load = dataLoader().takeFinished();
    if (!load) {
        return;
    }
    switch (load->outcome) {
    case LoadOutcome::Loaded:
        showLoadedData(*load);
        break;
    case LoadOutcome::Failed:
        releaseStagedGeometry(stagedGeometry);
        reportLoadFailure(load->failure);
        break;
    case LoadOutcome::Cancelled:
        // A load cancelled after its worker had staged it, or one it replaced, left buffers.
        releaseStagedGeometry(stagedGeometry);
        break;
    }
}

void loadDroppedFiles(int count, const char** paths) {
    if (count < 1) {
        return;
    }
    requestFileLoad(paths[0]);
    if (count > 1) {
        loadMessage = ignoredDropsMessage(count);
    }
}

void endDataLoads() {
    dataLoader().cancelAndWait();
    releaseStagedGeometry(stagedGeometry);
    closeSharedGlContext(uploadContext);
    uploadContext = nullptr;
}
