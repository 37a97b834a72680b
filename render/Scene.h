#pragma once
// The scene: every dataset the viewer shows, each owning its CPU data and its GPU objects
// together, so that adding or removing one never touches another and nothing keeps two lists in
// step by hand. The shell owns the viewer's one scene; the frame passes draw it and the windows
// read it. Datasets are placed in one common frame (data/WorldFrame.h), recomputed whenever the
// set of datasets changes; hiding one moves nothing.
//
// Every member function runs on the main thread with the GL context that owns the objects
// current; the destructor releases what is left, so a scene must end before its context.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/LineDataset.h"
#include "data/WorldFrame.h"
#include "render/FrameConstants.h"
#include "render/LineGeometryUpload.h"

using DatasetId = uint64_t;  // unique for the scene's lifetime, never 0, never reused

struct SceneDataset {
    DatasetId id = 0;
    std::string path;                 // as the load was asked for
    LineDataset data;                 // CPU side: polylines, statistics, the file's own figures
    LineGeometryState geometry;       // GPU side: buffers and input layout
    GLuint constantBuffer = 0;        // its DatasetConstants, written before each draw
    bool visible = true;
    bool useStaticColor = false;      // false: coloured by the mapping, as every other dataset
    float staticColor[3] = {1.0f, 1.0f, 1.0f};
    DatasetPlacement placement;       // in the scene's common frame
};

class Scene {
public:
    Scene() = default;
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Adds a loaded dataset with its staged buffers (LineGeometryUpload.h), which the scene takes
    // over: staged is empty afterwards in every case. Returns the new dataset's id, or 0 when
    // staged held no buffers (the file held no polylines); throws GeometryUploadFailure when the
    // GL refuses the input layout or the constant block. Either way the scene is as it was unless
    // an id is returned. The new dataset becomes the selected one.
    DatasetId add(const std::string& path, LineDataset&& data, LineGeometryState& staged);

    // Puts data and its staged buffers in place of dataset id's, which keeps its id, place in the
    // list, visibility and colour; the old data and buffers are released. staged is empty
    // afterwards in every case. Returns false, changing nothing, for an unknown id or staged
    // without buffers; throws GeometryUploadFailure as add does, with the scene unchanged.
    bool replaceData(DatasetId id, LineDataset&& data, LineGeometryState& staged);

    // Reads the file at path (loadLineDataFile) and adds it, for the tools and tests. Returns 0
    // when it holds no polylines; read failures are thrown as loadLineDataFile throws them.
    DatasetId addFile(const std::string& path, const std::string& valueName = {});

    // Adds the polylines of group `group` of dataset source (LineDataset::groups) as a dataset of
    // their own (groupDataset, data/RealUnitLines.h), under the source's path. Returns 0, adding
    // nothing, for an unknown source or group or a group without polylines; throws
    // GeometryUploadFailure as add does.
    DatasetId addGroup(DatasetId source, size_t group);

    // Releases the dataset's GPU objects and its CPU data. Unknown ids are ignored.
    void remove(DatasetId id);
    // Removes every dataset.
    void clear();

    void setVisible(DatasetId id, bool visible);
    // Draws the dataset in color alone (nullptr: by the mapping again).
    void setStaticColor(DatasetId id, const float* color);
    // The dataset whose figures the statistics window shows; 0 for none.
    void select(DatasetId id);
    DatasetId selected() const { return selectedId; }

    const std::vector<std::unique_ptr<SceneDataset>>& datasets() const { return entries; }
    const SceneDataset* find(DatasetId id) const;
    bool empty() const { return entries.empty(); }

    // Changes with everything that changes the picture: datasets added or removed, visibility,
    // colours. Unique across scenes: frames compare it to know whether their kept picture is
    // still this scene's.
    uint64_t revision() const { return revisionCount; }

    const WorldFrame& frame() const { return worldFrame; }
    SceneLengths lengths() const { return lengthMaxima; }

    // The union of the visible datasets' bounds in the common frame; false when no visible
    // dataset has a vertex.
    bool visibleBounds(float low[3], float high[3]) const;

private:
    SceneDataset* findEntry(DatasetId id);
    void placeDatasets();
    void changed();

    std::vector<std::unique_ptr<SceneDataset>> entries;
    WorldFrame worldFrame;
    SceneLengths lengthMaxima;
    DatasetId lastId = 0;
    DatasetId selectedId = 0;
    uint64_t revisionCount = 0;
};

// The figures of several datasets together, for the statistics window's totals.
struct SceneTotals {
    int datasets = 0;
    int64_t polylines = 0;
    int64_t vertices = 0;
    int64_t lines = 0;
};
// The totals of the visible datasets.
SceneTotals visibleTotals(const Scene& scene);
