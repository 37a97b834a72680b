/*
 * Keeps what each dataset draws in step with one global set of criteria. A job is filled on the
 * main thread from the datasets that lag behind, worked through on the worker, and taken into the
 * scene by a later call on the main thread. The record of what each dataset last received decides
 * which ones lag, and it is written only when a job is taken. At most one job is under way, so
 * changes made meanwhile are picked up by the next one.
 */
#include "app/PolylineFilter.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/GpuWorker.h"
#include "data/LineGeometry.h"
#include "formats/LineFileOutput.h"
#include "formats/WrittenLines.h"
#include "render/GlCheck.h"
#include "render/LineGeometryUpload.h"
#include "ui/UserMessages.h"

// The worker never reads this: each job carries its own converted copy, so it may change while a
// selection runs.
PolylineCriteria polylineCriteria;

namespace {

// What the worker is given for one dataset and what it makes of it.
struct DatasetSelection {
    DatasetId id = 0;
    const LineDataset* data = nullptr;  // the scene's; it stays while the job runs
    GLuint vertexBuffer = 0;            // identifies the geometry the selection was made for
    PolylineCriteria criteria;          // in the dataset's own units
    bool measureRanges = false;
    bool rebuild = false;  // false: the dataset draws every polyline and is to go on doing so
    PolylineRanges ranges;
    std::vector<uint8_t> shown;
    // Created on the worker; it must end up either with the scene or released, since nothing else
    // holds its name.
    GLuint indexBuffer = 0;
    uint32_t indexCount = 0;
    std::string failure;
};

// The worker alone writes the datasets until done is set, and the main thread reads the results
// only after that or after waiting for the worker.
struct SelectionJob {
    std::vector<DatasetSelection> datasets;
    std::atomic<bool> done{false};
};

// What each dataset's drawn polylines follow.
struct AppliedSelection {
    GLuint vertexBuffer = 0;
    PolylineCriteria criteria;
    std::optional<PolylineRanges> ranges;
};

std::shared_ptr<SelectionJob> runningJob;
// Touched by the main thread only, so it needs no lock.
std::map<DatasetId, AppliedSelection> applied;

// On the worker.
void select(DatasetSelection& dataset) {
    // An exception is kept as text in its own dataset, so the others in the job are still selected
    // and done is still set.
    try {
        if (dataset.measureRanges)
            dataset.ranges = measurePolylineRanges(*dataset.data);
        // The ranges are measured before this return because the sliders need them even for a
        // dataset that draws everything.
        if (!dataset.rebuild)
            return;
        dataset.shown = selectPolylines(*dataset.data, dataset.criteria);
        std::vector<uint32_t> indices;
        shownPolylineIndices(*dataset.data, dataset.shown, indices);
        dataset.indexBuffer = createIndexBuffer(indices, size_t(dataset.data->vertexCount));
        dataset.indexCount = uint32_t(indices.size());
    } catch (const std::exception& error) {
        dataset.failure = error.what();
    }
}

// The criteria are compared in the dataset's own units, after conversion with the scene frame.
bool needsSelection(const SceneDataset& dataset, const PolylineCriteria& criteria) {
    const auto found = applied.find(dataset.id);
    return found == applied.end() || found->second.vertexBuffer != dataset.geometry.vertexBuffer ||
           found->second.criteria != criteria;
}

void startSelection(const Scene& scene) {
    auto job = std::make_shared<SelectionJob>();
    for (const auto& entry : scene.datasets()) {
        PolylineCriteria criteria = criteriaForDataset(polylineCriteria, entry->data, scene.frame());
        if (!needsSelection(*entry, criteria))
            continue;
        DatasetSelection& dataset = job->datasets.emplace_back();
        dataset.id = entry->id;
        dataset.data = &entry->data;
        dataset.vertexBuffer = entry->geometry.vertexBuffer;
        dataset.criteria = std::move(criteria);
        const auto found = applied.find(entry->id);
        // Ranges depend on the geometry alone, so changed criteria by themselves do not measure
        // them again.
        dataset.measureRanges = found == applied.end() || found->second.vertexBuffer != dataset.vertexBuffer;
        // Criteria that select everything still need a rebuild when an earlier filter left a shown
        // list; without it the dataset would stay filtered.
        dataset.rebuild = !(dataset.criteria.selectsEverything() && entry->shown.empty());
    }
    if (job->datasets.empty())
        return;
    const bool posted = postToGpuWorker([job] {
        for (DatasetSelection& dataset : job->datasets)
            select(dataset);
        job->done = true;
    });
    // If the post is refused, nothing is recorded as applied, so the next frame finds the same
    // datasets lagging and tries again.
    if (posted)
        runningJob = job;
}

void takeSelection(Scene& scene, SelectionJob& job) {
    for (DatasetSelection& dataset : job.datasets) {
        const SceneDataset* entry = scene.find(dataset.id);
        // These indices fit only the geometry they were made from; for a dataset gone or read
        // again they are dropped and their buffer released.
        if (entry == nullptr || entry->geometry.vertexBuffer != dataset.vertexBuffer) {
            releaseGlBuffer(dataset.indexBuffer);
            continue;
        }
        // A selection that failed (the GL refused the buffer) keeps what is drawn; it is not tried
        // again until the criteria change, rather than once a frame.
        AppliedSelection& record = applied[dataset.id];
        if (dataset.measureRanges)
            record.ranges = dataset.ranges;
        // Recorded even when no rebuild was needed, or the same dataset would be put in a new job
        // every frame.
        record.vertexBuffer = dataset.vertexBuffer;
        record.criteria = dataset.criteria;
        if (dataset.rebuild && dataset.failure.empty())
            scene.showPolylines(dataset.id, std::move(dataset.shown), dataset.indexBuffer, dataset.indexCount);
    }
}

void forgetRemovedDatasets(const Scene& scene) {
    for (auto it = applied.begin(); it != applied.end();)
        it = scene.find(it->first) == nullptr ? applied.erase(it) : std::next(it);
}

}  // namespace

// Taking comes before starting: if a limit moved from 10 to 20 during a job, the record now says
// 10, differs from 20, and a new job starts in this same call.
void updatePolylineFilter(Scene& scene) {
    if (runningJob && runningJob->done) {
        takeSelection(scene, *runningJob);
        runningJob.reset();
    }
    forgetRemovedDatasets(scene);
    if (!runningJob)
        startSelection(scene);
}

bool polylineFilterRunning() { return runningJob != nullptr; }

void waitForPolylineFilter(Scene& scene) {
    if (!runningJob)
        return;
    // The worker runs its tasks in order: once this one has run, the selection has ended.
    runOnGpuWorker([] {});
    takeSelection(scene, *runningJob);
    runningJob.reset();
}

void endPolylineFilter() {
    if (!runningJob)
        return;
    // Releasing on the worker queues this behind the selection, so the buffers it made already
    // exist when they are deleted.
    runOnGpuWorker([job = runningJob] {
        for (DatasetSelection& dataset : job->datasets)
            releaseGlBuffer(dataset.indexBuffer);
    });
    runningJob.reset();
    applied.clear();
}

std::optional<PolylineRanges> visiblePolylineRanges(const Scene& scene) {
    std::optional<PolylineRanges> ranges;
    for (const auto& entry : scene.datasets()) {
        const auto found = applied.find(entry->id);
        if (!entry->visible || found == applied.end() || !found->second.ranges)
            continue;
        const PolylineRanges& own = *found->second.ranges;
        // The first measured dataset is copied whole, as merging into zeros could pull the minimum
        // down to 0. Lengths of 2 to 10 and 5 to 40 then merge to 2 to 40.
        if (!ranges) {
            ranges = own;
            continue;
        }
        ranges->minLength = std::min(ranges->minLength, own.minLength);
        ranges->maxLength = std::max(ranges->maxLength, own.maxLength);
        ranges->minValue = std::min(ranges->minValue, own.minValue);
        ranges->maxValue = std::max(ranges->maxValue, own.maxValue);
    }
    return ranges;
}

void saveShownPolylines(const Scene& scene, const std::string& path, bool replaceExisting, UserMessages& messages) {
    WrittenLines lines;
    for (const auto& entry : scene.datasets()) {
        if (!entry->visible)
            continue;
        WrittenLines own = writtenLinesOf(entry->data, entry->shown);
        // The value name is settled by the first dataset that contributes polylines, even if its
        // name is empty; a dataset without polylines can still supply one before that.
        if (lines.polylines.empty() && lines.valueName.empty())
            lines.valueName = own.valueName;
        for (WrittenPolyline& polyline : own.polylines)
            lines.polylines.push_back(std::move(polyline));
    }
    try {
        const std::vector<OutputFile> files = lineFileOutputs(path, lines, TrkGrid{});
        // One path can lead to several files, so they are all checked before the first is written.
        const std::string existing = replaceExisting ? std::string() : firstExistingOutput(files);
        if (!existing.empty()) {
            messages.report(MessageKind::SavedLines, "Not saved: " + existing + " exists");
            return;
        }
        const std::string failure = writeOutputFiles(files);
        messages.report(MessageKind::SavedLines, failure.empty() ? "Saved " + std::to_string(lines.polylines.size()) +
                                                                       " polylines: " + path
                                                                 : "Saving failed: " + failure);
    } catch (const std::exception& error) {
        messages.report(MessageKind::SavedLines, std::string("Saving failed: ") + error.what());
    }
}
