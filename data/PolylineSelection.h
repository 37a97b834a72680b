#pragma once
// Which polylines of a dataset are shown: the length and value filters and the include and
// exclude spheres, all in the file's own units (the fitting of real-unit files undone; ".obj"
// files in their unit cube). GL-free; the viewer, filumen-render and filumen-info share it.

#include <cstdint>
#include <limits>
#include <vector>

#include "data/LineDataset.h"
#include "data/WorldFrame.h"

// A ball in the file's own units. A vertex is inside when its distance to the centre is <= radius.
struct SelectionSphere {
    double center[3] = {0.0, 0.0, 0.0};
    double radius = 0.0;
};

// Every bound is inclusive; the defaults select every non-empty polyline.
struct PolylineCriteria {
    double minLength = -std::numeric_limits<double>::infinity();  // sum of its segments
    double maxLength = std::numeric_limits<double>::infinity();
    double minValue = -std::numeric_limits<double>::infinity();   // the mean of its data values
    double maxValue = std::numeric_limits<double>::infinity();
    bool everyVertexInValueRange = false;  // also every single data value within the value range
    std::vector<SelectionSphere> include;  // a vertex inside each of them
    std::vector<SelectionSphere> exclude;  // no vertex inside any of them

    bool selectsEverything() const;
    bool operator==(const PolylineCriteria& other) const;
    bool operator!=(const PolylineCriteria& other) const { return !(*this == other); }
};

// A preprocessed vertex back in the file's own units, as the writers of formats/ take it.
class FileUnits {
public:
    explicit FileUnits(const LineDataset& dataset);
    void position(const LineVertex& vertex, double out[3]) const;
    double value(const LineVertex& vertex) const;
    // A point in the file's units as a stored position (the inverse of position, without the end
    // marks), and the file units of one stored unit of length.
    void toStored(const double file[3], double out[3]) const;
    double lengthScale() const { return scale; }

private:
    bool fitted;
    double offset[3];
    double scale;
    double dataMin;    // the preprocessing's data range
    double dataRange;
    double valueOffset;  // the fitting's value range
    double valueScale;
};

// One entry per dataset.polylines entry: 1 when the polyline meets every criterion, else 0.
// Empty polylines are never shown. Only vertices count for the spheres: a polyline whose segment
// passes through a sphere between two vertices outside it does not touch it. Splits the work over
// up to threadCount threads (0: one per hardware thread).
std::vector<uint8_t> selectPolylines(const LineDataset& dataset, const PolylineCriteria& criteria,
                                     unsigned threadCount = 0);

struct ShownCounts {
    int64_t polylines = 0;
    int64_t vertices = 0;
};

// The polylines and vertices that shown (as selectPolylines returns it) lets through; an empty
// shown lets every non-empty polyline through.
ShownCounts countShown(const LineDataset& dataset, const std::vector<uint8_t>& shown);

// The smallest and largest polyline length and mean data value of dataset's non-empty
// polylines, in the file's own units, for sliders over the actual range; all 0 without polylines.
struct PolylineRanges {
    double minLength = 0.0;
    double maxLength = 0.0;
    double minValue = 0.0;
    double maxValue = 0.0;
};
PolylineRanges measurePolylineRanges(const LineDataset& dataset);

// The viewer's spheres are in the scene's own units: those of its real-unit files when it has any
// (they share one frame, data/WorldFrame.h), else the unit cube of its ".obj" files. These carry
// points and lengths between the view (the common frame the renderer draws in) and those units.
void viewToSceneUnits(const WorldFrame& frame, const float view[3], double scene[3]);
void sceneUnitsToView(const WorldFrame& frame, const double scene[3], float view[3]);
double sceneUnitsPerViewUnit(const WorldFrame& frame);

// criteria for one dataset of the scene: its spheres carried into the dataset's own units (an
// ".obj" dataset beside real-unit files holds the view's unit cube); lengths and values stay,
// as they are every dataset's own.
PolylineCriteria criteriaForDataset(const PolylineCriteria& criteria, const LineDataset& dataset,
                                    const WorldFrame& frame);
