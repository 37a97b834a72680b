/*
 * Keeps a list of datasets, each holding its CPU lines and its GL objects, and ends every change
 * of that list in placeDatasets, which recomputes the common frame, the placements and the length
 * extremes and then takes a new revision. addFile and addGroup build the data, stage its buffers
 * and hand both to add. add and replaceData empty the caller's staged state before anything can
 * fail, and touch the list only once the GL objects are complete. Visibility and colour changes
 * only take a new revision; selection takes none.
 */
#include "render/Scene.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "data/RealUnitLines.h"
#include "formats/LineDataFile.h"
#include "render/GlCheck.h"

namespace {

// Revisions are unique across scenes, so that a frame kept from one scene never passes for
// another's.
std::atomic<uint64_t> lastRevision{0};

void releaseDataset(SceneDataset& dataset) {
    releaseLineGeometry(dataset.geometry);
    releaseGlBuffer(dataset.constantBuffer);
}

GLuint createConstantBuffer() {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    // The storage is immutable in size and starts undefined; GL_DYNAMIC_STORAGE_BIT is what lets
    // glNamedBufferSubData rewrite it later.
    glNamedBufferStorage(buffer, sizeof(DatasetConstants), nullptr, GL_DYNAMIC_STORAGE_BIT);
    labelGlObject(GL_BUFFER, buffer, "datasetConstants");
    const Result result = checkGl("Failed to create dataset constant buffer\n");
    if (!result.ok()) {
        // The name has not reached the dataset yet, so the catch block in add could not release
        // it.
        releaseGlBuffer(buffer);
        throw GeometryUploadFailure(result.failure);
    }
    return buffer;
}

}  // namespace

Scene::~Scene() { clear(); }

// The pre-increment hands out 1 first, so revision 0 belongs to scenes that have never changed.
void Scene::changed() { revisionCount = ++lastRevision; }

DatasetId Scene::add(const std::string& path, LineDataset&& data, LineGeometryState& staged) {
    // Ownership moves by copy and reset, so a caller that later releases its staged state cannot
    // delete buffers the scene now holds.
    LineGeometryState geometry = staged;
    staged = LineGeometryState{};
    auto dataset = std::make_unique<SceneDataset>();
    dataset->geometry = geometry;
    try {
        if (!completeStagedGeometry(dataset->geometry))
            return 0;
        dataset->constantBuffer = createConstantBuffer();
    } catch (...) {
        // Destroying a SceneDataset frees its CPU data but no GL objects, so they are released by
        // hand before the exception leaves.
        releaseDataset(*dataset);
        throw;
    }
    // The id is taken after the last GL step, so a failed add uses none up. Counting starts at 1,
    // which leaves 0 to mean no dataset.
    dataset->id = ++lastId;
    dataset->path = path;
    dataset->data = std::move(data);
    entries.push_back(std::move(dataset));
    selectedId = lastId;
    placeDatasets();
    return lastId;
}

bool Scene::replaceData(DatasetId id, LineDataset&& data, LineGeometryState& staged) {
    LineGeometryState geometry = staged;
    staged = LineGeometryState{};
    SceneDataset* dataset = findEntry(id);
    if (dataset == nullptr || !completeStagedGeometry(geometry)) {
        releaseLineGeometry(geometry);
        return false;
    }
    // The old buffers go only after the new ones are complete, so a false return leaves the
    // dataset drawable. The constant buffer stays, as its size does not depend on the data.
    releaseLineGeometry(dataset->geometry);
    dataset->geometry = geometry;
    dataset->data = std::move(data);
    placeDatasets();
    return true;
}

DatasetId Scene::addFile(const std::string& path, const std::string& valueName) {
    LineDataset data;
    loadLineDataFile(data, path, valueName);
    LineGeometryState geometry;
    if (!createLineGeometry(geometry, data))
        return 0;
    return add(path, std::move(data), geometry);
}

DatasetId Scene::addGroup(DatasetId source, size_t group) {
    const SceneDataset* entry = find(source);
    if (entry == nullptr || group >= entry->data.groups.size()) {
        return 0;
    }
    LineDataset data = groupDataset(entry->data, group);
    LineGeometryState geometry;
    if (!createLineGeometry(geometry, data))
        return 0;
    // The list holds pointers, so entry and its path stay where they are while add grows it.
    return add(entry->path, std::move(data), geometry);
}

void Scene::remove(DatasetId id) {
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const auto& entry) { return entry->id == id; });
    if (found == entries.end())
        return;
    releaseDataset(**found);
    entries.erase(found);
    // Removing the selected dataset selects the last one left: with 1, 2 and 3 listed and 2
    // selected, removing 2 selects 3. Removing another keeps the selection.
    if (selectedId == id)
        selectedId = entries.empty() ? 0 : entries.back()->id;
    placeDatasets();
}

void Scene::clear() {
    for (const auto& entry : entries)
        releaseDataset(*entry);
    entries.clear();
    selectedId = 0;
    placeDatasets();
}

void Scene::setVisible(DatasetId id, bool visible) {
    SceneDataset* dataset = findEntry(id);
    // Setting the value it already has takes no new revision, so a kept picture stays valid.
    if (dataset == nullptr || dataset->visible == visible)
        return;
    dataset->visible = visible;
    changed();
}

void Scene::setStaticColor(DatasetId id, const float* color) {
    SceneDataset* dataset = findEntry(id);
    if (dataset == nullptr)
        return;
    // With nullptr the stored colour keeps its old values and is merely switched off.
    dataset->useStaticColor = color != nullptr;
    if (color != nullptr)
        std::copy(color, color + 3, dataset->staticColor);
    changed();
}

void Scene::select(DatasetId id) { selectedId = find(id) != nullptr ? id : 0; }

const SceneDataset* Scene::find(DatasetId id) const {
    for (const auto& entry : entries) {
        if (entry->id == id)
            return entry.get();
    }
    return nullptr;
}

// The cast only takes off the const that find added; the entries own non-const datasets.
SceneDataset* Scene::findEntry(DatasetId id) { return const_cast<SceneDataset*>(find(id)); }

// Every dataset counts, hidden ones too, so that hiding one neither moves nor recolours the rest.
void Scene::placeDatasets() {
    std::vector<const LineDataset*> all;
    for (const auto& entry : entries)
        all.push_back(&entry->data);
    worldFrame = makeWorldFrame(all);
    lengthMaxima = SceneLengths{};
    bool anyPolylines = false;
    for (const auto& entry : entries) {
        entry->placement = placeInFrame(entry->data, worldFrame);
        const float scale = entry->placement.scale;
        // Lengths are compared in units of the common frame: a segment of 10 at scale 0.5 counts
        // as 5.
        lengthMaxima.maxSegmentLength = std::max(lengthMaxima.maxSegmentLength, entry->data.maxSegmentLength * scale);
        lengthMaxima.maxNeighbourLengthSum =
            std::max(lengthMaxima.maxNeighbourLengthSum, entry->data.maxNeighbourLengthSum * scale);
        const LineGeometryState& geometry = entry->geometry;
        if (geometry.polylineCount > 0) {
            // The first dataset with polylines sets the minimum outright, so the starting value of
            // SceneLengths never enters the comparison. Datasets without polylines are passed
            // over.
            const bool first = !anyPolylines;
            lengthMaxima.minPolylineLength = first ? geometry.minPolylineLength * scale
                                                   : std::min(lengthMaxima.minPolylineLength, geometry.minPolylineLength * scale);
            lengthMaxima.maxPolylineLength = std::max(lengthMaxima.maxPolylineLength, geometry.maxPolylineLength * scale);
            anyPolylines = true;
        }
    }
    changed();
}

bool Scene::visibleBounds(float low[3], float high[3]) const {
    bool any = false;
    for (const auto& entry : entries) {
        if (!entry->visible || entry->data.vertexCount <= 0)
            continue;
        float ownLow[3], ownHigh[3];
        placedBounds(entry->data, entry->placement, ownLow, ownHigh);
        for (int axis = 0; axis < 3; ++axis) {
            // The first dataset counted overwrites low and high, so callers need not initialise
            // them; when the result is false they are left as they came.
            low[axis] = any ? std::min(low[axis], ownLow[axis]) : ownLow[axis];
            high[axis] = any ? std::max(high[axis], ownHigh[axis]) : ownHigh[axis];
        }
        any = true;
    }
    return any;
}

SceneTotals visibleTotals(const Scene& scene) {
    SceneTotals totals;
    for (const auto& entry : scene.datasets()) {
        if (!entry->visible)
            continue;
        ++totals.datasets;
        totals.polylines += int64_t(entry->data.polylines.size());
        totals.vertices += entry->data.vertexCount;
        totals.lines += entry->data.lineCount;
    }
    return totals;
}
