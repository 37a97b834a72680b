#include "app/DataLoad.h"

#include <new>
#include <optional>
#include <string>

#include "data/BackgroundLoad.h"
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

void showLoadedData(FinishedLoad& load) {
    const std::string fileName = load.dataset.fileName;
    try {
        if (!replaceCurrentDataset(std::move(load.dataset), load.vertices, load.indices)) {
            reportLoadFailure("file " + fileName + " holds no polylines");
            return;
        }
        lastLoadedFile = load.path;
        rememberRecentFile(load.path);
        reportLoadWarnings(currentDataset.loadWarnings);
    } catch (const GeometryUploadFailure& failure) {
        reportLoadFailure("file " + fileName + " cannot be drawn: " + oneLine(failure.what()));
    } catch (const std::bad_alloc&) {
        reportLoadFailure("not enough memory to draw file " + fileName);
    }
}

std::string ignoredDropsMessage(int count) {
    const std::string others =
        count == 2 ? "the other was ignored" : "the other " + std::to_string(count - 1) + " were ignored";
    return "only the first of " + std::to_string(count) + " dropped files is loaded; " + others;
}

}  // namespace

BackgroundLoader& dataLoader() {
    static BackgroundLoader loader;
    return loader;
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
        reportLoadFailure(load->failure);
        break;
    case LoadOutcome::Cancelled:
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

void endDataLoads() { dataLoader().cancelAndWait(); }
